#!/bin/sh
# Sums the figure lines that the cases of one test program appended, each
# from a process of its own, into the line the whole run would have printed:
# lines of the same kind (the text before the first ": ") have their numbers
# added place by place; a parenthesised list becomes the union of its words,
# and the number just before it the size of that union.
# Usage: sum_figures.sh LINES OUT
set -eu
lines=$1 out=$2
if [ ! -f "$lines" ]; then
  echo "no figures: no case wrote to $lines"
  rm -f "$out"
  exit 0
fi
awk '
{
  key = substr($0, 1, index($0, ": ") + 1)
  rest = substr($0, length(key) + 1)
  if (!(key in template)) order[++kinds] = key
  listed = 0
  first = index(rest, "(")
  if (first) {
    # The list runs to its matching parenthesis: its words may hold some.
    depth = 0
    for (last = first; last <= length(rest); last++) {
      c = substr(rest, last, 1)
      if (c == "(") depth++
      if (c == ")" && --depth == 0) break
    }
    words = split(substr(rest, first + 1, last - first - 1), w, " ")
    for (j = 1; j <= words; j++) {
      if (!((key, w[j]) in seen)) {
        seen[key, w[j]] = 1
        union[key] = union[key] (union[key] == "" ? "" : " ") w[j]
        size[key]++
      }
    }
    rest = substr(rest, 1, first - 1) "\001" substr(rest, last + 1)
    listed = 1
  }
  t = ""
  i = 0
  while (match(rest, /[0-9]+/)) {
    i++
    before = substr(rest, 1, RSTART - 1)
    if (listed && index(before, "\001")) counted[key] = counted[key] ? counted[key] : i - 1
    sum[key, i] += substr(rest, RSTART, RLENGTH)
    t = t before "\002" i "\002"
    rest = substr(rest, RSTART + RLENGTH)
  }
  if (listed && !counted[key] && index(rest, "\001")) counted[key] = i
  template[key] = t rest
  numbers[key] = i
}
END {
  for (k = 1; k <= kinds; k++) {
    key = order[k]
    line = template[key]
    for (i = 1; i <= numbers[key]; i++) {
      value = (i == counted[key]) ? size[key] + 0 : sum[key, i]
      gsub("\002" i "\002", value, line)
    }
    gsub("\001", "(" union[key] ")", line)
    print key line
  }
}' "$lines" >"$out"
cat "$out"
