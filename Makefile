# SPDX-License-Identifier: MIT
# The front door: `make run` builds the installer and starts it in a fresh
# demo sandbox; `make check` runs the unit tests while editing; `make test`
# runs everything CI runs and ends with one summary.

.PHONY: all build run check test install uninstall deb bench fuzz format screens \
	clean

JOBS ?= $(shell nproc)

all: build

# The installer with what `make install` puts beside it: its manual page
# and changelog.
build:
	@scripts/deps.sh build
	cmake --preset default
	cmake --build --preset default --target orvek-install manpage

run: build
	@scripts/demo.sh

# The in-process tests alone, built and run with a short summary: the
# loop to run while editing.
check:
	@scripts/deps.sh check
	@JOBS=$(JOBS) scripts/check.sh

# Seconds each fuzz target runs: briefly in `make test`, longer in `make fuzz`.
FUZZ_TEST_SECONDS ?= 20
FUZZ_SECONDS ?= 300

test:
	@scripts/deps.sh test
	@JOBS=$(JOBS) FUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS) scripts/test_all.sh

fuzz:
	@scripts/deps.sh test
	cmake --preset fuzz -DORVEK_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz -j $(JOBS) --output-junit $(CURDIR)/build/fuzz/results.xml --test-output-size-passed 65536
	@tests/sum_figures.py build/fuzz/results.xml

# Installs the stripped binary, its manual page and its completion under
# PREFIX (/usr/local by default, which needs root), below DESTDIR if set,
# and records what it put where:
#   make install PREFIX=/usr DESTDIR=/tmp/stage
# What is built is installed as it is: `sudo make install` after a user's
# `make` builds nothing as root; it builds first only when nothing is built.
PREFIX ?=
install:
	@[ -x build/default/orvek-install ] && [ -f build/default/orvek-install.1.gz ] || $(MAKE) build
	@DESTDIR="$(DESTDIR)" scripts/install.sh build/default $(PREFIX)

# Removes what the last `make install` put in place, and nothing else; a
# DESTDIR given must be the one it used.
uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall.sh build/default

# The Debian packages, built by dpkg-buildpackage -us -uc -b from a clean
# copy of the tree: build/deb/orvek-install_VERSION_ARCH.deb, its -dbgsym,
# .buildinfo and .changes.
deb:
	@scripts/deps.sh deb
	@JOBS=$(JOBS) scripts/deb.sh

# The benchmarks, in a build of their own; they print each figure beside its
# goal and never fail.
bench:
	@scripts/deps.sh bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORVEK_BUILD_BENCH=ON -DORVEK_BUILD_TESTS=OFF
	cmake --build build/bench
	build/bench/bench/orvek_terminal_bench
	build/bench/bench/orvek_files_bench build/bench/orvek-install build/bench/files-data
	bench/file_calls_bench.sh build/bench/orvek-install

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Draws the pictures of the screens under docs/screens from the real binary.
screens:
	@scripts/deps.sh test
	cmake --preset default
	cmake --build --preset default --target screen_pictures
	build/default/tools/screens/screen_pictures docs/screens

clean:
	rm -rf build
