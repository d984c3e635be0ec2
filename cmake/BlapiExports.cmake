# Module definition (.def) files of BLAPI.dll, all written from its one list of exports,
# src/api/BLAPI.exports (name, ordinal, argument bytes):
# - DECORATED: stdcall names as 32-bit x86 code refers to them (BlGetApiVersion@4 @2). The linker
#   exports them undecorated (--kill-at); dlltool -k and llvm-dlltool -k make import libraries
#   whose symbols keep the decoration and which import by the undecorated name.
# - PLAIN: the names as they are (BlGetApiVersion @2), for x86-64, which decorates nothing.
# - with NONAME: the same entries marked NONAME, so that an import library made from them binds
#   by ordinal only.
# The same list as a C header (blapi_write_export_header), for the programs that find the exports
# themselves: blctl's loader and its table, and the tests' BLAPI.dll loaded at run time.

set(BLAPI_EXPORT_LIST ${CMAKE_CURRENT_LIST_DIR}/../src/api/BLAPI.exports)
cmake_path(NORMAL_PATH BLAPI_EXPORT_LIST)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BLAPI_EXPORT_LIST})

# The form this build's architecture needs is BLAPI_DEF_FORM (cmake/BlapiArchitecture.cmake).

# Sets <prefix>_NAMES, <prefix>_ORDINALS and <prefix>_BYTES, in the list's order. Fails the
# configuration on a malformed line, a repeated name or ordinal, or an argument size that is not
# a whole number of 32-bit arguments.
function(blapi_read_exports prefix)
  file(STRINGS ${BLAPI_EXPORT_LIST} lines)
  set(names "")
  set(ordinals "")
  set(bytes "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z_0-9]*)[ \t]+([0-9]+)[ \t]+([0-9]+)[ \t]*$")
      message(FATAL_ERROR "${BLAPI_EXPORT_LIST}: not 'name ordinal bytes': '${line}'")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(ordinal ${CMAKE_MATCH_2})
    set(size ${CMAKE_MATCH_3})
    math(EXPR remainder "${size} % 4")
    if(name IN_LIST names OR ordinal IN_LIST ordinals OR NOT remainder EQUAL 0
       OR ordinal LESS 1 OR ordinal GREATER 65535)
      message(FATAL_ERROR "${BLAPI_EXPORT_LIST}: repeated or invalid entry '${line}'")
    endif()
    list(APPEND names ${name})
    list(APPEND ordinals ${ordinal})
    list(APPEND bytes ${size})
  endforeach()
  set(${prefix}_NAMES ${names} PARENT_SCOPE)
  set(${prefix}_ORDINALS ${ordinals} PARENT_SCOPE)
  set(${prefix}_BYTES ${bytes} PARENT_SCOPE)
endfunction()

# blapi_write_def(<file> DECORATED|PLAIN [NONAME] [EXCLUDING name...]): writes the .def file,
# touching it only when its text changes, so that nothing relinks for nothing. EXCLUDING leaves
# those exports out (for the tests' incomplete stand-ins of the DLL).
function(blapi_write_def output form)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "NONAME" "" "EXCLUDING")
  if(NOT form MATCHES "^(DECORATED|PLAIN)$")
    message(FATAL_ERROR "blapi_write_def: form is DECORATED or PLAIN, not '${form}'")
  endif()
  blapi_read_exports(export)
  set(text "; The exports of BLAPI.dll and their ordinals (from src/api/BLAPI.exports).\n")
  if(form STREQUAL "DECORATED")
    string(APPEND text "; stdcall names, as 32-bit x86 code refers to them.\n")
  endif()
  string(APPEND text "LIBRARY BLAPI\nEXPORTS\n")
  foreach(name ordinal size IN ZIP_LISTS export_NAMES export_ORDINALS export_BYTES)
    if(name IN_LIST ARG_EXCLUDING)
      continue()
    endif()
    set(entry ${name})
    if(form STREQUAL "DECORATED")
      string(APPEND entry "@${size}")
    endif()
    string(APPEND entry " @${ordinal}")
    if(ARG_NONAME)
      string(APPEND entry " NONAME")
    endif()
    string(APPEND text "  ${entry}\n")
  endforeach()
  blapi_write_if_changed(${output} "${text}")
endfunction()

# blapi_write_export_header(<file>): writes the header that gives the list to C and C++ code, one
# macro, BLAPI_EXPORTS(X), with X(name, unprefixed, ordinal) for each export in the list's order:
# X(BlGetApiVersion, GetApiVersion, 2). Every name begins with Bl; `unprefixed` is the rest.
# Touched only when its text changes, as the .def files are.
function(blapi_write_export_header output)
  blapi_read_exports(export)
  string(CONCAT text "// The exports of BLAPI.dll, written from src/api/BLAPI.exports by\n"
         "// cmake/BlapiExports.cmake when CMake configures: edit the list, not this file.\n"
         "#pragma once\n\n"
         "// X(name, unprefixed, ordinal) for each export, in the list's order: its name, the name\n"
         "// without its \"Bl\", and its ordinal. The functions' types are blapi.h's.\n"
         "#define BLAPI_EXPORTS(X)")
  foreach(name ordinal IN ZIP_LISTS export_NAMES export_ORDINALS)
    if(NOT name MATCHES "^Bl([A-Za-z_0-9]+)$")
      message(FATAL_ERROR "${BLAPI_EXPORT_LIST}: the export ${name} does not begin with Bl")
    endif()
    string(APPEND text " \\\n  X(${name}, ${CMAKE_MATCH_1}, ${ordinal})")
  endforeach()
  string(APPEND text "\n")
  blapi_write_if_changed(${output} "${text}")
endfunction()

# Writes `text` to `output` unless the file holds it already, so that nothing rebuilds for nothing.
function(blapi_write_if_changed output text)
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
endfunction()
