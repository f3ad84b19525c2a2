# Run by CPack once it has staged the package's files: the package depends on what
# dpkg-shlibdeps finds its binaries need, followed by what it cannot see. CPack's own
# dpkg-shlibdeps step is not used because with it CPack also gives the package maintainer
# scripts that run ldconfig for any shared object one folder below /usr/lib, as the window's
# private module is; loaded by its path, the module never needs the linker's cache.

set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE files LIST_DIRECTORIES false "${staged}/*")
set(binaries)
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND binaries "${file}")
    endif()
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "ShlibDepends: no binaries staged in ${staged}")
endif()

# dpkg-shlibdeps wants to run in a source tree: a debian/control, and DEBIAN beside the files.
file(MAKE_DIRECTORY "${staged}/debian" "${staged}/DEBIAN")
file(WRITE "${staged}/debian/control" "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-shlibdeps -O ${binaries}
                WORKING_DIRECTORY "${staged}"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
file(REMOVE_RECURSE "${staged}/debian" "${staged}/DEBIAN")
if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "ShlibDepends: dpkg-shlibdeps failed (${result}):\n${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
