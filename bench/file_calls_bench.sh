#!/bin/sh
# SPDX-License-Identifier: MIT
# How many file calls a first install makes of its own: the real binary run
# under strace on a fresh board (LORD's two files, the module's directory,
# no settings yet), its calls on files and descriptors counted, less those
# of --version, which makes the same start-up calls and no others. Prints
# key=value lines, each with its goal; it reports, it never fails.
#
# Usage: bench/file_calls_bench.sh PATH-TO-orvek-install
set -u
installer=$(realpath "$1")
if ! command -v strace >/dev/null 2>&1; then
  echo "file_calls.skipped=strace is not installed (apt-get install strace)"
  exit 0
fi
board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
mkdir "$board/lord" "$board/igm" "$board/work"
printf 'OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n' >"$board/lord/3RDPARTY.DAT"
printf '`2Hello\r\n' >"$board/lord/LOGNOW.TXT"
: >"$board/igm/ORVEKCFG.EXE"

# The calls strace saw, one a line; a call another thread interrupted is
# counted once.
calls() {
  trace="$board/trace"
  (cd "$board/work" && LANG=C.UTF-8 strace -f -qq -e trace=%file,%desc -o "$trace" "$installer" "$@" >/dev/null)
  grep -v -e 'resumed>' -e '^[0-9]* *+++' "$trace" | wc -l
}

start=$(calls --version)
install=$(calls install -q --lord-dir "$board/lord/" --module-dir "$board/igm/" --sysop Jo --bbs Board)
again=$(calls install -q)
status=$(calls status -q)
echo "file_calls.start_up=$start"
echo "file_calls.first_install=$((install - start)) goal<=80"
echo "file_calls.install_with_nothing_to_do=$((again - start))"
echo "file_calls.status=$((status - start))"
