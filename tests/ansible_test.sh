#!/bin/sh
# SPDX-License-Identifier: MIT
# The Ansible collection as its users get it and as collections are tested:
# built by ansible-galaxy and installed from the tarball into a temporary
# ansible_collections tree; documented for ansible-doc (both modules and
# the role); clean under ansible-lint from the repository root; the sanity
# tests that run without the network, and the module validator straight
# from ansible-core; then, in the installed tree, ansible-test units and
# ansible-test integration --local (the module's target against a board
# in a temporary directory, the twenty-board play of the role), or plain
# pytest and ansible-playbook where ansible-test cannot run them.
# With FAULT_LIBRARY, the fault tests' preloaded library (fault_shim.so),
# the module's target also kills an install once its journal is written,
# to show that check mode and the info module leave the change pending and
# the next run finishes it.
# Usage: ansible_test.sh SOURCE_DIR INSTALLER [FAULT_LIBRARY]
set -eu
src=$(cd "$1" && pwd)
installer=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fault_library=${3:+$(cd "$(dirname "$3")" && pwd)/$(basename "$3")}
collection="$src/contrib/ansible"
strict() {
  # CI has every tool (scripts/deps.sh test): there a missing one is a failure.
  if [ "${CI:-}" = true ]; then exit 1; fi
}
for tool in ansible-playbook ansible-galaxy ansible-doc; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool not found: apt-get install ansible-core"
    strict
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
python=/usr/bin/python3
pyversion=$($python -c 'import sys; print("%d.%d" % sys.version_info[:2])')
export HOME="$work/home" ANSIBLE_LOCAL_TEMP="$work/home/tmp" ANSIBLE_NOCOLOR=1
export ANSIBLE_PYTHON_INTERPRETER=$python ANSIBLE_DEPRECATION_WARNINGS=0
export ANSIBLE_COLLECTIONS_PATH="$work/collections" ANSIBLE_STDOUT_CALLBACK=default

fail() {
  echo "FAIL: $*"
  tail -60 "$work/out.txt" 2>/dev/null
  cat "$work/err.txt" 2>/dev/null
  exit 1
}

# Built and installed as a user builds and installs it, from the tarball.
ansible-galaxy collection build "$collection" --output-path "$work/built" >"$work/out.txt" 2>&1 ||
  fail "ansible-galaxy collection build"
tarball=$(ls "$work"/built/quorix-orvek-*.tar.gz)
version=$(basename "$tarball" .tar.gz | sed 's/^quorix-orvek-//')
ansible-galaxy collection install --offline -p "$work/collections" "$tarball" >"$work/out.txt" 2>&1 ||
  fail "ansible-galaxy collection install"
installed="$work/collections/ansible_collections/quorix/orvek"
for file in plugins/modules/orvek_install.py plugins/modules/orvek_install_info.py \
  plugins/module_utils/orvek.py roles/board/meta/main.yml playbooks/install.yml \
  changelogs/changelog.yaml; do
  [ -f "$installed/$file" ] || fail "$file is not in the installed collection"
done

# What ansible-doc shows of it: every part of each module's page, every
# option of the role's entry point, and no warning.
doc() {
  type=$1 name=$2
  shift 2
  ansible-doc -t "$type" "quorix.orvek.$name" >"$work/out.txt" 2>"$work/err.txt" || fail "ansible-doc -t $type $name"
  for shown in "$@"; do
    grep -q -- "$shown" "$work/out.txt" || fail "ansible-doc -t $type $name shows no '$shown'"
  done
  if [ -s "$work/err.txt" ]; then
    cat "$work/err.txt" >>"$work/out.txt"
    fail "ansible-doc -t $type $name warned"
  fi
}
doc module orvek_install "AUTHOR:" "ATTRIBUTES:" "check_mode:" "diff_mode:" "EXAMPLES:" "RETURN VALUES:" \
  "- lord_dir" "- module_dir" "- sysop" "- bbs" "- state" "- backup" "- drives" "- dosbox_conf" "- binary" \
  "- result" "- settings_changed" "- diff" "- before_header" "- backup_file" "- rc"
doc module orvek_install_info "AUTHOR:" "ATTRIBUTES:" "check_mode:" "EXAMPLES:" "RETURN VALUES:" \
  "= module_dir" "- drives" "- dosbox_conf" "- binary" "- status" "- ansible_facts" "- orvek_install" \
  "- stale_entries" "- recovered"
doc role board "ENTRY POINT: main" "board_state" "board_module_dir" "board_lord_dir" "board_sysop" \
  "board_bbs" "board_drives" "board_dosbox_conf" "board_backup" "board_binary" "choices: \[present, absent\]"

# ansible-lint (Debian's: apt-get install ansible-lint) from the
# repository's root, the collection installed as a user has it. The path
# is given down to its ansible_collections directory: ansible-lint 6.13
# looks for the modules it checks the options of in the directory above
# the one it is given (Ansible takes either form).
if command -v ansible-lint >/dev/null 2>&1; then
  (cd "$src" && ANSIBLE_COLLECTIONS_PATH="$work/collections/ansible_collections" \
    ansible-lint --offline --nocolor) >"$work/out.txt" 2>&1 || fail "ansible-lint found something"
  grep -q ' 0 failure(s), 0 warning(s) on ' "$work/out.txt" || fail "ansible-lint warned"
  if grep -q 'WARNING' "$work/out.txt"; then fail "ansible-lint warned"; fi
else
  echo "ansible-lint not found: not run"
  strict
fi

# ansible-test's sanity tests that need no virtual environment of their
# own (those build it from the network); of the others, yamllint, pep8 and
# the module validator run straight from the installed ansible-core, the
# validator where its one requirement, voluptuous, is. The ignore file holds what the sanity tests
# accept: the GPL header the validator asks for, which this MIT collection
# does not carry.
venv_tests="ansible-doc import pep8 pslint pylint runtime-metadata validate-modules yamllint changelog"
skips=$(for t in $venv_tests; do printf -- ' --skip-test %s' "$t"; done)
(cd "$installed" && ansible-test sanity --local --python "$pyversion" --python-interpreter "$python" \
  $skips) >"$work/out.txt" 2>&1 || fail "ansible-test sanity"
sanity=$($python -c 'import ansible_test, os; print(os.path.dirname(ansible_test.__file__))' \
  2>/dev/null)/_util/controller/sanity
validate=$sanity/validate-modules
# Two of the others run straight, as ansible-test runs them: its yamllint
# checker over the YAML files and the modules' documentation (yamllint
# comes with ansible-lint), and pycodestyle with its limits.
if $python -c 'import yamllint' 2>/dev/null; then
  (cd "$installed" && find . -path ./tests/output -prune -o \( -name '*.yml' -o -name '*.yaml' \
    -o -path './plugins/modules/*.py' \) -type f -print | sed 's|^\./||' |
    $python "$sanity/yamllint/yamllinter.py") >"$work/out.txt" 2>&1 || fail "the yamllint sanity checker"
  grep -q '"messages": \[\]' "$work/out.txt" || fail "the yamllint sanity checker found something"
else
  echo "the yamllint sanity checker needs yamllint: not run"
  strict
fi
if $python -c 'import pycodestyle' 2>/dev/null; then
  (cd "$installed" && $python -m pycodestyle --max-line-length 160 --config /dev/null \
    --ignore "$(paste -s -d, "$sanity/pep8/current-ignore.txt")" plugins tests/unit) \
    >"$work/out.txt" 2>&1 || fail "pycodestyle, as the pep8 sanity test runs it"
else
  echo "the pep8 sanity test needs pycodestyle: not run"
  strict
fi
if $python -c 'import voluptuous' 2>/dev/null && [ -f "$validate/validate.py" ]; then
  (cd "$installed" &&
    PYTHONPATH="$work/collections:$validate" $python "$validate/validate.py" \
      --arg-spec --collection ansible_collections/quorix/orvek --collection-version "$version" \
      plugins/modules/orvek_install.py plugins/modules/orvek_install_info.py) >"$work/validate.txt" 2>&1 ||
    true
  sed -n 's/^\(plugins\/modules\/[a-z_]*.py\) validate-modules:\(.*\)$/\1 \2/p' \
    "$collection/tests/sanity/ignore-2.14.txt" >"$work/ignored.txt"
  while read -r file code; do
    grep -v "^$file:.*: E$code " "$work/validate.txt" >"$work/kept.txt" || true
    mv "$work/kept.txt" "$work/validate.txt"
  done <"$work/ignored.txt"
  if [ -s "$work/validate.txt" ]; then
    cp "$work/validate.txt" "$work/out.txt"
    fail "the module validator found something"
  fi
else
  echo "the module validator needs python3-voluptuous: not run"
  strict
fi

# The unit tests: by ansible-test where its pytest plugins are there
# (python3-pytest-xdist, -forked, -mock and python3-mock), by plain pytest
# otherwise.
units_by=
passed=0
if $python -c 'import xdist, pytest_forked, pytest_mock, mock' 2>/dev/null; then
  (cd "$installed" && ansible-test units --local --python "$pyversion" --python-interpreter "$python" \
    --num-workers 4) >"$work/out.txt" 2>&1 || fail "ansible-test units"
  units_by="ansible-test units"
elif $python -c 'import pytest' 2>/dev/null; then
  (cd "$installed" && PYTHONPATH="$work/collections" $python -m pytest -q -p no:cacheprovider tests/unit) \
    >"$work/out.txt" 2>&1 || fail "pytest tests/unit"
  units_by="pytest"
else
  echo "the unit tests need python3-pytest: not run"
  strict
fi
if [ -n "$units_by" ]; then
  passed=$(sed -n 's/.* \([0-9][0-9]*\) passed.*/\1/p' "$work/out.txt" | awk '{ n += $1 } END { print n + 0 }')
  [ "$passed" -gt 0 ] || fail "$units_by ran no test"
fi

# The integration targets, given the installer to test.
printf 'orvek_binary: %s\n' "$installer" >"$installed/tests/integration/integration_config.yml"
if [ -n "$fault_library" ]; then
  # A sanitizer build's runtime must come first among the preloaded
  # libraries.
  runtime=$(ldd "$installer" | awk '/libasan/ { print $3 }')
  printf 'orvek_fault_preload: "%s"\n' "${runtime:+$runtime:}$fault_library" \
    >>"$installed/tests/integration/integration_config.yml"
fi
targets="$installed/tests/integration/targets"
(cd "$installed" && ansible-test integration --local --python "$pyversion" --python-interpreter "$python") \
  >"$work/out.txt" 2>&1 || fail "ansible-test integration --local"
grep -q '^testhost .* failed=0 ' "$work/out.txt" || fail "the orvek_install target did not run"
grep -q '^ok: the second run: changed=0 failed=0 hosts=20$' "$work/out.txt" ||
  fail "the twenty-board play did not converge"

echo "ansible: collection $version built, installed, documented and linted; $units_by: $passed passed;" \
  "integration: $(ls "$targets" | wc -l) targets, the twenty boards converged"
