#!/bin/sh
# SPDX-License-Identifier: MIT
# The Ansible collection as its users get it: built by ansible-galaxy,
# installed from the tarball into a temporary path, documented for
# ansible-doc, clean under ansible-lint and the module validator, and the
# example playbook run by the module's full name against a sandbox board:
# the first run changes, the second changes nothing, --check --diff tells
# the change and writes nothing, and a new module directory leaves exactly
# one entry. Usage: ansible_test.sh SOURCE_DIR INSTALLER
set -eu
src=$1
installer=$2
collection="$src/contrib/ansible"
for tool in ansible-playbook ansible-galaxy ansible-doc; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool not found: apt-get install ansible-core"
    # CI has it (scripts/deps.sh test): there a missing one is a failure.
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lord" "$work/orvek" "$work/orvek2" "$work/home"
printf 'OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n' >"$work/lord/3RDPARTY.DAT"
printf 'The board opened.\r\n' >"$work/lord/LOGNOW.TXT"
: >"$work/orvek/ORVEKCFG.EXE"
: >"$work/orvek2/ORVEKCFG.EXE"

export HOME="$work/home" ANSIBLE_LOCAL_TEMP="$work/home/tmp" ANSIBLE_NOCOLOR=1
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_DEPRECATION_WARNINGS=0
export ANSIBLE_COLLECTIONS_PATH="$work/collections" ANSIBLE_STDOUT_CALLBACK=default

fail() {
  echo "FAIL: $*"
  cat "$work/out.txt" "$work/err.txt" 2>/dev/null | tail -40
  exit 1
}

# Built and installed as a user builds and installs it, from the tarball.
ansible-galaxy collection build "$collection" --output-path "$work/built" >"$work/out.txt" 2>&1 ||
  fail "ansible-galaxy collection build"
tarball=$(ls "$work"/built/quorix-orvek-*.tar.gz)
ansible-galaxy collection install --offline -p "$work/collections" "$tarball" >"$work/out.txt" 2>&1 ||
  fail "ansible-galaxy collection install"
installed="$work/collections/ansible_collections/quorix/orvek"
[ -f "$installed/plugins/modules/orvek_install.py" ] || fail "the module is not in the installed collection"

# What ansible-doc shows of it.
ansible-doc quorix.orvek.orvek_install >"$work/out.txt" 2>"$work/err.txt" || fail "ansible-doc"
for shown in "AUTHOR:" "ATTRIBUTES:" "check_mode:" "diff_mode:" "EXAMPLES:" "RETURN VALUES:" \
  "= lord_dir" "= module_dir" "- sysop" "- bbs" "- state" "- backup" "- binary"; do
  grep -q -- "$shown" "$work/out.txt" || fail "ansible-doc shows no '$shown'"
done
if [ -s "$work/err.txt" ]; then fail "ansible-doc warned"; fi

# ansible-lint, where it is installed (Debian's: apt-get install ansible-lint).
if command -v ansible-lint >/dev/null 2>&1; then
  (cd "$collection" && ansible-lint --offline --nocolor .) >"$work/out.txt" 2>&1 ||
    fail "ansible-lint found something"
else
  echo "ansible-lint not found: not run"
  if [ "${CI:-}" = true ]; then exit 1; fi
fi

# The module validator: ansible-test's sanity test where it can run (it
# builds a virtual environment, from the network unless one is cached),
# otherwise its validator run straight from the installed ansible-core,
# where its one requirement, voluptuous, is. The codes the collection's
# ignore file lists are the ones it accepts.
sanity=no
if command -v ansible-test >/dev/null 2>&1; then
  if (cd "$installed" && timeout 300 ansible-test sanity --test validate-modules \
    --python "$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')") \
    >"$work/sanity.txt" 2>&1; then
    sanity=yes
  elif ! grep -q -e 'Download failed' -e 'does not have pip' -e 'Name or service not known' \
    "$work/sanity.txt"; then
    cp "$work/sanity.txt" "$work/out.txt"
    fail "ansible-test sanity --test validate-modules"
  fi
fi
validate=$(/usr/bin/python3 -c 'import ansible_test, os; print(os.path.dirname(ansible_test.__file__))' \
  2>/dev/null)/_util/controller/sanity/validate-modules
if [ $sanity = yes ]; then
  :
elif /usr/bin/python3 -c 'import voluptuous' 2>/dev/null && [ -f "$validate/validate.py" ]; then
  (cd "$installed" &&
    PYTHONPATH="$work/collections:$validate" /usr/bin/python3 "$validate/validate.py" \
      --arg-spec --collection ansible_collections/quorix/orvek --collection-version 1.0.0 \
      plugins/modules/orvek_install.py) >"$work/validate.txt" 2>&1 || true
  ignored=$(sed -n 's/^plugins\/modules\/orvek_install.py validate-modules:\(.*\)$/\1/p' \
    "$collection/tests/sanity/ignore-2.14.txt")
  for code in $ignored; do
    grep -v ": E$code " "$work/validate.txt" >"$work/kept.txt" || true
    mv "$work/kept.txt" "$work/validate.txt"
  done
  if [ -s "$work/validate.txt" ]; then
    cp "$work/validate.txt" "$work/out.txt"
    fail "the module validator found something"
  fi
else
  echo "the module validator needs python3-voluptuous: not run"
  if [ "${CI:-}" = true ]; then exit 1; fi
fi

# Runs the playbook with extra arguments; prints "changed=N failures=N"
# from its recap.
play() {
  module_dir=$1
  shift
  ansible-playbook -i localhost, -c local "$collection/playbook.yml" \
    -e "lord_dir=$work/lord/ module_dir=$module_dir sysop=Jo bbs=Board" \
    -e "orvek_binary=$installer" "$@" >"$work/out.txt" 2>"$work/err.txt" || true
  awk '/^localhost *:/ {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); n[kv[1]] = kv[2] }
    print "changed=" n["changed"] " failures=" n["unreachable"] + n["failed"]
  }' "$work/out.txt"
}

entries() { grep -c 'ORVEK.EXE \* ' "$work/lord/3RDPARTY.DAT" || true; }

[ "$(play "$work/orvek/")" = "changed=1 failures=0" ] || fail "first run did not report changed"
[ "$(entries)" = 1 ] || fail "first run left $(entries) entries"
[ "$(play "$work/orvek/")" = "changed=0 failures=0" ] || fail "second run reported a change"

before=$(cat "$work/lord/3RDPARTY.DAT" "$work/lord/LOGNOW.TXT" "$work/orvek/ORVEK.DAT" | cksum)
[ "$(play "$work/orvek2/" --check --diff)" = "changed=1 failures=0" ] ||
  fail "--check --diff with a new module directory did not report the change"
grep -q "^+++ after: $work/lord/3RDPARTY.DAT" "$work/out.txt" || fail "--diff showed no change of 3RDPARTY.DAT"
grep -q "^+$work/orvek2/ORVEK.EXE \\* $work/lord/\$" "$work/out.txt" ||
  fail "--diff did not show the new entry line as a line"
if grep -q '\\r' "$work/out.txt"; then fail "--diff shows a literal \\r"; fi
after=$(cat "$work/lord/3RDPARTY.DAT" "$work/lord/LOGNOW.TXT" "$work/orvek/ORVEK.DAT" | cksum)
[ "$before" = "$after" ] || fail "--check --diff changed a file"
[ ! -e "$work/orvek2/ORVEK.DAT" ] || fail "--check --diff wrote the settings"

[ "$(play "$work/orvek2/")" = "changed=1 failures=0" ] || fail "a new module directory did not change"
[ "$(entries)" = 1 ] || fail "a new module directory left $(entries) entries"
grep -q "orvek2/ORVEK.EXE \\* " "$work/lord/3RDPARTY.DAT" || fail "the entry does not name the new directory"

[ "$(play "$work/orvek2/" -e orvek_state=absent)" = "changed=1 failures=0" ] || fail "absent did not change"
[ "$(entries)" = 0 ] || fail "absent left $(entries) entries"
grep -q 'OTHER.EXE' "$work/lord/3RDPARTY.DAT" || fail "absent took another program's entry"

# A failed run fails the task, and says whether it changed anything.
rm "$work/lord/LOGNOW.TXT"
[ "$(play "$work/orvek2/")" = "changed=0 failures=1" ] || fail "a missing LOGNOW.TXT did not fail the task"
grep -q '"changed": false' "$work/out.txt" || fail "the failed task does not say changed"

echo "ansible: collection built, installed, documented and checked; 7 playbook runs, 0 unexpected"
