#!/bin/sh
# SPDX-License-Identifier: MIT
# Everything `make test` runs, each step going on when another failed: the
# layout check; the default preset (GCC), the sanitizer, fuzzing and
# debian-clang presets with their tests, the default and debian-clang ones
# built with Debian's own flags (dpkg-buildflags), as a packager builds;
# the tree copied where a newcomer's clone lands (scripts/clone_test.sh);
# and the Debian package with its checks, its unit tests run in its build.
#
# Steps that do not wait on each other run side by side. The compiles run
# at a lower priority than the tests, so that a test already running keeps
# its timers while another preset builds, and one below the other: the
# preset whose tests take longest (the sanitizers') builds first, then the
# default, debian-clang and fuzz presets, each starting its tests as soon
# as it is built, while the later builds fill the cores the tests leave
# idle. The two package builds start at once side by side, last in
# priority: on an empty compile cache the presets' builds come first; the
# first package's checks start as soon as it is built.
# Each step's output goes to its log in build/logs and a line says when it
# ends; scripts/test_summary.py closes the run with one summary. The exit
# status is 1 when anything failed.
# Usage: scripts/test_all.sh   (JOBS, TEST_JOBS and FUZZ_TEST_SECONDS may be
# set; CI=true makes every warning an error, as the sanitizer and fuzz
# presets always do)
set -u
cd "$(dirname "$0")/.."
# One run at a time in a tree: a second waits for the first rather than
# rebuilding what the first is testing.
. scripts/tree_lock.sh
hold_tree_lock "$(pwd)/scripts/test_all.sh" "$@"
jobs=${JOBS:-$(nproc)}
# Most tests wait on a pseudo-terminal or a timer rather than compute, so
# twice as many run as there are cores, and at least eight: each test of
# the real binary in a pseudo-terminal counts as two, so that their timers
# are not starved, and on two cores four would let a preset run only two of
# those at once, each waiting seconds on its timers with the processors
# idle (on two cores eight take the three presets' tests from 242 s to
# 167 s, none of them failing).
test_jobs=${TEST_JOBS:-$((2 * jobs > 8 ? 2 * jobs : 8))}
fuzz_seconds=${FUZZ_TEST_SECONDS:-20}
werror=
[ "${CI:-}" = true ] && werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"

{
  echo "format|check|format (clang-format)"
  echo "default|preset|default (GCC, Debian's flags)"
  for preset in asan fuzz; do echo "$preset|preset|$preset"; done
  echo "debian-clang|preset|debian-clang (clang 16, Debian's flags)"
  echo "clones|check|clones: under a 0700 directory, and an ordinary user's own"
  echo "package-build|check|package: dpkg-buildpackage from a clean copy of the tree, unit tests run"
  echo "package-again|check|package: built again beside the first, elsewhere, with nocheck"
  echo "package-identical|check|package: the two builds' .debs byte for byte"
  echo "package-contents|check|package: its files, fields and dependencies"
  echo "package-lintian|check|package: lintian --pedantic --info --display-info, no tag"
  echo "package-autopkgtest|check|package: autopkgtest, in a testbed of its own"
} >"$logs/steps"

started=$(date +%s)

# Runs a command as the step NAME: its output in NAME.log, its exit status
# and seconds in NAME.status, and a line when it ends.
step() {
  name=$1
  shift
  begin=$(date +%s)
  "$@" >"$logs/$name.log" 2>&1 </dev/null
  rc=$?
  end=$(date +%s)
  echo "$rc $((end - begin))" >"$logs/$name.status"
  if [ "$rc" = 0 ]; then verdict=ok; else verdict="FAILED (log: $logs/$name.log)"; fi
  echo "[$((end - started)) s] $name: $verdict"
  return "$rc"
}

# PRESET JOBS [CONFIGURE OPTION ...], in the locale debhelper builds a
# package in (ccache keeps compiles apart by LC_ALL), at the priority `nice` gives (at
# least 4 below the tests': far enough that a test waking from a timer runs
# at once). Three steps of nice apart, a build gets about twice the
# processor time of the one after it while both compile.
nice=10
compile() {
  preset=$1 j=$2
  shift 2
  cmake --preset "$preset" "$@" &&
    nice -n "$nice" env LC_ALL=C.UTF-8 cmake --build --preset "$preset" -j "$j"
}

# The flags dpkg-buildflags gives a Debian package, every hardening feature
# asked for, as configure options. CMake reads no CPPFLAGS: the
# preprocessor's flags go after the compiler's, as debhelper puts them, and
# in CI -Werror among the compiler's, as the package's build is given it.
# The default preset is configured as the package is built (build type
# None, these flags, and the build directory as deep in the tree), so that
# the package's compiles are the default's, found in the cache. ccache
# leaves the path in -ffile-prefix-map out of what it compares: another
# clone finds them too.
debian() {
  env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${werror:+DEB_CXXFLAGS_APPEND=-Werror} \
    dpkg-buildflags --get "$1"
}
cxxflags="$(debian CXXFLAGS) $(debian CPPFLAGS)"
[ -n "$(debian CXXFLAGS)" ] || { echo "dpkg-buildflags gave no CXXFLAGS" >&2; exit 1; }
ldflags=$(debian LDFLAGS)

# PRESET: its tests, their results in ctest's JUnit file, with enough of
# each passed test's output kept for the figures it printed.
run_tests() {
  ctest --preset "$1" -j "$test_jobs" --no-tests=error --output-junit "$PWD/$logs/$1.xml" \
    --test-output-size-passed 65536
}

# The package built twice, side by side, each from its own clean copy of
# the tree in a directory of another name, the second started seconds
# later, in another time zone and with another umask: the comparison shows
# that neither the build's path, nor the time it runs at, nor the order its
# compiles happen to run in reaches the package (a compile that reads the
# clock fails on its own besides: Debian's flags bring -Wdate-time, an
# error in CI). The first build's checks run side by side as soon as it is
# built. In CI its warnings are errors too, through the flags
# dpkg-buildflags gives.
changes=build/deb/orvek-install_$(dpkg-parsechangelog -l debian/changelog -S Version 2>/dev/null)_$(
  dpkg-architecture -q DEB_HOST_ARCH 2>/dev/null).changes
# The first build compiles through the presets' cache (it finds the default
# preset's compiles), the second through a cache of its own: it never
# finds the first's compiles, so the comparison is of two compiles in two
# places, at two times, also when both come from a cache (each cache holds
# compiles made once in its own place). The second build is made with
# nocheck: it runs no tests, and must give the same package.
cache_home=${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/orvek-install
deb() {
  env JOBS="$jobs" ${werror:+DEB_CXXFLAGS_APPEND=-Werror} ORVEK_DEB_CCACHE_DIR="$2" \
    nice -n "$nice" scripts/deb.sh "$1"
}
package() {
  (sleep 3 && umask 002 && export TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS=nocheck &&
    step package-again deb build/deb-again/elsewhere "$cache_home/ccache-package-again") &
  again=$!
  # After the default preset's build, whose compiles it finds in the cache.
  while [ ! -f "$logs/default-build.status" ]; do sleep 1; done
  step package-build deb build/deb "$(ccache -k cache_dir 2>/dev/null)"
  step package-contents sh tests/package_test.sh contents "$changes" &
  step package-lintian sh tests/package_test.sh lintian "$changes" &
  step package-autopkgtest sh tests/package_test.sh autopkgtest "$changes" &
  wait "$again"
  step package-identical sh tests/package_test.sh identical build/deb build/deb-again/elsewhere
  wait
}

# The package's testbed, made once per machine (scripts/testbed.sh): made
# now, while the presets build, where there is none yet; the package's
# autopkgtest waits for it.
nice -n 19 scripts/testbed.sh >"$logs/testbed.log" 2>&1 &
step format scripts/format_check.sh &
(nice=4 && step asan-build compile asan "$jobs" && step asan-tests run_tests asan) &
# The copies of the tree configure as the default preset does here, and
# so find its compiles in the cache.
default_options="-DCMAKE_BUILD_TYPE=None"
(nice=7 && step default-build compile default "$jobs" $default_options -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" &&
  { step clones env JOBS="$jobs" scripts/clone_test.sh $default_options -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" &
    step default-tests run_tests default; wait; }) &
(nice=10 && step debian-clang-build compile debian-clang "$jobs" $werror \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" && step debian-clang-tests run_tests debian-clang) &
(nice=13 && step fuzz-build compile fuzz "$(((jobs + 1) / 2))" \
  -DORVEK_FUZZ_SECONDS="$fuzz_seconds" && step fuzz-tests run_tests fuzz) &
(nice=19 && package) &
wait

echo "[$(($(date +%s) - started)) s] every step has ended"
echo
exec python3 scripts/test_summary.py "$logs"
