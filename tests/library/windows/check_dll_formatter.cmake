# Checks that BLAPI.dll formats with msvcrt's formatter, as the library is built to
# (src/text/c_formatting.cpp): it imports _vsnprintf from msvcrt.dll, and MinGW's own
# __mingw_vsnprintf is not linked in.
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DNM=i686-w64-mingw32-nm -DDLL=BLAPI.dll
#         -P check_dll_formatter.cmake

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${status}")
endif()
string(TOLOWER "${dump}" dump_lower)
string(FIND "${dump_lower}" "dll name: msvcrt.dll" msvcrt_at)
if(msvcrt_at LESS 0)
  message(FATAL_ERROR "BLAPI.dll imports nothing from msvcrt.dll")
endif()
string(SUBSTRING "${dump}" ${msvcrt_at} -1 msvcrt_imports)
string(REGEX REPLACE "\n[ \t]*\n.*" "" msvcrt_imports "${msvcrt_imports}")
if(NOT msvcrt_imports MATCHES "[ \t]_vsnprintf\n")
  message(FATAL_ERROR "BLAPI.dll does not import _vsnprintf from msvcrt.dll:\n${msvcrt_imports}")
endif()

# Symbols are there unless the DLL is stripped; a stripped one has nothing to find either way.
execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE symbols ERROR_QUIET)
if(symbols MATCHES "__mingw_vsnprintf")
  message(FATAL_ERROR "BLAPI.dll carries MinGW's own __mingw_vsnprintf")
endif()
message(STATUS "BLAPI.dll formats through msvcrt.dll's _vsnprintf")
