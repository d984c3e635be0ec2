# Cross toolchain: 64-bit Windows through MinGW-w64 (mingw-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
