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

if(BLAPI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT BLAPI_SANITIZE)
    message(FATAL_ERROR "BLAPI_FUZZ needs clang and BLAPI_SANITIZE (the fuzz preset)")
  endif()
  # Coverage feedback for libFuzzer in everything compiled; the fuzzers themselves link
  # -fsanitize=fuzzer, which brings libFuzzer's main (tests/fuzz).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(BLAPI_MEMCHECK)
  if(BLAPI_SANITIZE)
    message(FATAL_ERROR "valgrind cannot run programs built with the sanitizers")
  endif()
  # Every test program runs under this (tests/CMakeLists.txt): any invalid read or write, use of
  # an undefined value, or block lost for good fails the test. Still reachable blocks (the C++
  # runtime's own pools, GoogleTest's registries) are not errors. The suppressions exempt only
  # GoogleTest's own printing of test parameters. memcheck's own failure status is 99, which no
  # program of the project gives (blctl's statuses are the table of tools/blctl/results.h, which
  # holds them to that), so that a blctl run that ends with 1 (doctor found a problem) is never
  # taken for a memory error.
  find_program(BLAPI_VALGRIND valgrind REQUIRED)
  set(BLAPI_MEMCHECK_COMMAND ${BLAPI_VALGRIND} --tool=memcheck --error-exitcode=99
      --leak-check=full --errors-for-leak-kinds=definite,indirect --quiet
      --suppressions=${PROJECT_SOURCE_DIR}/tests/memcheck.supp)
endif()

if(WIN32)
  # The MinGW-w64 tools (dlltool, objdump, ...) of the build's architecture carry this prefix.
  set(BLAPI_MINGW_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

  # Programs carry the GCC runtime inside, so Wine and a clean Windows need no libgcc, libstdc++
  # or winpthread DLL. BLAPI.dll is linked without any of it (src/CMakeLists.txt).
  set(BLAPI_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${BLAPI_STATIC_RUNTIME}>")

  # The one guard that keeps MinGW's own formatter (__mingw_vsnprintf, from libmingwex, which
  # needs the C runtime's start-up) out of BLAPI.dll: the library is built with this switch off,
  # and its only formatting calls live in src/text/c_formatting.cpp, where <stdio.h> is read first
  # and alone, before any C++ library header could turn the switch back on. So vsnprintf and
  # snprintf are MinGW's thin wrappers over msvcrt's _vsnprintf;
  # tests/library/windows/check_dll_formatter.cmake checks the DLL. The test programs link these
  # same objects, so they format as the DLL does.
  target_compile_definitions(blapi_library_options INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:__USE_MINGW_ANSI_STDIO=0>)

  # No unwind tables in the library: nothing unwinds through it (it has no exceptions), and
  # BLAPI.dll has no start-up code that would register them. And the library's code is optimised
  # for size, which every process that loads the DLL pays for; its speed is that of the messages
  # and waits it makes.
  target_compile_options(blapi_library_options INTERFACE
    "$<$<COMPILE_LANGUAGE:C,CXX>:-fno-asynchronous-unwind-tables;-Os>")
endif()

if(WIN32 AND NOT CMAKE_HOST_WIN32)
  # ctest runs every Windows program under Wine, in a prefix that belongs to this build tree and
  # has the build's architecture (BLAPI_WINE_ARCH). (The toolchain files make every Windows build
  # a cross build, also on Windows itself, where the programs run as they are: BLAPI_WINE_RUN,
  # which some tests put before a program, is empty there.)
  set(BLAPI_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(BLAPI_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${BLAPI_WINE_PREFIX} ${BLAPI_WINE_ARCH})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BLAPI_WINE_RUN})
endif()

# Finds the MinGW-w64 tool TOOL (dlltool, objdump, ...) of the build's architecture as VARIABLE:
# under the target's prefix, as Debian names it; on Windows itself also under its plain name, as
# MSYS2's environment of that architecture has it.
function(blapi_find_mingw_tool variable tool)
  set(names ${BLAPI_MINGW_TRIPLE}-${tool})
  if(CMAKE_HOST_WIN32)
    list(APPEND names ${tool})
  endif()
  find_program(${variable} NAMES ${names} REQUIRED)
endfunction()

# The oldest Windows each shipped file is made for, as the system headers name it: every target
# of a folder is compiled with _WIN32_WINNT and WINVER at its floor, so that a call of a newer
# system is not declared and does not compile unless the floor is raised here, on purpose (the
# README's table of supported versions says the same; blapi_windows_floors checks it).
# BLAPI.dll: Windows XP, whose calls are all it imports (src/). The tools (tools/: blctl, the
# case runner, the reference manager and their libraries): Windows Vista, for GetTickCount64,
# QueryFullProcessImageNameA and SHGetKnownFolderPath; what they need of later systems
# (SetDefaultDllDirectories, nested jobs) they look up or find out at run time.
set(BLAPI_LIBRARY_WINDOWS_FLOOR 0x0501)
set(BLAPI_TOOLS_WINDOWS_FLOOR 0x0600)

# Compiles every target of the calling folder, and of the folders it adds, for the Windows named
# (0x0600 for Vista); nothing on native builds, whose stand-in has no versions.
macro(blapi_windows_floor floor)
  if(WIN32)
    add_compile_definitions(_WIN32_WINNT=${floor} WINVER=${floor})
  endif()
endmacro()
