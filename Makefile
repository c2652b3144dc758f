# The front door: `make run` builds the installer and starts it in a demo
# sandbox; `make test` builds both presets and runs every test.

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

install: build
	cmake --install build/default

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
