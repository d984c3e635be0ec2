# Compiler settings shared by every target of the project (third-party code excluded).

# Warnings are errors in both builds.
add_library(blapi_warnings INTERFACE)
target_compile_options(blapi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wundef -Werror)

# The library itself: no exceptions and no run-time type information.
add_library(blapi_library_options INTERFACE)
target_link_libraries(blapi_library_options INTERFACE blapi_warnings)
target_compile_options(blapi_library_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)

if(BLAPI_SANITIZE)
  # The vptr check needs the type information of every polymorphic class it meets, and the
  # library's (TextBuffer) has none, being built without RTTI; it is left out everywhere.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Programs and the DLL carry the GCC runtime inside, so Wine and a clean Windows need no
  # libgcc, libstdc++ or winpthread DLL.
  set(BLAPI_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
  add_link_options(${BLAPI_STATIC_RUNTIME})
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
  # ctest runs every Windows program under Wine, in a prefix that belongs to this build tree.
  set(BLAPI_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${BLAPI_WINE_PREFIX})
endif()
