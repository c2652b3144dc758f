#!/bin/sh
# SPDX-License-Identifier: MIT
# The tree where a newcomer's clone lands, checked in two copies of it (the
# files git knows of, as they stand in the working tree):
#  - under a directory of mode 0700, as /root is, where root's `git clone`
#    puts it: `make check`, then the tests that run the installer as
#    another user (who cannot reach a binary there);
#  - when run as root, as an ordinary user (65534, nobody) in a copy of
#    that user's own, its home a fresh directory: `make check`. The user
#    compiles through the caller's compile cache, read only, seen in a
#    mount namespace of the step's own (the cache is under root's home,
#    which the user cannot reach); without one the compiles are made again.
# Both configure with the CONFIGURE OPTIONS given, those of make test's
# default preset, so that they find their compiles in the cache. Everything
# is made under one temporary directory, removed at the end.
# Usage: scripts/clone_test.sh [CONFIGURE OPTION ...]   (JOBS may be set)
set -eu
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# The locale make test's builds compile in (ccache keeps compiles apart by
# LC_ALL): the copies find those compiles.
export LC_ALL=C.UTF-8
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvek-clones.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
chmod 0711 "$tmp"

# DIR: the tree's files copied there.
copy_tree() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
    grep -zv '^build/' |
    tar --null --no-recursion -T - -cf - | tar -xf - -C "$1"
}

# Arguments for `sh -c` that configure as make test does, then run `make
# check` (and what follows it).
quoted() {
  for a; do printf "'%s' " "$(printf '%s' "$a" | sed "s/'/'\\\\''/g")"; done
}
configure="cmake --preset default $(quoted "$@") >build-configure.log 2>&1 || { cat build-configure.log; exit 1; }"

echo "== under a directory of mode 0700, as $(id -un)"
mkdir -m 0700 "$tmp/private"
copy_tree "$tmp/private/orvek-install"
(
  cd "$tmp/private/orvek-install"
  sh -c "$configure"
  make check JOBS="$jobs"
  # The tests that run the installer, or part of a test, as another user.
  cmake --build --preset default -j "$jobs" --target e2e_test neighbour_writers_test \
    adversary_test >build-others.log 2>&1 || { cat build-others.log; exit 1; }
  ctest --preset default -j "$jobs" --no-tests=error \
    -R '^(DirectoryProbe|CommandsEndToEnd|NeighbourWriters|DirectoryOfRoots)\.' \
    >ctest-others.log 2>&1 || { cat ctest-others.log; exit 1; }
  grep 'tests passed' ctest-others.log
)

if [ "$(id -u)" != 0 ]; then
  echo "== as an ordinary user: not checked (only root can become another user)"
  exit 0
fi
echo "== as an ordinary user (65534) in a copy of its own"
mkdir -m 0755 "$tmp/user"
copy_tree "$tmp/user/orvek-install"
mkdir "$tmp/user/home" "$tmp/user/cache"
chown -R 65534:65534 "$tmp/user/orvek-install" "$tmp/user/home"
cache=$(ccache -k cache_dir 2>/dev/null || true)
as_user="setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=$tmp/user/home"
build="cd $tmp/user/orvek-install && $configure && make check JOBS=$jobs"
if [ -n "$cache" ] && [ -d "$cache" ] &&
  unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private sh -c "mount --bind '$cache' '$tmp/user/cache' &&
    exec $as_user CCACHE_DIR=$tmp/user/cache CCACHE_READONLY=1 CCACHE_NOSTATS=1 \
      CCACHE_TEMPDIR=$tmp/user/home/ccache-tmp sh -c \"\$0\"" "$build"
else
  echo "(no mount namespace or compile cache to share: compiled afresh)"
  $as_user CCACHE_DISABLE=1 sh -c "$build"
fi
