#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what a build made (the stripped binary, its manual page,
# changelog, copyright notice and completion) under PREFIX, below DESTDIR
# when that is set, and records in the build directory every file it put in
# place, with DESTDIR, and what each held: `make uninstall`, run by the
# same account, removes those files and nothing else.
# Usage: [DESTDIR=DIR] scripts/install.sh BUILD_DIR [PREFIX]
set -eu
build=$1
prefix=${2:-}
destdir=${DESTDIR:-}
# Recorded whole, so that a later uninstall from elsewhere finds the same files.
case $destdir in
  "" | /*) ;;
  *) destdir=$(pwd)/$destdir ;;
esac
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if ! DESTDIR=$destdir cmake --install "$build" --strip ${prefix:+--prefix "$prefix"} 2>"$errors"; then
  cat "$errors" >&2
  # The usual first try: a user's `make install` into /usr/local, which
  # only root may write. Said when the directory the binary goes to (or
  # the nearest one there is on the way) is not the user's to write.
  where=${prefix:-$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")}
  bin=$destdir$where/bin
  while [ ! -e "$bin" ] && [ "$bin" != / ]; do bin=$(dirname "$bin"); done
  if grep -q "Permission denied" "$errors" && [ ! -w "$bin" ]; then
    echo "make install: $(id -un) may not write under $destdir$where: use" \
      "\"sudo make install\", or \"make install PREFIX=~/.local\" to install" \
      "under your home" >&2
  fi
  exit 1
fi
cat "$errors" >&2

# One record for each account that installs from this build (a user's
# install under ~/.local and root's under /usr/local are removed apart);
# the files written in the build directory are given to its owner.
record="$build/installed-by-$(id -u).txt"
{
  echo "destdir=$destdir"
  while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    echo "$(sha256sum <"$destdir$file" | cut -d ' ' -f 1) $destdir$file"
  done <"$build/install_manifest.txt"
} >"$record.new"
mv "$record.new" "$record"
if [ "$(id -u)" = 0 ]; then
  chown "$(stat -c %u:%g "$build")" "$record" "$build/install_manifest.txt" 2>/dev/null || true
fi
echo "Installed $(($(wc -l <"$record") - 1)) files; make uninstall removes them."
