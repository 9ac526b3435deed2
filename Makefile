# Convenience wrapper around CMake and CTest.
#   make            configure (once), build everything into build/ and stage
#                   an installation in build/stage/
#   make install    install under PREFIX (default /usr/local)
#   make test       build, then run every test
#   make sanitize   build and test with AddressSanitizer and UBSan in build-asan/
BUILD ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX ?= /usr/local

.PHONY: all deps test sanitize install clean

all: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(BUILD)/stage >/dev/null

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

deps:
	@tools/ensure-deps

# Optimized as the release programs are (the engine's loops gain much from
# -O3), with debugging information.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O3 -g -DNDEBUG"

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B build-asan -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-asan
