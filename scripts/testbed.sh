#!/bin/sh
# SPDX-License-Identifier: MIT
# The base of the testbed the Debian package's own tests run in: a Debian 12
# system (essential packages, apt, and what the package and its tests
# depend on, so that a run installs nothing from the network) in a tarball,
# made once per machine and account with mmdebstrap from Debian's mirror and
# kept in the user's cache directory, outside every clone:
# ${XDG_CACHE_HOME:-~/.cache}/orvek-install/bookworm-ARCH.tar. Prints its
# path; makes it first when there is none (a minute or two, once).
# Exit status 77, with the reason, where it cannot be made here.
# Usage: scripts/testbed.sh
set -eu
arch=$(dpkg --print-architecture)
cache=${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/orvek-install
tarball=$cache/bookworm-$arch.tar
[ -f "$tarball" ] && { echo "$tarball"; exit 0; }

if ! command -v mmdebstrap >/dev/null 2>&1; then
  echo "no testbed: mmdebstrap is not installed (scripts/deps.sh test installs it)" >&2
  exit 77
fi
if [ "$(id -u)" != 0 ] && ! command -v newuidmap >/dev/null 2>&1; then
  echo "no testbed: mmdebstrap needs newuidmap (the package uidmap) to make one without root" >&2
  exit 77
fi
if [ "$(id -u)" != 0 ] && ! grep -q "^$(id -un):" /etc/subuid 2>/dev/null; then
  echo "no testbed: $(id -un) has no subordinate ids in /etc/subuid, which mmdebstrap" \
    "needs to make one without root" >&2
  exit 77
fi
mkdir -p "$cache"
# One maker at a time; a second waits and finds it made.
exec 9>>"$cache/.testbed-lock"
flock 9
if [ ! -f "$tarball" ]; then
  echo "Making the testbed $tarball once (mmdebstrap, from deb.debian.org)" >&2
  rm -f "$tarball.new"
  mmdebstrap --quiet --variant=apt --format=tar --skip=cleanup/apt/lists \
    --include=python3,libncursesw6,libstdc++6 bookworm "$tarball.new" \
    http://deb.debian.org/debian >&2
  mv "$tarball.new" "$tarball"
fi
echo "$tarball"
