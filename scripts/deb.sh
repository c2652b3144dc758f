#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages (orvek-install and its -dbgsym) with
# dpkg-buildpackage, from a clean copy of the tree: the files git knows of
# as they stand in the working tree (all but build/ outside a git
# checkout), copied to OUT/src/orvek-install-VERSION, so that nothing of an
# earlier build in the tree reaches the package and nothing is written
# beside the tree. The .debs, .buildinfo and .changes end up in OUT
# (build/deb by default); the copy stays in OUT/src for the package's own
# tests. Prints the path of the .changes.
# Usage: scripts/deb.sh [OUT]   (JOBS may be set)
set -eu
cd "$(dirname "$0")/.."
out=${1:-build/deb}
# An earlier build's packages go first, so that a failed build leaves none
# to be taken for its own.
rm -rf "$out/src"
rm -f "$out"/orvek-install_* "$out"/orvek-install-dbgsym_*
version=$(dpkg-parsechangelog -S Version)
src="$out/src/orvek-install-$version"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files deleted in the working tree but not yet in git are left out.
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
    grep -zv '^build/' |
    tar --null --no-recursion -T - -cf - | tar -xf - -C "$src"
else
  # The packages' own directory is left out too, wherever it is.
  tar --exclude=./build --exclude="./${out#./}" -cf - . | tar -xf - -C "$src"
fi

# make test's builds compile through ccache, each in the cache it names
# (ORVEK_DEB_CCACHE_DIR), the copy's paths made relative there: a clone
# elsewhere finds its compiles. Debian's flags map the build's path away.
if [ -n "${ORVEK_DEB_CCACHE_DIR:-}" ] && command -v ccache >/dev/null 2>&1; then
  mkdir -p "$ORVEK_DEB_CCACHE_DIR"
  # As the presets compile (cmake/compiler.cmake): the build directory's
  # name, build/default in debian/rules, as the namespace.
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="$ORVEK_DEB_CCACHE_DIR" \
    CCACHE_BASEDIR="$(cd "$src" && pwd)" CCACHE_NOHASHDIR=1 CCACHE_NAMESPACE=build/default
fi
(cd "$src" && dpkg-buildpackage -us -uc -b ${JOBS:+-j"$JOBS"})
for f in "$out/src"/*; do
  if [ -f "$f" ]; then mv "$f" "$out/"; fi
done
ls "$out"/orvek-install_"${version}"_*.changes
