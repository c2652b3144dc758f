#!/bin/sh
# SPDX-License-Identifier: MIT
# Draws the screen pictures again and compares them with the committed ones:
# any difference, or a picture made or committed alone, fails.
# Usage: check_pictures.sh SCREEN_PICTURES COMMITTED_DIR
set -u
program=$1 committed=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" "$work" || { echo "FAIL: the pictures could not be drawn"; exit 1; }
status=0
for f in "$work"/*.svg; do
  name=$(basename "$f")
  if [ ! -f "$committed/$name" ]; then
    echo "FAIL: $name is drawn but not committed under $committed"
    status=1
  elif ! cmp -s "$f" "$committed/$name"; then
    echo "FAIL: $name differs from what the installer draws now:"
    diff "$committed/$name" "$f" | head -n 20
    status=1
  fi
done
for f in "$committed"/*.svg; do
  [ -e "$f" ] || continue
  [ -f "$work/$(basename "$f")" ] || { echo "FAIL: $(basename "$f") is committed but no longer drawn"; status=1; }
done
[ "$status" = 0 ] && echo "screen pictures ok: $(ls "$work" | wc -l) pictures match" ||
  echo "Run make screens to draw them again, and look at them before committing."
exit "$status"
