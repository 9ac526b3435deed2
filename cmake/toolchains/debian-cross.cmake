# The common part of the cross builds with Debian's cross toolchains: the
# compilers <triple>-gcc and <triple>-g++, the target's libraries in
# /usr/<triple>, and the built programs and tests run under qemu-user.
# KELVO_TARGET_TRIPLE, KELVO_TARGET_LOADER (the name of the target's dynamic
# loader) and CMAKE_SYSTEM_PROCESSOR are set by the including toolchain file.
set(CMAKE_C_COMPILER ${KELVO_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVO_TARGET_TRIPLE}-g++)

# Libraries and packages from the target's tree only; programs (sh, gzip)
# from the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs name the loader and the C library where Debian's cross
# packages keep them, so that qemu runs them as they are: its -L prefix would
# also turn every absolute path a program opens ("/", "/tmp/...") into one
# below the target's tree, which the archiver's name lookup would then not
# find. Programs built so run on this kind of host only, as the tests do.
# The search path is an old-style RPATH (--disable-new-dtags): unlike a
# RUNPATH it also serves the libraries' own dependencies (libstdc++ needs
# libm).
set(KELVO_TARGET_LIBRARIES /usr/${KELVO_TARGET_TRIPLE}/lib)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--dynamic-linker=${KELVO_TARGET_LIBRARIES}/${KELVO_TARGET_LOADER} \
-Wl,-rpath,${KELVO_TARGET_LIBRARIES} -Wl,--disable-new-dtags")

# CTest and the discovery of the gtest cases start the target's programs
# through the emulator, which also lets those programs start one another.
get_filename_component(KELVO_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVO_SOURCE_ROOT}/tools/run-emulated;${CMAKE_SYSTEM_PROCESSOR})
