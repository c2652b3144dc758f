#!/bin/sh
# The figures of cases run apart add up to those of one whole run: counts
# summed, sets of words joined with each word once and sorted, keys in the
# order first met, a hostile byte shown escaped, a missing file adding
# nothing and a line that is no key=value refused.
set -u
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '%s\n' 'e2e.runs=2' 'e2e.terminal_types=xterm (unset)' 'e2e.signals_delivered=1' >"$work/a"
printf '%s\n' 'e2e.runs=3' 'e2e.terminal_types=linux xterm' 'e2e.signals_delivered=0' \
  'fault_sweep.runs=12' >>"$work/a"
printf 'fault_sweep.runs=-2\ne2e.terminal_types=\033]0;owned\007\n\n' >"$work/b"
cat >"$work/expected" <<'EXPECTED'
e2e.runs=5
e2e.terminal_types=\x1B]0;owned\x07 (unset) linux xterm
e2e.signals_delivered=1
fault_sweep.runs=10
EXPECTED
python3 "$here/sum_figures.py" "$work/a" "$work/missing" "$work/b" >"$work/out" ||
  fail "sum_figures.py failed"
cmp -s "$work/out" "$work/expected" || { diff "$work/expected" "$work/out"; fail "the sums differ"; }

python3 "$here/sum_figures.py" "$work/missing" >"$work/none" || fail "no files is an error"
[ ! -s "$work/none" ] || fail "figures summed from no file"

printf 'e2e.runs=1\nend-to-end: 2 runs\n' >"$work/prose"
if python3 "$here/sum_figures.py" "$work/prose" >/dev/null 2>"$work/err"; then
  fail "a prose line was taken for a figure"
fi
grep -q 'prose:2: not a key=value line' "$work/err" || { cat "$work/err"; fail "no line named"; }
echo "figures sum ok"
