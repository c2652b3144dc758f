# SPDX-License-Identifier: MIT
# What the compiler must offer, checked before anything is built, how a
# build may cache its compiles, and how it links.

# The runtime error names where it was raised through std::source_location:
# GCC 11 and clang 15 have it, Debian 12's default clang++ (14) does not.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <source_location>
int main() { return static_cast<int>(std::source_location::current().line()); }
]] ORVEK_HAS_SOURCE_LOCATION)
if(NOT ORVEK_HAS_SOURCE_LOCATION)
  unset(ORVEK_HAS_SOURCE_LOCATION CACHE)
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER} (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}) lacks "
    "C++20's std::source_location, which orvek-install needs: use GCC 11 or later, or clang 15 "
    "or later (on Debian 12: g++, or clang++-16 from the clang-16 package), in a fresh build "
    "directory, e.g. cmake -B build/clang -DCMAKE_CXX_COMPILER=clang++-16")
endif()

# ccache, where it is installed and asked for (the project's presets ask).
# The paths of the source tree are made relative, so that another clone of
# the same sources finds the same compiles in the cache.
option(ORVEK_CCACHE "Cache compiles with ccache, where it is installed" OFF)
if(ORVEK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(ORVEK_CCACHE_PROGRAM ccache)
  if(ORVEK_CCACHE_PROGRAM)
    # The build directory is left out of what ccache compares, so that
    # another clone finds these compiles; its name within the tree, which
    # the debugging information holds, is put in as the namespace.
    file(RELATIVE_PATH ORVEK_BUILD_DIR_NAME ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_NAMESPACE=${ORVEK_BUILD_DIR_NAME} ${ORVEK_CCACHE_PROGRAM})
  endif()
endif()

# GCC 12 reports overlapping copies inside std::string that cannot happen
# (its bugs 105329 and 105651, mended in GCC 13) wherever a short literal is
# assigned to a string or put before one, at -O2 and above. Its -Wrestrict
# is left off there rather than the code bent around it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

# For a developer who runs tests by hand while another build in the same
# tree relinks what they run: every program and shared library linked under
# a temporary name and renamed into place, so that it is never found half
# written (cmake/link_whole.sh). Off unless asked for, in every preset: a
# packager's or a user's build links as CMake does, and `make check` and
# `make test` never build a tree while another of their runs tests in it.
option(ORVEK_LINK_WHOLE "Link each program under a temporary name, renamed into place" OFF)
if(ORVEK_LINK_WHOLE AND NOT CMAKE_CXX_LINKER_LAUNCHER)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/link_whole.sh)
endif()
