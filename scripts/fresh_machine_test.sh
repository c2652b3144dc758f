#!/bin/sh
# SPDX-License-Identifier: MIT
# A newcomer's first steps on a fresh Debian 12, as root: in a chroot of the
# package's testbed (scripts/testbed.sh), in mount and process namespaces of
# its own, the tree's files copied to /root/orvek-install; there `make`
# and `git` installed, `make run` (which installs the build's packages and
# builds; with no terminal the demo then stops at its prompt), and `make
# check` right after it (which installs the tests' packages and must
# configure the tree again to find them). Installs from Debian's mirror
# into the chroot alone; the chroot is removed at the end. Not part of
# `make test`: it downloads packages and compiles without a cache.
# Usage: scripts/fresh_machine_test.sh   (as root)
set -eu
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "fresh_machine_test: needs root, for the chroot" >&2; exit 77; }
tarball=$(scripts/testbed.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tb=$work/testbed
mkdir -p "$tb/root/orvek-install"
tar -xf "$tarball" -C "$tb" --exclude=./dev
git ls-files -z --cached --others --exclude-standard |
  xargs -0 sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null --no-recursion -T - -cf - | tar -xf - -C "$tb/root/orvek-install"
cp /etc/resolv.conf "$tb/etc/resolv.conf" 2>/dev/null || true
cat >"$tb/tmp/first-steps.sh" <<'STEPS'
set -e
cd /root/orvek-install
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends make git >/dev/null
echo "== make run"
make run </dev/null >/tmp/run.log 2>&1 || true
grep -q "Press Enter to start the installer" /tmp/run.log || { cat /tmp/run.log; exit 1; }
echo "built, and the demo laid out"
echo "== make check, right after"
make check
STEPS
unshare --mount --pid --fork --propagation private sh -c '
  set -e
  tb=$1
  sh scripts/testbed_dev.sh "$tb"
  exec chroot "$tb" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    sh /tmp/first-steps.sh
' sh "$tb"
