#!/bin/sh
# Builds the Debian package from a build directory and checks what it holds:
# the binary and its manual page where a Debian system looks for them, the
# ncurses runtime among its dependencies, and a binary that runs.
# Usage: package_test.sh BUILD_DIR
set -u
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps gzip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --build "$build" --target manpage >"$work/log" 2>&1 || { cat "$work/log"; fail "manual page not built"; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cpack failed"; }
deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb made"

dpkg-deb -c "$deb" >"$work/contents"
grep -Eq '^-rwxr-xr-x .* \./usr/bin/orvek-install$' "$work/contents" ||
  { cat "$work/contents"; fail "no executable usr/bin/orvek-install"; }
grep -Eq '^-rw-r--r-- .* \./usr/share/man/man1/orvek-install\.1\.gz$' "$work/contents" ||
  { cat "$work/contents"; fail "no usr/share/man/man1/orvek-install.1.gz"; }
grep -Eq '^-rw-r--r-- .* \./usr/share/bash-completion/completions/orvek-install$' "$work/contents" ||
  { cat "$work/contents"; fail "no usr/share/bash-completion/completions/orvek-install"; }

dpkg-deb -f "$deb" Package Version Depends >"$work/info"
grep -qx 'Package: orvek-install' "$work/info" || { cat "$work/info"; fail "wrong package name"; }
depends=$(sed -n 's/^Depends: //p' "$work/info")
for lib in libncursesw6 libtinfo6; do
  echo "$depends" | grep -q "$lib" || fail "Depends ($depends) lacks $lib"
done

dpkg-deb -x "$deb" "$work/root"
gzip -dc "$work/root/usr/share/man/man1/orvek-install.1.gz" | grep -q '^\.TH ORVEK-INSTALL 1' ||
  fail "manual page is not orvek-install(1)"
version=$("$work/root/usr/bin/orvek-install" --version | head -n 1)
grep -q "^Version: ${version#orvek-install }" "$work/info" ||
  fail "binary says \"$version\", package says $(grep Version "$work/info")"
echo "package ok: $(basename "$deb"), Depends: $depends"
