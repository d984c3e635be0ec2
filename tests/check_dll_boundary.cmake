# Checks BLAPI.dll's boundary as `objdump -p` reads it from the file: the module name, the ordinal
# base, one export slot per ordinal from 2 to 1110 with exactly the expected names at their
# ordinals and no other entry, and imports from system DLLs only. Fails on any drift.
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL=BLAPI.dll -P check_dll_boundary.cmake

cmake_minimum_required(VERSION 3.20)

set(expected_exports
  BlGetApiVersion=2
  BlGetSyncStatus=100
  BlCheckApiStatus=101
  BlDisplayCustomDlg=102
  BlDisplaySetupDlg=103
  BlDisplayLog=104
  BlResetComm=105
  BlSetCommStatus=106
  BlGetCommStatus=107
  BlRefreshConduitInfo=108
  BlDisplayFileLink=1110
)
set(expected_base 2)
set(expected_slots 1109)
# The DLLs every Windows has; compared without regard to case, as the loader does.
set(allowed_imports kernel32.dll user32.dll advapi32.dll msvcrt.dll)

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${status}")
endif()

# Module name and counts.
if(NOT dump MATCHES "\nName[ \t]+[0-9a-fA-F]+ ([^\n]+)\n")
  fail("no export table")
elseif(NOT CMAKE_MATCH_1 STREQUAL "BLAPI.dll")
  fail("module name ${CMAKE_MATCH_1}, expected BLAPI.dll")
endif()
if(NOT dump MATCHES "\nOrdinal Base[ \t]+([0-9]+)\n" OR NOT CMAKE_MATCH_1 EQUAL expected_base)
  fail("ordinal base '${CMAKE_MATCH_1}', expected ${expected_base}")
endif()
if(NOT dump MATCHES "Number in:\n[ \t]+Export Address Table[ \t]+([0-9a-fA-F]+)\n")
  fail("no export slot count")
else()
  math(EXPR slots "0x${CMAKE_MATCH_1}")
  if(NOT slots EQUAL expected_slots)
    fail("${slots} export slots, expected ${expected_slots}")
  endif()
endif()

# Filled slots: "[ index] +base[ordinal] rva Export RVA".
string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\] [0-9a-fA-F]+ Export RVA" slot_lines "${dump}")
set(filled_ordinals "")
foreach(line IN LISTS slot_lines)
  string(REGEX REPLACE "^\\+base\\[ *([0-9]+)\\].*" "\\1" ordinal "${line}")
  list(APPEND filled_ordinals ${ordinal})
endforeach()

# Names: "[index] name" in the table after "[Ordinal/Name Pointer] Table", index from the base.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" names_at)
set(named "")
if(names_at LESS 0)
  fail("no name table")
else()
  string(SUBSTRING "${dump}" ${names_at} -1 names_part)
  string(REGEX REPLACE "\n\n.*" "" names_part "${names_part}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z_0-9@]+" name_lines "${names_part}")
  foreach(line IN LISTS name_lines)
    string(REGEX REPLACE "^\t\\[ *([0-9]+)\\] (.*)$" "\\1;\\2" pair "${line}")
    list(GET pair 0 index)
    list(GET pair 1 name)
    math(EXPR ordinal "${index} + ${expected_base}")
    list(APPEND named "${name}=${ordinal}")
  endforeach()
endif()

set(expected_ordinals "")
foreach(entry IN LISTS expected_exports)
  string(REGEX REPLACE ".*=" "" ordinal "${entry}")
  list(APPEND expected_ordinals ${ordinal})
endforeach()

# Reports each element of `expected` missing from `actual` and each one `actual` has beyond it.
macro(compare_sets actual expected missing_text extra_text)
  foreach(element IN LISTS ${expected})
    if(NOT element IN_LIST ${actual})
      fail("${missing_text} ${element}")
    endif()
  endforeach()
  foreach(element IN LISTS ${actual})
    if(NOT element IN_LIST ${expected})
      fail("${extra_text} ${element}")
    endif()
  endforeach()
endmacro()

compare_sets(named expected_exports "missing export" "unexpected export name")
compare_sets(filled_ordinals expected_ordinals "no address at ordinal" "unexpected export at ordinal")

# Imports.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
if(NOT import_lines)
  fail("no imports found")
endif()
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" import "${line}")
  list(APPEND imports ${import})
  string(TOLOWER "${import}" import_lower)
  if(NOT import_lower IN_LIST allowed_imports)
    fail("imports ${import}, which is not a system DLL")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "BLAPI.dll boundary differs:\n${failures}")
endif()
list(LENGTH named name_count)
message(STATUS "BLAPI.dll: base ${expected_base}, ${slots} slots, ${name_count} names, imports ${imports}")
