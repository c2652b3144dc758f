#!/bin/sh
# SPDX-License-Identifier: MIT
# A fleet installed three ways, timed: the module quorix.orvek.orvek_install
# (one task a board), the role quorix.orvek.board (through the playbook
# quorix.orvek.install), and a careful playbook of Ansible's own modules
# that writes the same bytes (the settings file made beforehand on the
# controller, 3RDPARTY.DAT read and rewritten with the entry where it is
# missing, its CR LF kept, the code-page-437 announcement appended through
# base64, since no builtin module writes those bytes). Each round makes a fresh fleet of
# BOARDS boards on this host (ansible_connection: local) for each way and
# times check mode, the first run and the second; it checks that each run
# changed what it should (the builtin playbook's first run changes three
# tasks a board: the settings, the entry, the announcement), and that the three fleets end byte for byte the
# same. It prints the median of the rounds and never fails on a figure.
# Usage: bench/ansible_fleet.sh INSTALLER [BOARDS] [ROUNDS]   (KEEP=1 keeps
# its work directory, the fleets and the playbooks, and says where)
set -eu
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
boards=${2:-20}
rounds=${3:-3}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work: $work" || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" ANSIBLE_LOCAL_TEMP="$work/home/tmp" ANSIBLE_NOCOLOR=1
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_DEPRECATION_WARNINGS=0
export ANSIBLE_COLLECTIONS_PATH="$work/collections" ANSIBLE_STDOUT_CALLBACK=default
export ANSIBLE_FORKS=${ANSIBLE_FORKS:-10} ANSIBLE_HOST_KEY_CHECKING=0

ansible-galaxy collection build "$src/contrib/ansible" --output-path "$work/built" >/dev/null
ansible-galaxy collection install --offline -p "$work/collections" "$work"/built/quorix-orvek-*.tar.gz >/dev/null

# The bytes every board gets besides its own entry line, from one install
# on a scratch board: the module's name line and the announcement.
scratch="$work/scratch"
mkdir -p "$scratch/lord" "$scratch/orvek"
: >"$scratch/lord/3RDPARTY.DAT"
: >"$scratch/lord/LOGNOW.TXT"
: >"$scratch/orvek/ORVEKCFG.EXE"
(cd "$scratch/orvek" && "$installer" install -q --lord-dir "$scratch/lord/" \
  --module-dir "$scratch/orvek/" --sysop S --bbs B)
name_line=$(sed -n '2p' "$scratch/lord/3RDPARTY.DAT" | tr -d '\r')
announcement=$(base64 -w0 "$scratch/lord/LOGNOW.TXT")

# FLEET: BOARDS boards beneath it and their inventory; for the builtin
# playbook, each board's settings file made on the controller beforehand.
make_fleet() {
  fleet=$1
  mkdir -p "$fleet"
  {
    echo "boards:"
    echo "  vars: {ansible_connection: local, board_binary: '$installer'}"
    echo "  hosts:"
  } >"$fleet/inventory.yml"
  i=1
  while [ $i -le "$boards" ]; do
    b=$(printf 'board%02d' $i)
    mkdir -p "$fleet/$b/lord" "$fleet/$b/doors/orvek" "$fleet/settings/$b"
    printf 'OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n' >"$fleet/$b/lord/3RDPARTY.DAT"
    printf 'The board opened.\r\n' >"$fleet/$b/lord/LOGNOW.TXT"
    : >"$fleet/$b/doors/orvek/ORVEKCFG.EXE"
    echo "    $b: {board_lord_dir: '$fleet/$b/lord/', board_module_dir: '$fleet/$b/doors/orvek/'," \
      "board_sysop: 'Sysop $i', board_bbs: 'Board $i'}" >>"$fleet/inventory.yml"
    i=$((i + 1))
  done
}

# The settings files the builtin playbook copies, made where they are
# made once for a fleet: on the controller, by the program itself.
make_settings() {
  fleet=$1
  i=1
  while [ $i -le "$boards" ]; do
    b=$(printf 'board%02d' $i)
    (cd "$fleet/settings/$b" && "$installer" configure -q --lord-dir "$fleet/$b/lord/" \
      --module-dir "$fleet/$b/doors/orvek/" --sysop "Sysop $i" --bbs "Board $i")
    i=$((i + 1))
  done
}

cat >"$work/module.yml" <<'EOF'
- name: The module, one task a board
  hosts: boards
  gather_facts: false
  tasks:
    - name: Quorix Orvek registered with LORD
      quorix.orvek.orvek_install:
        lord_dir: "{{ board_lord_dir }}"
        module_dir: "{{ board_module_dir }}"
        sysop: "{{ board_sysop }}"
        bbs: "{{ board_bbs }}"
        binary: "{{ board_binary }}"
EOF

cat >"$work/builtin.yml" <<EOF
- name: Ansible's own modules, the same bytes
  hosts: boards
  gather_facts: false
  vars:
    # CR LF as a value of its own: Jinja turns the CR LF of a template's
    # text into LF, and Ansible doubles a backslash in it.
    crlf: "\\r\\n"
    entry: "{{ board_module_dir ~ 'ORVEK.EXE * ' ~ board_lord_dir ~ crlf ~ '$name_line' ~ crlf }}"
  tasks:
    - name: The settings made on the controller
      ansible.builtin.copy:
        src: "{{ inventory_dir }}/settings/{{ inventory_hostname }}/ORVEK.DAT"
        dest: "{{ board_module_dir }}ORVEK.DAT"
        mode: "0644"
    - name: LORD's 3RDPARTY.DAT read
      ansible.builtin.slurp:
        src: "{{ board_lord_dir }}3RDPARTY.DAT"
      register: third_party
    - name: The entry put in where it is not there
      ansible.builtin.copy:
        content: "{{ (third_party.content | b64decode) ~ entry }}"
        dest: "{{ board_lord_dir }}3RDPARTY.DAT"
        mode: "0644"
      when: entry not in (third_party.content | b64decode)
      register: added
    - name: The announcement appended, its code-page-437 bytes through base64
      ansible.builtin.shell: printf '%s' '$announcement' | base64 -d >>'{{ board_lord_dir }}LOGNOW.TXT'
      when: added is changed
      changed_when: true
EOF

# Runs a playbook against FLEET; prints "SECONDS CHANGED" from the clock
# and the recap, or fails the benchmark with the play's output.
run() {
  fleet=$1 playbook=$2
  shift 2
  start=$(date +%s.%N)
  if ! ansible-playbook -i "$fleet/inventory.yml" "$playbook" "$@" >"$work/out.txt" 2>&1; then
    tail -30 "$work/out.txt" >&2
    echo "ansible_fleet: $playbook failed" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  changed=$(awk '/^board[0-9]+ *:/ {
    for (i = 3; i <= NF; i++) { split($i, kv, "="); if (kv[1] == "changed") n += kv[2] }
  } END { print n + 0 }' "$work/out.txt")
  echo "$start $end $changed" | awk '{ printf "%.2f %d\n", $2 - $1, $3 }'
}

expect_changed() {
  if [ "$1" != "$2" ]; then
    echo "ansible_fleet: $3 changed $1 boards' tasks, not $2" >&2
    exit 1
  fi
}

: >"$work/times"
r=1
while [ $r -le "$rounds" ]; do
  for way in module role builtin; do
    # Each way on a fleet at the same paths, kept aside afterwards, so
    # that their files can be compared byte for byte.
    fleet="$work/fleet"
    make_fleet "$fleet"
    case $way in
      module) playbook="$work/module.yml" per_board=1 ;;
      role) playbook=quorix.orvek.install per_board=1 ;;
      builtin)
        playbook="$work/builtin.yml" per_board=3
        make_settings "$fleet"
        ;;
    esac
    set -- $(run "$fleet" "$playbook" --check)
    check=$1
    [ "$way" = builtin ] || expect_changed "$2" "$boards" "$way --check"
    set -- $(run "$fleet" "$playbook")
    first=$1
    expect_changed "$2" $((boards * per_board)) "$way, first run"
    set -- $(run "$fleet" "$playbook")
    second=$1
    expect_changed "$2" 0 "$way, second run"
    echo "$way $check $first $second" >>"$work/times"
    mkdir -p "$work/round$r"
    mv "$fleet" "$work/round$r/$way"
  done
  # The three fleets hold the same bytes.
  for way in role builtin; do
    i=1
    while [ $i -le "$boards" ]; do
      b=$(printf 'board%02d' $i)
      for f in lord/3RDPARTY.DAT lord/LOGNOW.TXT doors/orvek/ORVEK.DAT; do
        if ! cmp -s "$work/round$r/module/$b/$f" "$work/round$r/$way/$b/$f"; then
          echo "ansible_fleet: $way's $b/$f differs from the module's" >&2
          exit 1
        fi
      done
      i=$((i + 1))
    done
  done
  r=$((r + 1))
done

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "ansible_fleet: $boards boards on this host, $ANSIBLE_FORKS forks, median of $rounds rounds," \
  "seconds; every fleet ends byte for byte the same"
printf '%-8s %6s %10s %10s %10s %10s\n' way tasks check first second total
for way in module role builtin; do
  grep "^$way " "$work/times" >"$work/way"
  check=$(cut -d' ' -f2 "$work/way" | median)
  first=$(cut -d' ' -f3 "$work/way" | median)
  second=$(cut -d' ' -f4 "$work/way" | median)
  case $way in builtin) tasks=4 ;; *) tasks=1 ;; esac
  printf '%-8s %6s %10s %10s %10s %10s\n' "$way" "$tasks" "$check" "$first" "$second" \
    "$(echo "$check $first $second" | awk '{ printf "%.2f", $1 + $2 + $3 }')"
done
