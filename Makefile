# Convenience wrapper around CMake and CTest.
#   make              configure (once), build everything into build/ and stage
#                     an installation in build/stage/
#   make install      install under PREFIX (default /usr/local)
#   make test         build, then run every test
#   make check-installed
#                     build, then build and run the examples against an
#                     installation of the build in a temporary prefix
#   make deb          build, then make the Debian package $(BUILD)/deb/kelvo_*.deb
#   make check-deb    the same, then unpack it into a fresh root and run kelvo
#                     from there (tools/check-deb)
#   make sanitize     build and test with AddressSanitizer and UBSan in build-asan/
#   make tsan         build and test the engine and the work on several threads
#                     with ThreadSanitizer in build-tsan/
#   make clang        build and test with clang in build-clang/
#   make cross-aarch64, make cross-s390x
#                     cross-build for arm64 or s390x (big-endian) into
#                     build-aarch64/ or build-s390x/ and run the tests under
#                     qemu-user
# CMAKE_OPTIONS are added to every configuration (for example
# CMAKE_OPTIONS=-DKELVO_WERROR=ON); CTEST_OPTIONS to every test run (for
# example CTEST_OPTIONS="-R Densed"). build/ is configured once (remove it to
# configure it anew); the other build directories at every run.
BUILD ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
# The cores this process may use (nproc honours an affinity mask).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_OPTIONS ?=
CTEST_OPTIONS ?=
CROSS_TARGETS := aarch64 s390x

PREFIX ?= /usr/local

CONFIGURE = cmake -S . -G "$(GENERATOR)" $(CMAKE_OPTIONS)
CTEST = ctest --output-on-failure -j $(JOBS) $(CTEST_OPTIONS) --test-dir

.PHONY: all deps test check-installed deb check-deb sanitize tsan clang install clean $(addprefix cross-,$(CROSS_TARGETS))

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
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

test: all
	$(CTEST) $(BUILD)

check-installed: all
	tools/check-installed $(BUILD)

deb: all
	rm -rf $(BUILD)/deb
	cd $(BUILD) && cpack -G DEB -B deb

check-deb: deb
	tools/check-deb $(BUILD)

sanitize: deps
	$(CONFIGURE) -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	$(CTEST) build-asan

# Under ThreadSanitizer: the engine's tests, the two-thread codec test among
# them, and the programs' work on several threads: adding, testing and
# extracting on 2 to 16 threads (the stored archives, the trees of many
# files, large files coded block by block, one after another, entries that reach into the
# entry before), with breaks and a full disk (on 4 threads), and the
# library's reading and coding ahead. The runs on one thread, which start no worker, are
# left out.
TSAN_RUN = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
tsan: deps
	$(CONFIGURE) -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target densed_tests parallel_test hardening_test golden_test \
	  api_read_ahead_test
	$(TSAN_RUN) build-tsan/tests/densed/densed_tests
	$(TSAN_RUN) build-tsan/tests/parallel/parallel_test \
	  --gtest_filter='CrossEntry*:*ManySmallFiles:*LargeFiles:*LargeFilesInARow'
	$(TSAN_RUN) build-tsan/tests/golden/golden_test --gtest_filter='*Threads'
	$(TSAN_RUN) build-tsan/tests/hardening/hardening_test \
	  --gtest_filter='*BreakTest*Tree*4Threads:*OnSeveralThreads*:*InsideALargeEntry*'
	$(TSAN_RUN) build-tsan/tests/api/api_read_ahead_test

clang:
	@tools/ensure-deps --clang
	CC=clang CXX=clang++ $(CONFIGURE) -B build-clang -DCMAKE_BUILD_TYPE=Release
	cmake --build build-clang -j $(JOBS)
	$(CTEST) build-clang

# The toolchain files name Debian's cross compilers; the tests run through
# tools/run-emulated.
$(addprefix cross-,$(CROSS_TARGETS)): cross-%:
	@tools/ensure-deps --cross
	$(CONFIGURE) -B build-$* -DCMAKE_BUILD_TYPE=Release \
	  --toolchain cmake/toolchains/$*-linux-gnu.cmake
	cmake --build build-$* -j $(JOBS)
	$(CTEST) build-$*

clean:
	rm -rf $(BUILD) build-asan build-tsan build-clang $(addprefix build-,$(CROSS_TARGETS))
