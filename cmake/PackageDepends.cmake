# Read by cpack before it makes a package: the Debian package's Depends from
# dpkg-shlibdeps when it is on the path, else the versions Packaging.cmake
# names (CPACK_KELVO_FALLBACK_DEPENDS). -D CPACK_KELVO_SHLIBDEPS=OFF on
# cpack's command line takes those even with dpkg-shlibdeps present.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(NOT DEFINED CPACK_KELVO_SHLIBDEPS)
    find_program(dpkg_shlibdeps dpkg-shlibdeps)
    if(dpkg_shlibdeps)
      set(CPACK_KELVO_SHLIBDEPS ON)
    else()
      set(CPACK_KELVO_SHLIBDEPS OFF)
    endif()
  endif()
  if(CPACK_KELVO_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_KELVO_FALLBACK_DEPENDS}")
  endif()
endif()
