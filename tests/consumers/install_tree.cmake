# Installs a build tree as its users get it, then moves it: `cmake --install` into TREE.staging,
# which is then renamed to TREE, so that anything in the installed files still pointing at the
# place of installation no longer works. Checks the tree holds exactly the files it should, and
# that no installed text names the staging folder.
#
#   cmake -DBUILD_DIR=build/windows -DTREE=build/windows/consumers/tree -P install_tree.cmake

cmake_minimum_required(VERSION 3.20)

set(staging ${TREE}.staging)
file(REMOVE_RECURSE ${TREE} ${staging})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staging}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${staging} ${staging}/*)
list(SORT installed)
include(${CMAKE_CURRENT_LIST_DIR}/../dist/installed_files.cmake)
set(expected ${blapi_installed_files})
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_text "${installed}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "installed:\n  ${installed_text}\nexpected:\n  ${expected_text}")
endif()

foreach(file IN LISTS installed)
  if(file MATCHES "\\.(cmake|pc|def|h|nsh)$")
    file(READ ${staging}/${file} text)
    string(FIND "${text}" "${staging}" at)
    if(at GREATER_EQUAL 0)
      message(FATAL_ERROR "${file} names the folder it was installed to, ${staging}")
    endif()
  endif()
endforeach()

file(RENAME ${staging} ${TREE})
message(STATUS "installed ${BUILD_DIR} and moved it to ${TREE}")
