# Cross build for Linux on arm64 (aarch64) with Debian's cross toolchain
# (g++-aarch64-linux-gnu); the tests run under qemu-user through
# tools/run-emulated. Used by make cross-aarch64:
#   cmake -S . -B build-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVO_TARGET_TRIPLE aarch64-linux-gnu)
set(KELVO_TARGET_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
