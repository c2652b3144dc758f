#!/bin/sh
# Runs one fuzz target for a bounded time from its committed seeds, growing
# a copy of the corpus in the build tree, and keeps its figures (inputs run,
# seconds, corpus size, exit status) as the key=value lines of group
# fuzz.NAME in FIGURES_DIR.
# Usage: run_fuzz.sh TARGET NAME SECONDS SEEDS WORK FIGURES_DIR
set -u
target=$1 name=$2 seconds=$3 seeds=$4 work=$5 figures=$6
mkdir -p "$work" "$figures"
log="$work.log"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work-crash-" "$work" "$seeds" >"$log" 2>&1
rc=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
size=$(ls "$work" | wc -l)
group="fuzz.$name"
{
  echo "$group.inputs=${runs:-0}"
  echo "$group.seconds=$seconds"
  echo "$group.corpus=$size"
  echo "$group.exit_status=$rc"
} >"$figures/$group.lines"
if [ "$rc" != 0 ]; then
  tail -n 60 "$log"
fi
exit "$rc"
