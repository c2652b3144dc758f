#!/bin/sh
# SPDX-License-Identifier: MIT
# Lays out a fresh demo sandbox under build/demo: a LORD directory with the
# two files the installer appends to, and the IGM's directory with
# ORVEKCFG.EXE. Each run starts from scratch, so that an earlier run's
# ORVEK.DAT and appended lines are gone. Then runs the installer in the
# IGM's directory, as a sysop would.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
binary="$root/build/default/orvek-install"
demo="$root/build/demo"
lord="$demo/lord"
igm="$demo/orvek"

rm -rf "$demo"
mkdir -p "$lord" "$igm"
printf 'LORD third party IGM list\r\n' >"$lord/3RDPARTY.DAT"
printf '`2 The day begins.\r\n' >"$lord/LOGNOW.TXT"
printf 'MZ' >"$igm/ORVEKCFG.EXE"

cat <<MSG

Demo sandbox ready (fresh; each make run starts a new one).
In the installer:
  C   opens the configuration screen; there press
        L  and type the LORD directory:   $lord/
        M  and type this IGM's directory: $igm/
        S  and type a sysop's name, B and a BBS name
        Q  to save the four answers and go back to the main menu
  I   installs: appends to LORD's 3RDPARTY.DAT and LOGNOW.TXT
  Q   then Y quits (any other key goes back to the menu)
Afterwards, look at what was appended:
  cat $lord/3RDPARTY.DAT
  iconv -f CP437 $lord/LOGNOW.TXT
Press Enter to start the installer in $igm
MSG
read -r _ || true
cd "$igm"
exec "$binary"
