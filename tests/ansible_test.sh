#!/bin/sh
# The example playbook driven by ansible-core against a sandbox board: the
# first run changes, the second changes nothing, --check --diff tells the
# change and writes nothing, and a new module directory leaves exactly one
# entry. Usage: ansible_test.sh SOURCE_DIR INSTALLER
set -eu
src=$1
installer=$2
if ! command -v ansible-playbook >/dev/null 2>&1; then
  echo "ansible-playbook not found: apt-get install ansible-core"
  # CI has it (scripts/deps.sh test): there a missing one is a failure.
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lord" "$work/orvek" "$work/orvek2" "$work/home"
printf 'OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n' >"$work/lord/3RDPARTY.DAT"
printf 'The board opened.\r\n' >"$work/lord/LOGNOW.TXT"
: >"$work/orvek/ORVEKCFG.EXE"
: >"$work/orvek2/ORVEKCFG.EXE"

export HOME="$work/home" ANSIBLE_LOCAL_TEMP="$work/home/tmp" ANSIBLE_NOCOLOR=1
export ANSIBLE_STDOUT_CALLBACK=json ANSIBLE_LIBRARY="$src/contrib/ansible/library"
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_DEPRECATION_WARNINGS=0

# Runs the playbook with extra arguments; prints "changed=N failures=N".
play() {
  module_dir=$1
  shift
  ansible-playbook -i localhost, -c local "$src/contrib/ansible/playbook.yml" \
    -e "lord_dir=$work/lord/ module_dir=$module_dir sysop=Jo bbs=Board" \
    -e "orvek_binary=$installer" "$@" >"$work/out.json" 2>"$work/err.txt" || true
  python3 - "$work/out.json" <<'PY'
import json, sys
stats = json.load(open(sys.argv[1]))["stats"]["localhost"]
print("changed=%d failures=%d" % (stats["changed"], stats["failures"] + stats["unreachable"]))
PY
}

entries() { grep -c 'ORVEK.EXE \* ' "$work/lord/3RDPARTY.DAT" || true; }
fail() {
  echo "FAIL: $*"
  cat "$work/out.json" "$work/err.txt" 2>/dev/null | tail -40
  exit 1
}

[ "$(play "$work/orvek/")" = "changed=1 failures=0" ] || fail "first run did not report changed"
[ "$(entries)" = 1 ] || fail "first run left $(entries) entries"
[ "$(play "$work/orvek/")" = "changed=0 failures=0" ] || fail "second run reported a change"

before=$(cat "$work/lord/3RDPARTY.DAT" "$work/lord/LOGNOW.TXT" "$work/orvek/ORVEK.DAT" | cksum)
[ "$(play "$work/orvek2/" --check --diff)" = "changed=1 failures=0" ] ||
  fail "--check --diff with a new module directory did not report the change"
grep -q '"before"' "$work/out.json" || fail "--diff gave no before/after text"
after=$(cat "$work/lord/3RDPARTY.DAT" "$work/lord/LOGNOW.TXT" "$work/orvek/ORVEK.DAT" | cksum)
[ "$before" = "$after" ] || fail "--check --diff changed a file"
[ ! -e "$work/orvek2/ORVEK.DAT" ] || fail "--check --diff wrote the settings"

[ "$(play "$work/orvek2/")" = "changed=1 failures=0" ] || fail "a new module directory did not change"
[ "$(entries)" = 1 ] || fail "a new module directory left $(entries) entries"
grep -q "orvek2/ORVEK.EXE \\* " "$work/lord/3RDPARTY.DAT" || fail "the entry does not name the new directory"

[ "$(play "$work/orvek2/" -e orvek_state=absent)" = "changed=1 failures=0" ] || fail "absent did not change"
[ "$(entries)" = 0 ] || fail "absent left $(entries) entries"
grep -q 'OTHER.EXE' "$work/lord/3RDPARTY.DAT" || fail "absent took another program's entry"

echo "ansible: 6 playbook runs, 0 unexpected"
