# The two commands for a fresh machine: `make demo` and `make check`.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Where `make install` puts the programs (PREFIX/lib/cgi-bin) and the examples.
PREFIX ?= /usr/local

.PHONY: all deps build build-asan check check-fast demo fuzz bench install clean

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

# Every benchmark of bench/, one table (bench/README.md).
bench: deps build
	@bench/run build

# The plain build's programs and modules, built (the tests are not) and
# installed under PREFIX.
INSTALLED_TARGETS = kestrelon kestrelon3 mapi32 kestrelon_sqlite
install:
	@cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS) --target $(INSTALLED_TARGETS)
	@cmake --install build --prefix "$(PREFIX)"

clean:
	rm -rf build build-asan build-fuzz
