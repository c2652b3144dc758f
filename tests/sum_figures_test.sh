#!/bin/sh
# The figures of cases run apart must add up to those of one whole run:
# numbers summed place by place, each kind of line on its own, a list of
# names made a union (names holding parentheses included) and counted.
set -u
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/lines" <<'LINES'
end-to-end: 2 runs in 2 terminal types (xterm (unset)), 1 signals delivered, 0 raw-output checks
[fault sweep] total: 12 runs, 11 faults injected, 0 killed with its Ctrl-Z cut
end-to-end: 3 runs in 2 terminal types (linux xterm), 0 signals delivered, 4 raw-output checks
[fault sweep] total: 1 runs, 0 faults injected, 2 killed with its Ctrl-Z cut
end-to-end: 0 runs in 0 terminal types (), 0 signals delivered, 0 raw-output checks
LINES
cat >"$work/expected" <<'EXPECTED'
end-to-end: 5 runs in 3 terminal types (xterm (unset) linux), 1 signals delivered, 4 raw-output checks
[fault sweep] total: 13 runs, 11 faults injected, 2 killed with its Ctrl-Z cut
EXPECTED

sh "$here/sum_figures.sh" "$work/lines" "$work/out" >/dev/null || { echo "FAIL: sum_figures.sh failed"; exit 1; }
if ! cmp -s "$work/out" "$work/expected"; then
  echo "FAIL: the sums differ from the expected lines"
  diff "$work/expected" "$work/out"
  exit 1
fi
sh "$here/sum_figures.sh" "$work/missing" "$work/none" >/dev/null || { echo "FAIL: no lines is an error"; exit 1; }
[ ! -e "$work/none" ] || { echo "FAIL: a summary was written without lines"; exit 1; }
echo "figures sum ok"
