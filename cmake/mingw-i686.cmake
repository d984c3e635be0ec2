# Cross toolchain: 32-bit Windows through MinGW-w64 (mingw-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
