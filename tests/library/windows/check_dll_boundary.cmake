# Checks a BLAPI.dll, 32-bit or 64-bit, as `objdump` reads it from the file and fails on any drift:
# - its architecture, and its boundary: the module name, the ordinal base, one export slot per
#   ordinal from 2 to 1110 with exactly the expected names at their ordinals and no other entry;
# - that it carries nothing it does not use: every imported function is in the allow-list below,
#   it has no TLS directory, no constructor list entry and no CRT initializer section, it is
#   stripped, and it is at most its architecture's size cap.
# SYMBOLS is the symbol file kept beside the stripped DLL (objcopy --only-keep-debug), where the
# constructor list's bounds are found. MACHINE is i686 or x86_64.
#
#   cmake -DMACHINE=i686 -DOBJDUMP=i686-w64-mingw32-objdump -DNM=i686-w64-mingw32-nm
#         -DDLL=BLAPI.dll -DSYMBOLS=BLAPI.dll.debug -P check_dll_boundary.cmake
#
# The table of names and ordinals is written out here by hand, apart from the list the .def files
# are generated from (src/api/BLAPI.exports), so that a slip in either shows up as a difference.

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
  BlSetAppStatus=109
  BlRefreshConduitInfo=108
  BlDisplayFileLink=1110
)
set(expected_base 2)
set(expected_slots 1109)

# Every function BLAPI.dll may import, by DLL (the DLL names in lower case: the loader ignores
# case). A new import is a decision: add it here beside what needs it. Functions of the C++ or
# GCC runtime, or of any other DLL, do not belong here.
set(allowed_kernel32.dll
  Sleep                                  # waits for the manager's window
  CreateProcessA CloseHandle             # starting the manager
  GetLastError                           # CreateProcessA's reason, taken where it fails
  SetLastError                           # each export's failure reason, set just before it
                                         # returns (the library keeps no state or TLS for it)
  GlobalAlloc GlobalReAlloc GlobalLock GlobalUnlock GlobalFree lstrlenA  # text buffer
)
set(allowed_user32.dll
  FindWindowA SendMessageA               # the manager's window
  CharNextA LoadStringA wsprintfA        # text buffer
)
set(allowed_advapi32.dll
  RegOpenKeyExA RegQueryValueExA RegCreateKeyExA RegSetValueExA RegDeleteKeyA RegCloseKey
)
set(allowed_msvcrt.dll
  malloc free                            # the ManagerLink's storage
  strlen memcpy memmove memset strncpy strspn strcspn strstr strchr strrchr strpbrk sprintf
  _vsnprintf
  wcslen                                 # the format estimate measures %ls texts
  strcpy                                 # what GCC makes of sprintf(d, "%s", s)
)

# Per architecture: the object file format, the width of a constructor list entry, the size cap,
# and what differs in the imports. The two DLLs import the same functions but for MinGW's
# vsnprintf and snprintf wrappers: the 32-bit ones look msvcrt's _vscprintf up at run time (an
# old msvcrt.dll has none) and bring their own errno and realloc calls, the 64-bit ones import
# _vscprintf directly. The 64-bit code is a few per cent larger, well inside the same cap.
if(MACHINE STREQUAL "i686")
  set(file_format pei-i386)
  set(pointer_size 4)
  set(size_limit 32768)
  list(APPEND allowed_kernel32.dll GetModuleHandleW GetProcAddress)
  list(APPEND allowed_msvcrt.dll realloc _errno)
elseif(MACHINE STREQUAL "x86_64")
  set(file_format pei-x86-64)
  set(pointer_size 8)
  set(size_limit 32768)
  list(APPEND allowed_msvcrt.dll _vscprintf)
else()
  message(FATAL_ERROR "MACHINE is i686 or x86_64, not '${MACHINE}'")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# Private headers (data directories, exports, imports), section headers and the symbol table.
execute_process(COMMAND ${OBJDUMP} -p -h -t ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p -h -t ${DLL} failed: ${status}")
endif()

if(NOT dump MATCHES "file format ${file_format}\n")
  fail("is not a ${file_format} file")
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

# Imports: per DLL, "DLL Name: X" and then one "\t<vma>\t <hint>  <name>" line per function.
string(REGEX MATCHALL "\tDLL Name: [^\n]+\n\tvma:[^\n]*\n(\t[0-9a-fA-F]+\t[^\n]*\n)*" import_blocks
       "${dump}")
if(NOT import_blocks)
  fail("no imports found")
endif()
set(imports "")
foreach(block IN LISTS import_blocks)
  string(REGEX REPLACE "^\tDLL Name: ([^\n]+)\n.*" "\\1" dll "${block}")
  string(TOLOWER "${dll}" dll_lower)
  if(NOT DEFINED allowed_${dll_lower})
    fail("imports from ${dll}, which is not in the allow-list")
  endif()
  string(REGEX MATCHALL "\n\t[0-9a-fA-F]+\t *[0-9]+ +[^\n]+" function_lines "${block}")
  foreach(line IN LISTS function_lines)
    string(REGEX REPLACE "^\n\t[0-9a-fA-F]+\t *[0-9]+ +" "" function "${line}")
    list(APPEND imports "${dll}!${function}")
    if(DEFINED allowed_${dll_lower} AND NOT function IN_LIST allowed_${dll_lower})
      fail("imports ${dll}!${function}, which is not in the allow-list")
    endif()
  endforeach()
endforeach()

# Thread-local storage: the loader would have to set it up for every thread.
if(NOT dump MATCHES "\nEntry 9 ([0-9a-fA-F]+) ([0-9a-fA-F]+) Thread Storage Directory")
  fail("no TLS directory entry in the data directories")
else()
  math(EXPR tls_address "0x${CMAKE_MATCH_1}")
  math(EXPR tls_size "0x${CMAKE_MATCH_2}")
  if(NOT tls_address EQUAL 0 OR NOT tls_size EQUAL 0)
    fail("has a TLS directory (${tls_size} bytes)")
  endif()
endif()

# Static constructors (and, through them, destructors registered with atexit): nothing in the DLL
# would run them. The linker writes the list as -1, the entries, 0, one pointer each, just before
# the destructor list, so an empty one is two pointers long. MSVC-style initializers and TLS callbacks would go to a
# .CRT section instead.
execute_process(COMMAND ${NM} ${SYMBOLS} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${SYMBOLS} failed: ${status}")
endif()
if(NOT symbols MATCHES "(^|\n)([0-9a-fA-F]+) [A-Za-z] ___CTOR_LIST__\n")
  fail("no ___CTOR_LIST__ in ${SYMBOLS}")
else()
  set(ctor_list "0x${CMAKE_MATCH_2}")
  if(NOT symbols MATCHES "(^|\n)([0-9a-fA-F]+) [A-Za-z] ___DTOR_LIST__\n")
    fail("no ___DTOR_LIST__ in ${SYMBOLS}")
  else()
    math(EXPR constructors
         "(0x${CMAKE_MATCH_2} - ${ctor_list} - 2 * ${pointer_size}) / ${pointer_size}")
    if(NOT constructors EQUAL 0)
      fail("${constructors} static constructor(s) in the constructor list")
    endif()
  endif()
endif()
if(dump MATCHES "\n +[0-9]+ (\.CRT|\.tls)[ \t]")
  fail("has a ${CMAKE_MATCH_1} section")
endif()

# Stripped, and small.
if(NOT dump MATCHES "SYMBOL TABLE:\nno symbols")
  fail("is not stripped")
endif()
file(SIZE ${DLL} size)
if(size GREATER size_limit)
  fail("is ${size} bytes, more than ${size_limit}")
endif()

if(failures)
  message(FATAL_ERROR "${MACHINE} BLAPI.dll boundary differs:\n${failures}")
endif()
list(LENGTH named name_count)
string(REPLACE ";" " " imports_text "${imports}")
message(STATUS "${MACHINE} BLAPI.dll: ${size} bytes, base ${expected_base}, ${slots} slots, "
               "${name_count} names, imports ${imports_text}")
