#!/bin/sh
# Checks what the Debian package that scripts/deb.sh built holds: the
# binary, its manual page, completion, changelog and copyright notice where
# a Debian system looks for them, a summary line with a description below
# it, a maintainer to write to, the ncurses runtime among its dependencies,
# and a binary that runs. Then runs lintian on it, informational tags
# included, and prints what it says: a hardening tag (a feature of the
# distribution's flags missing from the binary) fails the test, as does any
# error but the one about the licence, which is not chosen yet.
# Usage: package_test.sh PACKAGE.deb
set -u
deb=$1
for tool in dpkg-deb gzip lintian; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$deb" ] || fail "no package at $deb"

dpkg-deb -c "$deb" >"$work/contents"
grep -Eq '^-rwxr-xr-x .* \./usr/bin/orvek-install$' "$work/contents" ||
  { cat "$work/contents"; fail "no executable usr/bin/orvek-install"; }
grep -Eq '^-rw-r--r-- .* \./usr/share/man/man1/orvek-install\.1\.gz$' "$work/contents" ||
  { cat "$work/contents"; fail "no usr/share/man/man1/orvek-install.1.gz"; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$source_dir/completion/orvek-install" ]; then
  grep -Eq '^-rw-r--r-- .* \./usr/share/bash-completion/completions/orvek-install$' "$work/contents" ||
    { cat "$work/contents"; fail "no usr/share/bash-completion/completions/orvek-install"; }
fi
for f in changelog.gz copyright; do
  grep -Eq "^-rw-r--r-- .* \./usr/share/doc/orvek-install/$f\$" "$work/contents" ||
    { cat "$work/contents"; fail "no usr/share/doc/orvek-install/$f"; }
done

dpkg-deb -f "$deb" Package Version Depends Maintainer >"$work/info"
grep -qx 'Package: orvek-install' "$work/info" || { cat "$work/info"; fail "wrong package name"; }
depends=$(sed -n 's/^Depends: //p' "$work/info")
for lib in libncursesw6 libtinfo6; do
  echo "$depends" | grep -q "$lib" || fail "Depends ($depends) lacks $lib"
done

maintainer=$(sed -n 's/^Maintainer: //p' "$work/info")
echo "$maintainer" | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+>$' || fail "Maintainer \"$maintainer\" is no name and address"
echo "$maintainer" | grep -q '@localhost>' && fail "Maintainer \"$maintainer\" is at localhost"
dpkg-deb -f "$deb" Description >"$work/description"
synopsis=$(head -n 1 "$work/description")
[ ${#synopsis} -le 80 ] || fail "synopsis \"$synopsis\" is longer than 80 characters"
[ "$(wc -l <"$work/description")" -ge 3 ] || { cat "$work/description"; fail "no extended description"; }

dpkg-deb -x "$deb" "$work/root"
doc="$work/root/usr/share/doc/orvek-install"
package_version=$(sed -n 's/^Version: //p' "$work/info")
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^orvek-install ($package_version) " ||
  fail "changelog does not start with the entry of version $package_version"
grep -q '^Copyright: .*The orvek-install developers' "$doc/copyright" ||
  fail "copyright does not name the authors"
grep -q 'not been chosen yet' "$doc/copyright" || fail "copyright does not say the licence is unchosen"
gzip -dc "$work/root/usr/share/man/man1/orvek-install.1.gz" | grep -q '^\.TH ORVEK-INSTALL 1' ||
  fail "manual page is not orvek-install(1)"
version=$("$work/root/usr/bin/orvek-install" --version | head -n 1)
grep -q "^Version: ${version#orvek-install }" "$work/info" ||
  fail "binary says \"$version\", package says $(grep Version "$work/info")"

lintian --display-info "$deb" >"$work/lintian" 2>/dev/null
echo "lintian says:"
if [ -s "$work/lintian" ]; then sed 's/^/  /' "$work/lintian"; else echo "  nothing"; fi
errors=$(grep '^E: ' "$work/lintian" | grep -v -i 'licen[cs]e' || true)
[ -z "$errors" ] || fail "lintian errors: $errors"
hardening=$(grep ' hardening-' "$work/lintian" || true)
[ -z "$hardening" ] || fail "built without the distribution's hardening: $hardening"
echo "package ok: $(basename "$deb"), Depends: $depends"
