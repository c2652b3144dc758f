#!/bin/sh
# Builds the Debian package in build/deb: the installer compiled with the
# distribution's flags as dpkg-buildflags gives them (every hardening
# feature asked for unless DEB_BUILD_MAINT_OPTIONS says otherwise), its
# manual page and changelog, packed by CPack. Prints the package's path.
# Usage: scripts/deb.sh [CMAKE OPTION ...]   (JOBS may be set)
set -eu
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"
flags() { dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS: the preprocessor's flags go with the compiler's,
# as Debian's own CMake builds pass them.
cmake --preset deb \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@"
cmake --build --preset deb ${JOBS:+-j "$JOBS"}
rm -f build/deb/*.deb
(cd build/deb && cpack -G DEB)
ls build/deb/*.deb
