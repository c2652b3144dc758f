#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one fuzz target for a bounded time from its committed seeds, growing
# a copy of the corpus in the build tree, and prints its figures (inputs
# run, seconds, corpus size, exit status) as the figure lines of group
# fuzz.NAME that the test run's results keep (tests/sum_figures.py).
# Usage: run_fuzz.sh TARGET NAME SECONDS SEEDS WORK
set -u
target=$1 name=$2 seconds=$3 seeds=$4 work=$5
mkdir -p "$work"
log="$work.log"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work-crash-" "$work" "$seeds" >"$log" 2>&1
rc=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
size=$(ls "$work" | wc -l)
group="fuzz.$name"
echo "[ FIGURE ] $group.inputs=${runs:-0}"
echo "[ FIGURE ] $group.seconds=$seconds"
echo "[ FIGURE ] $group.corpus=$size"
echo "[ FIGURE ] $group.exit_status=$rc"
if [ "$rc" != 0 ]; then
  tail -n 60 "$log"
fi
exit "$rc"
