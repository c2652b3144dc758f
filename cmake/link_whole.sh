#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a link command so that what it makes appears whole: the linker
# writes under a temporary name beside the output, which is then renamed
# over it. A linker writes its output in place and makes it executable last,
# so a test starting the installer while another build in the same tree
# relinks it would find a file the system refuses to run (EACCES, or
# ETXTBSY); renamed, it runs the old program or the new one.
# Usage: link_whole.sh LINK COMMAND ... -o OUTPUT ...
set -u
out=
after_o=0
for arg; do
  shift
  if [ "$after_o" = 1 ]; then
    out=$arg
    arg="$arg.linking.$$"
  fi
  after_o=0
  [ "$arg" = -o ] && after_o=1
  set -- "$@" "$arg"
done
if [ -z "$out" ]; then
  exec "$@"
fi
if "$@"; then
  exec mv -f "$out.linking.$$" "$out"
fi
status=$?
rm -f "$out.linking.$$"
exit "$status"
