# The Debian package (cpack -G DEB, which `make deb` runs): one package,
# kelvo, with what `cmake --install` puts in place under /usr: the four
# programs, their manual pages and shell completion, the shared and static
# libraries, the headers, the CMake package and kelvo.pc. Its files are
# stripped of debugging information.
#
# The libraries it needs come from dpkg-shlibdeps when cpack finds it
# (dpkg-dev); without it (or with cpack -D CPACK_KELVO_SHLIBDEPS=OFF) the
# package names the versions of libc6, libgcc-s1 and libstdc++6 that a
# build with g++ 12 on Debian 12 needs, from the newest symbol versions its
# programs and library take from each: GLIBC_2.36 (kelvo), GCC_3.0 and
# GLIBCXX_3.4.30 (libstdc++ of g++ 12: the library's worker threads wait on
# a condition variable). tools/check-deb checks that these are no lower
# than what dpkg-shlibdeps finds.
set(KELVO_PACKAGE_MAINTAINER
    "Kelvo maintainers <maintainers@users.noreply.c-seed-aa0e7c95.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VENDOR "Kelvo team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archiver for MS-DOS archives, with its self-extractor and library")
set(CPACK_PACKAGE_DESCRIPTION
    "kelvo writes and reads the archives of the kelvo file archiver for the DOS\n\
command line (extension .KLV), plain, in volumes, scrambled under a password\n\
or self-extracting. The package holds the archiver in its English and Russian\n\
editions (kelvo, kelvo-ru), the self-extractor stubs (kelvosfx, kelvosfx-ru),\n\
their manual pages and bash completion, and libkelvo, the archive engine as a\n\
C and C++ library for other programs, with its headers, CMake package and\n\
pkg-config file.")
set(CPACK_PACKAGE_CONTACT "${KELVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME kelvo)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared library's own entry in the package's shlibs, and the ldconfig
# trigger that goes with it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_KELVO_FALLBACK_DEPENDS "libc6 (>= 2.36), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
# Chooses between the two when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake)

include(CPack)
