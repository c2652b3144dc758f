#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The twenty-board inventory through the collection's example playbook and
# its role: check mode tells every board's change and writes nothing, the
# real run changes every board, the next run changes none. The recap's
# sums are the figures printed.
set -eu
fleet=$(mktemp -d)
trap 'rm -rf "$fleet"' EXIT
export ANSIBLE_FORKS=10
# orvek_binary, as ansible-test gives it to the targets that are playbooks.
set -- -e @../../integration_config.yml "$@"

# Runs a playbook against the fleet; prints the recap's sums as
# "changed=N failed=N hosts=N".
play() {
  ansible-playbook -i inventory.yml -e fleet="$fleet" "$@" >"$fleet/out.txt" 2>&1 || true
  awk '/^board[0-9]+ *:/ {
    hosts++
    for (i = 3; i <= NF; i++) { split($i, kv, "="); n[kv[1]] += kv[2] }
  } END { print "changed=" n["changed"] + 0 " failed=" n["failed"] + n["unreachable"] " hosts=" hosts + 0 }' \
    "$fleet/out.txt"
}
expect() {
  got=$1 want=$2 what=$3
  if [ "$got" != "$want" ]; then
    tail -60 "$fleet/out.txt"
    echo "FAIL: $what: $got, not $want"
    exit 1
  fi
  echo "ok: $what: $got"
}

expect "$(play setup.yml "$@")" "changed=61 failed=0 hosts=20" "the boards made"
playbook=quorix.orvek.install
expect "$(play "$playbook" --check "$@")" "changed=20 failed=0 hosts=20" "check mode"
expect "$(play installed.yml "$@")" "changed=0 failed=20 hosts=20" "no board installed by check mode"
expect "$(play "$playbook" "$@")" "changed=20 failed=0 hosts=20" "the first run"
expect "$(play installed.yml "$@")" "changed=0 failed=0 hosts=20" "the boards installed"
expect "$(play "$playbook" "$@")" "changed=0 failed=0 hosts=20" "the second run"
