# The files an installed BLAPI tree holds, relative to its root and sorted: what cmake --install
# lays out for one architecture. The consumer tests and the archive test check against it.
set(blapi_installed_files
  bin/BLAPI.dll
  include/blapi.h
  include/blapi.nsh
  lib/BLAPI.lib
  lib/blapi.def
  lib/cmake/blapi/blapiConfig.cmake
  lib/cmake/blapi/blapiConfigVersion.cmake
  lib/cmake/blapi/blapiTargets-release.cmake
  lib/cmake/blapi/blapiTargets.cmake
  lib/libblapi.dll.a
  lib/pkgconfig/blapi.pc
)
