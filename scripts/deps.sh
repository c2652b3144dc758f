#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes sure the Debian packages a target needs are installed: installs the
# missing ones when run as root (or with sudo at hand), otherwise names them.
# Usage: scripts/deps.sh build|check|deb|test|bench
set -eu

build="make git cmake ninja-build g++ pkg-config libncurses-dev nlohmann-json3-dev"
check="$build libgtest-dev libvterm-dev python3 python3-jsonschema clang-format locales"
deb="$build dpkg-dev build-essential debhelper"
test="$deb libgtest-dev libvterm-dev locales clang-16 libclang-rt-16-dev clang-format lintian autopkgtest mmdebstrap diffoscope-minimal python3 python3-jsonschema ccache ansible-core ansible-lint python3-voluptuous pycodestyle dosbox python3-pytest python3-pytest-xdist python3-pytest-forked python3-pytest-mock python3-mock"
bench="$build libvterm-dev strace"

case "${1:-build}" in
  build) wanted=$build ;;
  check) wanted=$check ;;
  deb) wanted=$deb ;;
  test) wanted=$test ;;
  bench) wanted=$bench ;;
  *) echo "usage: $0 build|check|deb|test|bench" >&2; exit 2 ;;
esac

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  echo "Installing:$missing"
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
else
  echo "Missing Debian packages:$missing" >&2
  echo "Install them with:  sudo apt-get install$missing" >&2
  exit 1
fi
