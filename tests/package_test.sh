#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the Debian packages scripts/deb.sh built, one check a call, so that
# `make test` shows each outcome on its own line:
#   contents CHANGES     what orvek-install's .deb holds and says: the
#                        binary, manual page, completion, changelog and
#                        copyright notice (DEP-5, MIT) where a Debian system
#                        looks for them, its fields, the dependencies read
#                        off the binary (the C++ runtime's among them, as it
#                        is linked shared), a -dbgsym package holding the
#                        binary's debugging symbols, and a binary that runs
#   identical DIR DIR    the .debs of two builds are the same byte for byte
#                        (diffoscope, where installed, shows how they differ)
#   lintian CHANGES      lintian shows no tag at all, of any level
#                        (pedantic, informational and experimental ones
#                        included, overridden ones shown)
#   autopkgtest CHANGES  the package's own tests (debian/tests) pass against
#                        it installed in a testbed of its own, unpacked for
#                        the run from the base tarball scripts/testbed.sh
#                        makes once (root: a chroot in namespaces of its
#                        own; others: autopkgtest's unshare runner); the
#                        machine's own packages are never touched
# Exit status 0 passed, 1 failed, 77 skipped (a tool missing, no testbed).
set -u
check=${1:-}
[ $# -ge 2 ] || { echo "usage: $0 contents|lintian|autopkgtest CHANGES | identical DIR DIR" >&2; exit 2; }
shift
fail() { echo "FAIL: $*"; exit 1; }
need() {
  for tool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}
# The binary packages a .changes lists, by name: deb_of CHANGES PACKAGE.
deb_of() {
  dir=$(dirname "$1")
  file=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\.deb\)$/\1/p' "$1" | grep "^$2_" | head -n 1)
  [ -n "$file" ] && [ -f "$dir/$file" ] || fail "$1 lists no $2 package beside it"
  echo "$dir/$file"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

contents() {
  need dpkg-deb gzip readelf
  deb=$(deb_of "$1" orvek-install) || exit 1
  dbgsym=$(deb_of "$1" orvek-install-dbgsym) || exit 1
  dpkg-deb -c "$deb" >"$work/contents"
  for entry in '-rwxr-xr-x ./usr/bin/orvek-install' \
    '-rw-r--r-- ./usr/share/man/man1/orvek-install.1.gz' \
    '-rw-r--r-- ./usr/share/bash-completion/completions/orvek-install' \
    '-rw-r--r-- ./usr/share/doc/orvek-install/changelog.gz' \
    '-rw-r--r-- ./usr/share/doc/orvek-install/copyright'; do
    awk -v mode="${entry% *}" -v path="${entry#* }" '$1 == mode && $NF == path { found = 1 }
      END { exit !found }' "$work/contents" || { cat "$work/contents"; fail "no $entry"; }
  done

  dpkg-deb -f "$deb" Package Version Depends Maintainer Section >"$work/info"
  grep -qx 'Package: orvek-install' "$work/info" || { cat "$work/info"; fail "wrong package name"; }
  grep -qx 'Section: misc' "$work/info" || { cat "$work/info"; fail "not in section misc"; }
  depends=$(sed -n 's/^Depends: //p' "$work/info")
  for lib in libc6 libncursesw6 libtinfo6 libstdc++6; do
    echo "$depends" | grep -q "\\(^\\|, \\)$lib " || fail "Depends ($depends) lacks $lib"
  done
  maintainer=$(sed -n 's/^Maintainer: //p' "$work/info")
  echo "$maintainer" | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+>$' || fail "Maintainer \"$maintainer\" is no name and address"
  dpkg-deb -f "$deb" Description >"$work/description"
  synopsis=$(head -n 1 "$work/description")
  [ ${#synopsis} -le 80 ] || fail "synopsis \"$synopsis\" is longer than 80 characters"
  [ "$(wc -l <"$work/description")" -ge 3 ] || { cat "$work/description"; fail "no extended description"; }

  dpkg-deb -x "$deb" "$work/root"
  binary="$work/root/usr/bin/orvek-install"
  readelf -d "$binary" | grep -q 'NEEDED.*\[libstdc++\.so\.6\]' ||
    fail "the binary does not link the C++ runtime shared"
  doc="$work/root/usr/share/doc/orvek-install"
  package_version=$(sed -n 's/^Version: //p' "$work/info")
  gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^orvek-install ($package_version) " ||
    fail "changelog does not start with the entry of version $package_version"
  head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
  grep -q '^Copyright: .*The orvek-install developers' "$doc/copyright" ||
    fail "copyright does not name the authors"
  [ "$(grep -c '^License: MIT$' "$doc/copyright")" = 2 ] ||
    fail "copyright does not put the files under the MIT licence and give its text"
  grep -q '^ Permission is hereby granted, free of charge' "$doc/copyright" ||
    fail "copyright lacks the MIT licence's text"
  gzip -dc "$work/root/usr/share/man/man1/orvek-install.1.gz" | grep -q '^\.TH ORVEK-INSTALL 1' ||
    fail "manual page is not orvek-install(1)"
  grep -Eq '^[[:space:]]*complete .* orvek-install$' "$work/root/usr/share/bash-completion/completions/orvek-install" ||
    fail "the completion file completes no orvek-install"
  version=$("$binary" --version | head -n 1)
  [ "$version" = "orvek-install $package_version" ] ||
    fail "binary says \"$version\", package says $package_version"

  build_id=$(readelf -n "$binary" | sed -n 's/^ *Build ID: //p')
  [ -n "$build_id" ] || fail "the binary has no build id"
  dpkg-deb -c "$dbgsym" >"$work/dbgsym"
  grep -q "\./usr/lib/debug/\.build-id/$(echo "$build_id" | cut -c1-2)/$(echo "$build_id" | cut -c3-)\.debug$" "$work/dbgsym" ||
    fail "$(basename "$dbgsym") holds no symbols for build id $build_id"
  readelf -S "$binary" | grep -q '\.debug_info' && fail "the binary was not stripped"
  echo "contents ok: $(basename "$deb"), Depends: $depends; symbols in $(basename "$dbgsym")"
}

identical() {
  need cmp
  found=0
  for first in "$1"/*.deb; do
    [ -f "$first" ] || continue
    found=$((found + 1))
    second="$2/$(basename "$first")"
    [ -f "$second" ] || fail "$2 has no $(basename "$first")"
    if ! cmp "$first" "$second"; then
      command -v diffoscope >/dev/null 2>&1 && diffoscope "$first" "$second"
      fail "$(basename "$first") differs between $1 and $2"
    fi
    echo "identical: $(basename "$first") ($(sha256sum <"$first" | cut -d ' ' -f 1))"
  done
  [ "$found" = 2 ] || fail "$found packages in $1, not 2 (orvek-install and its -dbgsym)"
  [ "$(ls "$2"/*.deb | wc -l)" = 2 ] || fail "$2 has other packages than $1"
}

lintian_check() {
  need lintian
  # lintian says on standard error that it runs as root; its tags go to
  # standard output.
  # Every level shown: --info explains each tag, --display-info adds the
  # informational ones, and the pedantic and experimental ones are asked for.
  options="--pedantic --info --display-info --display-experimental --show-overrides"
  lintian $options "$1" >"$work/lintian" 2>"$work/lintian.err"
  status=$?
  echo "lintian $options $(basename "$1") says:"
  if [ -s "$work/lintian" ]; then sed 's/^/  /' "$work/lintian"; else echo "  nothing"; fi
  grep -v '^running with root privileges' "$work/lintian.err"
  [ "$status" = 0 ] || fail "lintian ended with status $status"
  [ -s "$work/lintian" ] && fail "lintian found tags in the package"
  echo "lintian ok"
}

autopkgtest_check() {
  need autopkgtest
  deb=$(deb_of "$1" orvek-install) || exit 1
  version=$(dpkg-deb -f "$deb" Version)
  tree="$(dirname "$1")/src/orvek-install-$version"
  [ -f "$tree/debian/tests/control" ] || fail "no source tree with debian/tests beside $1"
  # The testbed: a system of its own, unpacked from the base tarball for
  # this run and thrown away after it; nothing reaches this machine's own
  # packages.
  tarball=$("$(dirname "$0")/../scripts/testbed.sh" 2>"$work/testbed") || {
    status=$?
    cat "$work/testbed"
    [ "$status" = 77 ] && { echo "skipped: $(tail -n 1 "$work/testbed")"; exit 77; }
    fail "the testbed could not be made"
  }
  cat "$work/testbed"
  if [ "$(id -u)" = 0 ]; then
    # Root: a chroot on a copy of the tarball, in mount and process
    # namespaces of its own, with a /dev of the few devices the tests use
    # and a terminal instance of its own; the mounts go with the namespace.
    testbed=$work/testbed-root
    mkdir "$testbed"
    tar -xf "$tarball" -C "$testbed" --exclude=./dev || fail "cannot unpack $tarball"
    unshare --mount --pid --fork --propagation private sh -c '
      set -e
      dev=$1 tb=$2
      shift 2
      mkdir -p "$tb/sys"
      sh "$dev" "$tb"
      exec "$@" -- chroot "$tb"
    ' sh "$(dirname "$0")/../scripts/testbed_dev.sh" "$testbed" autopkgtest --no-built-binaries "$deb" "$tree/" >"$work/autopkgtest" 2>&1
    status=$?
  else
    command -v newuidmap >/dev/null 2>&1 || {
      echo "skipped: the unshare runner needs newuidmap (the package uidmap), which is not installed"
      exit 77
    }
    grep -q "^$(id -un):" /etc/subuid 2>/dev/null || {
      echo "skipped: $(id -un) has no subordinate ids in /etc/subuid, which the unshare runner maps the testbed's users to"
      exit 77
    }
    autopkgtest --no-built-binaries "$deb" "$tree/" -- unshare --release bookworm \
      --tarball "$tarball" >"$work/autopkgtest" 2>&1
    status=$?
  fi
  # The tests' own output and the summary; apt's chatter is in no one's way.
  sed -n '/: test [a-z]*: \[-*$/,/: test [a-z]*: -*\]$/p; /@@@@ summary/,/resetting testbed/p' "$work/autopkgtest"
  [ "$status" = 0 ] || { cat "$work/autopkgtest"; fail "autopkgtest ended with status $status"; }
  echo "autopkgtest ok"
}

case $check in
  contents) contents "$1" ;;
  identical) [ $# = 2 ] || fail "identical needs two directories"; identical "$1" "$2" ;;
  lintian) lintian_check "$1" ;;
  autopkgtest) autopkgtest_check "$1" ;;
  *) echo "usage: $0 contents|lintian|autopkgtest CHANGES | identical DIR DIR" >&2; exit 2 ;;
esac
