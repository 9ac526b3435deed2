# Cross build for Linux on s390x (64-bit, big-endian) with Debian's cross toolchain
# (g++-s390x-linux-gnu); the tests run under qemu-user through
# tools/run-emulated. Used by make cross-s390x:
#   cmake -S . -B build-s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KELVO_TARGET_TRIPLE s390x-linux-gnu)
set(KELVO_TARGET_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
