# What `cmake --install` lays out for one architecture, relative to the install prefix:
#   bin/BLAPI.dll                     the library
#   lib/libblapi.dll.a                import library for MinGW (gcc, ld)
#   lib/BLAPI.lib                     import library for MSVC-style linkers (link.exe, lld-link)
#   lib/blapi.def                     the export definition the import libraries are made from
#   lib/pkgconfig/blapi.pc            for pkg-config
#   lib/cmake/blapi/                  CMake package: find_package(blapi CONFIG), blapi::blapi
#   include/blapi.h                   the header, the same for every architecture
#   include/blapi.nsh                 the manager's steps for NSIS installers, likewise
# Nothing in the installed files names the prefix: the package config and blapi.pc find the tree
# from where they lie, so the tree can be moved or unpacked anywhere.
#
# The component "testing" (left out of a plain install) holds the reference manager, which only
# the distribution archive takes (cmake/make-dist.cmake).
include(CMakePackageConfigHelpers)

install(TARGETS BLAPI EXPORT blapiTargets
  RUNTIME DESTINATION bin
  ARCHIVE DESTINATION lib  # the import library, libblapi.dll.a
)
install(FILES
  ${BLAPI_MSVC_IMPORT_LIBRARY}
  ${BLAPI_DEF}
  DESTINATION lib
)
install(FILES ${PROJECT_SOURCE_DIR}/include/blapi.h ${PROJECT_SOURCE_DIR}/include/blapi.nsh
  DESTINATION include)

install(EXPORT blapiTargets
  NAMESPACE blapi::
  DESTINATION lib/cmake/blapi
  FILE blapiTargets.cmake
)
set(BLAPI_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
file(WRITE ${BLAPI_PACKAGE_DIR}/blapiConfig.cmake [=[
# The BLAPI client library of the Brimlet Manager: the imported target blapi::blapi, whose
# interface is the header blapi.h and whose link is BLAPI.dll's import library. The version file
# beside this one accepts only a build of the same pointer size (32-bit or 64-bit).
include("${CMAKE_CURRENT_LIST_DIR}/blapiTargets.cmake")
]=])
write_basic_package_version_file(${BLAPI_PACKAGE_DIR}/blapiConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion
)
install(FILES
  ${BLAPI_PACKAGE_DIR}/blapiConfig.cmake
  ${BLAPI_PACKAGE_DIR}/blapiConfigVersion.cmake
  DESTINATION lib/cmake/blapi
)

# pkg-config: ${pcfiledir} is where pkg-config found the file, so the prefix moves with the tree.
file(WRITE ${BLAPI_PACKAGE_DIR}/blapi.pc
"prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: blapi
Description: Client library of the Brimlet Manager (BLAPI.dll, ${CMAKE_SYSTEM_PROCESSOR})
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}
Libs: -L\${libdir} -lblapi
")
install(FILES ${BLAPI_PACKAGE_DIR}/blapi.pc DESTINATION lib/pkgconfig)
