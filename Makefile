# Thin wrapper around CMake: `make run` and `make test` are all a newcomer needs.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps build build-asan run package test test-plain test-asan fuzz fuzz-deps clean

all: build

deps:
	@scripts/install-deps.sh

# Line tables (-g1) are enough for backtraces and sanitizer reports and build
# in about half the time of full debug information.
PLAIN_FLAGS := -O2 -g1 -DNDEBUG
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(PLAIN_FLAGS)" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(PLAIN_FLAGS)"

# The sanitizer build uses the data the plain build generated; at -O1 it
# builds faster still and runs the tests as fast.
ASAN_FLAGS := -O1 -g1 -DNDEBUG
$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAURIVA_SANITIZE=ON \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(ASAN_FLAGS)" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(ASAN_FLAGS)" \
	  -DAURIVA_PREBUILT_DATA=$(abspath $(BUILD))/share/auriva

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps build $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	scripts/run-example.sh $(BUILD)

# The Debian package, navira_VERSION_ARCH.deb in the build folder; it is made
# in every test run too (about a second), and the tests unpack and run it.
package: build
	cmake --build $(BUILD) --target package

test-plain: build package
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(abspath tests/support/lsan.supp):print_suppressions=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan

# libFuzzer builds of the fuzz targets (clang), all run for FUZZ_SECONDS each,
# FUZZ_JOBS at a time; findings go to $(FUZZ_BUILD)/fuzz/findings/.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= $(JOBS)
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAURIVA_FUZZ=ON \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(ASAN_FLAGS)" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(ASAN_FLAGS)" \
	  -DAURIVA_TEST_DIRS=fuzz -DAURIVA_PREBUILT_DATA=$(abspath $(BUILD))/share/auriva

fuzz-deps:
	@scripts/install-deps.sh scripts/fuzz-packages.txt

fuzz: build fuzz-deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
