#!/bin/bash
# SPDX-License-Identifier: MIT
# The bash completion: what it offers after each kind of word.
set -u
. "$1/completion/orvek-install"

failures=0
# expect "WORDS ..." "OFFERED": completes the last word of WORDS.
expect() {
    local line=$1 want=$2
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _orvek_install
    # Compared in sorted order: directories come in the file system's.
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
    want=$(printf '%s\n' $want | sort | paste -sd ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' offers '$got', not '$want'"
        failures=$((failures + 1))
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lord" "$work/lore" "$work/igm"
: >"$work/dosbox.conf"
cd "$work" || exit 1

expect "orvek-install " "configure install uninstall status"
expect "orvek-install un" "uninstall"
expect "orvek-install -" "--help --version --drive --dosbox-conf"
expect "orvek-install install --a" "--again"
expect "orvek-install uninstall --" "--drive --dosbox-conf --lord-dir --module-dir --sysop --bbs --check --diff --backup --json --quiet"
expect "orvek-install status " "--drive --dosbox-conf --check --json --quiet"
# A value given as --opt=value, as one word or split at "=" by bash.
expect "orvek-install configure --lord-dir=lo" "--lord-dir=lord/ --lord-dir=lore/"
expect "orvek-install install --module-dir = i" "igm/"
expect "orvek-install install --module-dir =" "igm/ lord/ lore/"
# Options before the command, and their values, are not the command.
expect "orvek-install --json status --" "--drive --dosbox-conf --check --json --quiet"
# The drive map: a configuration file by its name, a drive not guessed at,
# and neither value taken for the command.
expect "orvek-install --dosbox-conf do" "dosbox.conf"
expect "orvek-install status --dosbox-conf=do" "--dosbox-conf=dosbox.conf"
expect "orvek-install --drive " ""
expect "orvek-install --drive C:=lord --dosbox-conf dosbox.conf st" "status"
expect "orvek-install --lord-dir lord/ uninstall --b" "--bbs --backup"
# After "--" only the command is left to complete.
expect "orvek-install -- st" "status"
expect "orvek-install -- status --" ""
expect "orvek-install -q configure --s" "--sysop"
expect "orvek-install configure --lord-dir lo" "lord/ lore/"
expect "orvek-install configure --module-dir i" "igm/"
expect "orvek-install configure --sysop " ""

if ((failures > 0)); then
    echo "0 passed, $failures failed"
    exit 1
fi
echo "completion: all cases passed"
