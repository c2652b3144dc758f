#!/bin/sh
# Removes the files a `make install` put in place, as listed in the install
# manifest it left in the build directory, below DESTDIR when that is set as
# it was for the install. Directories are left: they may hold other files.
# Usage: scripts/uninstall.sh MANIFEST
set -eu
manifest=$1
if [ ! -f "$manifest" ]; then
  echo "Nothing to uninstall: $manifest not found (run make install first)" >&2
  exit 1
fi
status=0
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  target="${DESTDIR:-}$file"
  if [ -e "$target" ] || [ -L "$target" ]; then
    echo "Removing $target"
    rm -f "$target" || status=1
  fi
done <"$manifest"
exit "$status"
