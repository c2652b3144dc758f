#!/bin/sh
# SPDX-License-Identifier: MIT
# The /dev and /proc of an unpacked testbed TB, for a chroot into it: a
# tmpfs holding the few devices the tests use, bound from the host's, a
# terminal instance of its own and a /proc. Run inside a mount namespace of
# the caller's own (unshare --mount --pid --fork), so that the mounts go
# with it.
# Usage: scripts/testbed_dev.sh TB
set -e
tb=$1
mkdir -p "$tb/dev" "$tb/proc"
mount -t tmpfs -o mode=0755,nosuid tmpfs "$tb/dev"
for f in null zero full random urandom tty; do
  touch "$tb/dev/$f"
  mount --bind "/dev/$f" "$tb/dev/$f"
done
mkdir "$tb/dev/pts" "$tb/dev/shm"
mount -t devpts -o newinstance,gid=5,mode=620,ptmxmode=666 devpts "$tb/dev/pts"
ln -s pts/ptmx "$tb/dev/ptmx"
ln -s /proc/self/fd "$tb/dev/fd"
mount -t tmpfs tmpfs "$tb/dev/shm"
mount -t proc proc "$tb/proc"
