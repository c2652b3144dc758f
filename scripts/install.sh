#!/bin/sh
# Installs what a build made (the stripped binary, its manual page,
# changelog, copyright notice and completion) under PREFIX, below DESTDIR
# when that is set, and records in the build directory every file it put in
# place, with DESTDIR, and what each held: `make uninstall` removes those
# files and nothing else.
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
DESTDIR=$destdir cmake --install "$build" --strip ${prefix:+--prefix "$prefix"}

record="$build/installed.txt"
{
  echo "destdir=$destdir"
  while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    echo "$(sha256sum <"$destdir$file" | cut -d ' ' -f 1) $destdir$file"
  done <"$build/install_manifest.txt"
} >"$record.new"
mv "$record.new" "$record"
echo "Installed $(($(wc -l <"$record") - 1)) files; make uninstall removes them."
