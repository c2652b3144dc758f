#!/bin/sh
# SPDX-License-Identifier: MIT
# The figures the test cases printed, read back from ctest's JUnit results,
# add up to those of one whole run: counts summed, sets of words joined
# with each word once and sorted, keys in the order first met, a hostile
# byte kept in the escaped form the tests print it in, prose around them
# ignored, a missing file adding nothing and a figure that is no key=value
# refused; make test's summary names the file that holds them, below a
# line of their preset's. The JUnit
# files are ctest's own, from a small project whose tests print figures.
set -u
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/src"
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(figures NONE)
enable_testing()
add_test(NAME a COMMAND printf "%s\n" "[ RUN      ] A.Runs" "[ FIGURE ] e2e.runs=2"
  "[ FIGURE ] e2e.terminal_types=xterm (unset)" "e2e.runs=100 is prose"
  "[ FIGURE ] e2e.signals_delivered=1")
add_test(NAME b COMMAND printf "%s\n" "[ FIGURE ] e2e.runs=3" "[ FIGURE ] e2e.terminal_types=linux xterm"
  "[ FIGURE ] e2e.signals_delivered=0" "[ FIGURE ] fault_sweep.runs=12")
add_test(NAME c COMMAND printf "%s\n" "[ FIGURE ] fault_sweep.runs=-2"
  "[ FIGURE ] e2e.terminal_types=\\x1B]0;owned\\x07")
add_test(NAME bad COMMAND printf "[ FIGURE ] end-to-end: 2 runs\n")
set_tests_properties(bad PROPERTIES LABELS bad)
CMAKE
cmake -S "$work/src" -B "$work/b" >/dev/null || fail "cmake failed"
(cd "$work/b" && ctest -LE bad --output-junit "$work/good.xml" >/dev/null) || fail "ctest failed"
(cd "$work/b" && ctest -L bad --output-junit "$work/bad.xml" >/dev/null) || fail "ctest failed"

cat >"$work/expected" <<'EXPECTED'
e2e.runs=5
e2e.terminal_types=(unset) \x1B]0;owned\x07 linux xterm
e2e.signals_delivered=1
fault_sweep.runs=10
EXPECTED
python3 "$here/sum_figures.py" "$work/good.xml" "$work/missing.xml" >"$work/out" ||
  fail "sum_figures.py failed"
cmp -s "$work/out" "$work/expected" || { diff "$work/expected" "$work/out"; fail "the sums differ"; }

python3 "$here/sum_figures.py" "$work/missing.xml" >"$work/none" || fail "no files is an error"
[ ! -s "$work/none" ] || fail "figures summed from no file"

if python3 "$here/sum_figures.py" "$work/bad.xml" >/dev/null 2>"$work/err"; then
  fail "a prose figure was taken for a key=value"
fi
grep -q 'bad: not a key=value figure' "$work/err" || { cat "$work/err"; fail "no case named"; }
# make test's summary names the file of the presets' figures, summed from
# their JUnit files.
mkdir "$work/logs"
cp "$work/good.xml" "$work/logs/default.xml"
echo 'default|preset|default preset' >"$work/logs/steps"
echo '0 1' >"$work/logs/default-build.status"
echo '0 2' >"$work/logs/default-tests.status"
python3 "$here/../scripts/test_summary.py" "$work/logs" >"$work/summary" ||
  { cat "$work/summary"; fail "the summary failed"; }
grep -qx 'default preset: 3 passed, 0 failed, 0 skipped, of 3 tests, built in 1 s, tested in 2 s' \
  "$work/summary" || { cat "$work/summary"; fail "no totals"; }
grep -qxF "The tests' figures (4, each preset's): $work/logs/figures.txt" "$work/summary" ||
  { cat "$work/summary"; fail "the summary names no file of figures"; }
! grep -q 'runs=' "$work/summary" || { cat "$work/summary"; fail "figures in the summary itself"; }
head -n 1 "$work/logs/figures.txt" | grep -qx '== default preset' &&
  grep -qx 'e2e.runs=5' "$work/logs/figures.txt" &&
  grep -qx 'fault_sweep.runs=10' "$work/logs/figures.txt" ||
  { cat "$work/logs/figures.txt"; fail "the figures' file does not hold the preset's figures"; }
echo "figures sum ok"
