#!/bin/sh
# SPDX-License-Identifier: MIT
# The loop while editing (`make check`): builds the test programs that run
# in-process (the unit tests, the screens and the commands driven by
# scripted keys over the disk seam) and nothing else, runs them, and says
# in a few lines how it went; the layout is checked first (clang-format).
# The build's output is shown only when the build fails; a failed test's
# output and the names of the failed ones only when a test fails. All is
# kept in build/default (check-format.log, check-build.log,
# check-tests.log).
# Usage: scripts/check.sh   (JOBS may be set)
set -u
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
dir=build/default
mkdir -p "$dir"
# A `make test` running here is waited for rather than raced.
. scripts/tree_lock.sh
hold_tree_lock "$(pwd)/scripts/check.sh" "$@"
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

begin=$(now)
# The layout first, as make test checks it: a new file clang-format would
# change fails here rather than there.
layout=ok
if ! scripts/format_check.sh >"$dir/check-format.log" 2>&1; then
  cat "$dir/check-format.log"
  echo "check: layout FAILED: clang-format -i the files named (log: $dir/check-format.log)"
  layout=FAILED
fi
: >"$dir/check-build.log"
# Configured once; afterwards the build itself configures again when a
# CMakeLists.txt changes. A tree configured before GoogleTest and libvterm
# were installed (`make run` on a fresh machine) has no tests: it is
# configured again, and now finds them.
if ! grep -q '^build check_programs:' "$dir/build.ninja" 2>/dev/null; then
  if ! cmake --preset default >>"$dir/check-build.log" 2>&1; then
    cat "$dir/check-build.log"
    echo "check: configure FAILED (log: $dir/check-build.log)"
    exit 1
  fi
fi
if ! cmake --build --preset default -j "$jobs" --target check_programs >>"$dir/check-build.log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$dir/check-build.log"
  echo "check: build FAILED (log: $dir/check-build.log)"
  exit 1
fi
built=$(now)
steps=$(grep -c '^\[[0-9]*/[0-9]*\] ' "$dir/check-build.log")

ctest --preset check -j "$jobs" >"$dir/check-tests.log" 2>&1
rc=$?
ended=$(now)
if [ "$rc" != 0 ]; then
  # The failed tests' output as ctest printed it, without the lines of the
  # ones that passed.
  grep -v -e '^ *Start  *[0-9]*: ' -e ' Passed  *[0-9.]* sec$' "$dir/check-tests.log"
fi
total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$dir/check-tests.log")
failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$dir/check-tests.log")
echo "check: built in $(seconds "$begin" "$built") s ($steps steps)," \
  "tested in $(seconds "$built" "$ended") s: ${total:-no} tests, ${failed:-?} failed"
if [ "$rc" != 0 ]; then
  echo "check: FAILED (log: $dir/check-tests.log)"
  exit 1
fi
[ "$layout" = ok ] || exit 1
