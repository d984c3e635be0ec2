# The oldest Windows of each shipped file holds in its build: every folder that builds one compiles
# with _WIN32_WINNT and WINVER at that Windows (the README's table of supported versions), and with
# those definitions a call of that Windows compiles while one of the next does not. FLOORS names
# a file of lines "FOLDER|DEFINITION|...", the compile definitions of each folder as configured.
#
#   cmake -DCOMPILER=i686-w64-mingw32-gcc-posix -DFLOORS=windows_floors.txt -DSCRATCH=dir
#         -P tests/dist/check_windows_floors.cmake

cmake_minimum_required(VERSION 3.20)

# The floor each folder must have: the library's (Windows XP) and the tools' (Vista).
set(expected_src 0x0501)
set(expected_tools 0x0600)
# For each floor, a call of that Windows and one of the next (GetTickCount64: Vista;
# QueryUnbiasedInterruptTime: Windows 7).
set(own_0x0501 "GetTickCount();")
set(newer_0x0501 "GetTickCount64();")
set(own_0x0600 "GetTickCount64();")
set(newer_0x0600 "ULONGLONG t; QueryUnbiasedInterruptTime(&t);")

file(MAKE_DIRECTORY ${SCRATCH})
# 0 when CALL compiles with DEFINITIONS, else the compiler's status; its messages in OUTPUT.
function(compile_call definitions call result output)
  file(WRITE ${SCRATCH}/probe.c "#include <windows.h>\nint main(void) {\n  ${call}\n  return 0;\n}\n")
  set(flags "")
  foreach(definition IN LISTS definitions)
    list(APPEND flags -D${definition})
  endforeach()
  execute_process(COMMAND ${COMPILER} ${flags} -Werror=implicit-function-declaration
                          -fsyntax-only ${SCRATCH}/probe.c
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS ${FLOORS} lines)
set(failures "")
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" fields "${line}")
  list(POP_FRONT fields folder)
  if(folder STREQUAL "src")
    set(expected ${expected_src})
  else()
    set(expected ${expected_tools})
  endif()
  if(NOT "_WIN32_WINNT=${expected}" IN_LIST fields OR NOT "WINVER=${expected}" IN_LIST fields)
    list(APPEND failures "${folder} compiles with [${fields}], not _WIN32_WINNT and WINVER ${expected}")
    continue()
  endif()
  compile_call("${fields}" "${own_${expected}}" status output)
  if(NOT status EQUAL 0)
    list(APPEND failures "${folder}: ${own_${expected}} does not compile:\n${output}")
  endif()
  compile_call("${fields}" "${newer_${expected}}" status output)
  if(status EQUAL 0)
    list(APPEND failures "${folder}: ${newer_${expected}}, of a later Windows, compiles")
  endif()
  message(STATUS "${folder}: Windows ${expected}")
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
