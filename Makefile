# The two commands for a fresh machine: `make demo` and `make check`.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build build-asan check check-fast demo fuzz bench clean

all: build

deps:
	@scripts/install-deps

build:
	@cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

build-asan:
	@cmake -S . -B build-asan -DKESTRELON_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)

# Every test, in the plain build and in the sanitizer build.
check: deps build build-asan
	@ctest --test-dir build --output-on-failure -j $(JOBS)
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The plain build only, for quick rounds while working.
check-fast: build
	@ctest --test-dir build --output-on-failure -j $(JOBS)

demo: deps build
	@scripts/demo

fuzz: deps
	@scripts/fuzz

bench: deps build
	@bench/request-cost
	@bench/request-memory
	@bench/html-import
	@bench/fetch
	@bench/rows-to-facts

clean:
	rm -rf build build-asan build-fuzz
