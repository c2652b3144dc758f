# SPDX-License-Identifier: MIT
# Sourced by scripts/check.sh and scripts/test_all.sh, from the top of the
# tree: one of them at a time in a tree, so that neither relinks a program
# the other is running. A second waits for the first.
# hold_tree_lock SCRIPT [ARG ...]: runs SCRIPT again holding the lock
# (build/.test-lock), unless this process already runs under it. The lock
# is held by flock alone, not passed down to the programs the tests start.
hold_tree_lock() {
  [ "${ORVEK_TEST_TREE_LOCKED:-}" = 1 ] && return 0
  mkdir -p build
  flock -n build/.test-lock true ||
    echo "Another make check or make test is running in this tree: waiting for it"
  ORVEK_TEST_TREE_LOCKED=1 exec flock -o build/.test-lock "$@"
}
