# The front door: `make run` builds the installer and starts it in a demo
# sandbox; `make test` builds the plain, sanitizer and fuzzing presets and
# runs every test, the fuzz targets for a bounded time.

.PHONY: all build run test install deb bench fuzz format clean

all: build

build:
	@scripts/deps.sh build
	cmake --preset default
	cmake --build --preset default --target orvek-install

run: build
	@scripts/demo.sh

test:
	@scripts/deps.sh test
	cmake --preset default
	cmake --build --preset default
	ctest --preset default --no-tests=error
	@cat build/default/*-figures.txt 2>/dev/null || true
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan --no-tests=error
	@cat build/asan/*-figures.txt 2>/dev/null || true
	cmake --preset fuzz -DORVEK_FUZZ_SECONDS=$(FUZZ_TEST_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz
	@cat build/fuzz/*-figures.txt 2>/dev/null || true

install: build
	cmake --install build/default

# Seconds each fuzz target runs: briefly in `make test`, longer in `make fuzz`.
FUZZ_TEST_SECONDS ?= 20
FUZZ_SECONDS ?= 300
fuzz:
	@scripts/deps.sh test
	cmake --preset fuzz -DORVEK_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz
	@cat build/fuzz/*-figures.txt 2>/dev/null || true

# A Debian package of the binary and its manual page, in build/default.
deb: build
	cd build/default && cpack -G DEB

# The benchmarks, in a build of their own; they print each figure beside its
# goal and never fail.
bench:
	@scripts/deps.sh bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORVEK_BUILD_BENCH=ON -DORVEK_BUILD_TESTS=OFF
	cmake --build build/bench
	build/bench/bench/orvek_terminal_bench
	build/bench/bench/orvek_scramble_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
