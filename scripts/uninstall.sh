#!/bin/sh
# SPDX-License-Identifier: MIT
# Removes the files the last `make install` of this account put in place, as it recorded
# them in the build directory: only those, only where it put them, and only
# while they hold what it wrote (a file replaced since, by a package or by
# hand, is left). DESTDIR, when given, must be the one that install used.
# Directories are left: they may hold other files.
# Usage: [DESTDIR=DIR] scripts/uninstall.sh BUILD_DIR
set -eu
build=$1
record="$build/installed-by-$(id -u).txt"
# The one record an earlier version kept for every account.
[ -f "$record" ] || [ ! -f "$build/installed.txt" ] || record="$build/installed.txt"
if [ ! -f "$record" ]; then
  echo "Nothing to uninstall: no make install is recorded in $build" >&2
  exit 1
fi
installed_in=$(sed -n '1s/^destdir=//p' "$record")
asked=${DESTDIR:-}
case $asked in
  "" | /*) ;;
  *) asked=$(pwd)/$asked ;;
esac
if [ "$asked" != "$installed_in" ]; then
  echo "The last make install put its files under DESTDIR=\"$installed_in\", not \"$asked\":" >&2
  echo "  make uninstall DESTDIR=\"$installed_in\"" >&2
  exit 1
fi
status=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  sum=${line%% *}
  target=${line#* }
  if [ ! -e "$target" ] && [ ! -L "$target" ]; then
    echo "Already gone: $target"
  elif [ -L "$target" ] || [ ! -f "$target" ] ||
    [ "$(sha256sum <"$target" | cut -d ' ' -f 1)" != "$sum" ]; then
    echo "Left: $target is not the file make install put there" >&2
    status=1
  else
    echo "Removing $target"
    rm -f "$target" || status=1
  fi
done <<EOF_RECORD
$(sed 1d "$record")
EOF_RECORD
[ "$status" != 0 ] || rm -f "$record"
exit "$status"
