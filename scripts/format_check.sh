#!/bin/sh
# SPDX-License-Identifier: MIT
# The layout check of `make check` and `make test`: clang-format finds
# nothing to change in the tree's C++ files (those git knows of, or every
# one outside a git checkout); it names what it would change.
set -eu
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror
fi
