#!/bin/sh
# SPDX-License-Identifier: MIT
# The two libraries that one layer alone may use, held where the build
# cannot hold them: their headers lie in the system's include directory,
# which every library finds, so an include of one elsewhere would build.
# curses belongs to the terminal (src/terminal), nlohmann-json to the
# commands (src/commands); nothing else in src/ includes either.
# Usage: private_headers_test.sh SOURCE_DIR
set -u
src=$1/src
[ -d "$src/terminal" ] && [ -d "$src/commands" ] || { echo "FAIL: no sources under $src"; exit 1; }
status=0
check() {
  library=$1 pattern=$2 owner=$3
  found=$(grep -rEln "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$src" |
    grep -v "^$src/$owner/")
  if [ -n "$found" ]; then
    echo "FAIL: $library included outside src/$owner:"
    echo "$found"
    status=1
  fi
}
check curses 'n?curses|ncursesw/|term\.h' terminal
check nlohmann-json 'nlohmann/' commands
# The check itself must see an include where there is one.
grep -rEq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<ncursesw/' "$src/terminal" ||
  { echo "FAIL: found no include of curses in src/terminal: the pattern is stale"; status=1; }
grep -rEq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<nlohmann/' "$src/commands" ||
  { echo "FAIL: found no include of nlohmann-json in src/commands: the pattern is stale"; status=1; }
exit "$status"
