#!/bin/sh
# Lays out a demo sandbox under build/demo: a LORD directory with the two
# files the installer appends to, and the IGM's directory with ORVEKCFG.EXE.
# Then runs the installer in the IGM's directory, as a sysop would.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
binary="$root/build/default/orvek-install"
demo="$root/build/demo"
lord="$demo/lord"
igm="$demo/orvek"

mkdir -p "$lord" "$igm"
if [ ! -f "$lord/3RDPARTY.DAT" ]; then
  printf 'LORD third party IGM list\r\n' >"$lord/3RDPARTY.DAT"
fi
if [ ! -f "$lord/LOGNOW.TXT" ]; then
  printf '`2 The day begins.\r\n' >"$lord/LOGNOW.TXT"
fi
[ -f "$igm/ORVEKCFG.EXE" ] || printf 'MZ' >"$igm/ORVEKCFG.EXE"

cat <<MSG

Demo sandbox ready. At the configuration screen (C), type:
  LORD directory (L):        $lord/
  this IGM's directory (M):  $igm/
Then Q to save, I to install, and look at the LORD directory's files:
  $lord/3RDPARTY.DAT
  $lord/LOGNOW.TXT
Press Enter to start the installer in $igm
MSG
read -r _ || true
cd "$igm"
exec "$binary"
