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
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

install: build
	cmake --install build/default

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
