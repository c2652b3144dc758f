# The front door: `make run` builds the installer and starts it in a demo
# sandbox; `make test` builds the plain, sanitizer and fuzzing presets and
# runs every test, the fuzz targets for a bounded time.

.PHONY: all build run test install bench fuzz format clean

all: build

build:
	@scripts/deps.sh build
	cmake --preset default
	cmake --build --preset default

run: build
	@scripts/demo.sh

test:
	@scripts/deps.sh test
	cmake --preset default
	cmake --build --preset default
	ctest --preset default
	@cat build/default/*-figures.txt 2>/dev/null || true
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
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

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
