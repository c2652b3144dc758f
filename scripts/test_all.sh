#!/bin/sh
# Everything `make test` runs, one step after another, each step going on
# when an earlier one failed: the layout check, the default, sanitizer and
# fuzzing presets with their tests, and the installer alone in a plain
# Release build and with a distribution's hardened flags, each with GCC and
# with clang. It ends with one summary: each step's totals, the figures of
# the end-to-end, fault and fuzz runs, and a closing "N passed, M failed"
# over everything. The exit status is 1 when anything failed.
# Usage: scripts/test_all.sh   (JOBS, TEST_JOBS and FUZZ_TEST_SECONDS may be set)
set -u
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# Most tests wait on a pseudo-terminal or a timer rather than compute, so
# twice as many run as there are cores; each test of the real binary in a
# pseudo-terminal counts as two, so that their timers are not starved.
test_jobs=${TEST_JOBS:-$((2 * jobs))}
fuzz_seconds=${FUZZ_TEST_SECONDS:-20}
logs=build/logs
mkdir -p "$logs"
summary="$logs/summary.txt"
: >"$summary"
passed=0
failed=0
skipped=0

# Runs a command with its output shown and kept in a log; the command's own
# exit status, not the pipe's, is returned.
logged() {
  log=$1
  shift
  { "$@"; echo $? >"$log.rc"; } 2>&1 | tee "$log"
  return "$(cat "$log.rc")"
}

# A check that is one item of the totals.
check() {
  name=$1 log=$2
  shift 2
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "$name: ok" | tee -a "$summary"
  else
    failed=$((failed + 1))
    tail -n 40 "$log"
    echo "$name: FAILED (log: $log)" | tee -a "$summary"
  fi
}

# Configures and builds a preset, runs its tests and adds their totals.
preset() {
  name=$1
  shift
  if ! logged "$logs/$name-build.log" sh -c \
    'cmake --preset "$0" "$@" && cmake --build --preset "$0"' "$name" "$@"; then
    failed=$((failed + 1))
    echo "$name: build FAILED (log: $logs/$name-build.log)" >>"$summary"
    return
  fi
  rm -f build/"$name"/*-figures.txt
  logged "$logs/$name-test.log" ctest --preset "$name" -j "$test_jobs" --no-tests=error
  totals=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' \
    "$logs/$name-test.log")
  if [ -z "$totals" ]; then
    failed=$((failed + 1))
    echo "$name: tests did not run to the end (log: $logs/$name-test.log)" >>"$summary"
    return
  fi
  set -- $totals
  bad=$1 all=$2
  skip=$(grep -c '(Skipped)$' "$logs/$name-test.log")
  good=$((all - bad - skip))
  passed=$((passed + good))
  failed=$((failed + bad))
  skipped=$((skipped + skip))
  echo "$name: $good passed, $bad failed, $skip skipped, of $all tests" >>"$summary"
  sed -n '/^The following tests FAILED:/,/^Errors while running CTest/s/^[[:space:]]*[0-9]* - /  FAILED: /p' \
    "$logs/$name-test.log" >>"$summary"
  for f in build/"$name"/*-figures.txt; do
    [ -f "$f" ] && sed 's/^/  /' "$f" >>"$summary"
  done
}

check "format (clang-format)" "$logs/format.log" \
  sh -c 'clang-format --dry-run -Werror $(git ls-files "*.cpp" "*.h")'
preset default
preset asan
preset fuzz -DORVEK_FUZZ_SECONDS="$fuzz_seconds"
for variant in release-gcc release-clang hardened-gcc hardened-clang; do
  check "installer, $variant build" "$logs/$variant.log" \
    sh -c 'cmake --preset "$0" && cmake --build --preset "$0"' "$variant"
done

echo
echo "==== summary"
cat "$summary"
[ "$skipped" = 0 ] || echo "($skipped skipped, counted in neither)"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
