# Convenience wrapper around CMake and CTest.
#   make            configure (once), build everything into build/ and stage
#                   an installation in build/stage/
#   make install    install under PREFIX (default /usr/local)
#   make test       build, then run every test
#   make sanitize   build and test with AddressSanitizer and UBSan in build-asan/
#   make tsan       build and test with ThreadSanitizer in build-tsan/
# CMAKE_OPTIONS are added to every configuration (for example
# CMAKE_OPTIONS=-DKELVO_WERROR=ON). build/ is configured once (remove it to
# configure it anew); the other build directories at every run.
BUILD ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
# The cores this process may use (nproc honours an affinity mask).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_OPTIONS ?=

PREFIX ?= /usr/local

.PHONY: all deps test sanitize tsan install clean

all: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(BUILD)/stage >/dev/null

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

deps:
	@tools/ensure-deps

# The release build, as a plain `cmake -DCMAKE_BUILD_TYPE=Release` makes it
# (CMakeLists.txt gives the flags: -O3, with debugging information).
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release $(CMAKE_OPTIONS)

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B build-asan -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON $(CMAKE_OPTIONS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The engine's tests, the two-thread codec test among them, under
# ThreadSanitizer (the engine is the code that runs on several threads).
tsan: deps
	cmake -S . -B build-tsan -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_TSAN=ON $(CMAKE_OPTIONS)
	cmake --build build-tsan -j $(JOBS) --target densed_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/densed/densed_tests

clean:
	rm -rf $(BUILD) build-asan build-tsan
