# Packs the distribution archive as `make dist` does (cmake/make-dist.cmake) into OUTPUT_DIR,
# then checks it as a user receives it: its listing is exactly the one below, and unpacked, each
# BLAPI.dll is of its folder's architecture and the very file its build made, README.txt
# names the version, and testing/ holds the case runner beside the reference manager, the testing
# page without the source tree's markers, and its example as the tree has them; installer/ the
# installers' page and its example installer likewise.
#
#   cmake -DSOURCE_DIR=. -DBUILD_32=build/windows -DBUILD_64=build/windows64
#         -DOUTPUT_DIR=build/windows64/dist-test -DVERSION=1.1
#         -DOBJDUMP_32=i686-w64-mingw32-objdump -DOBJDUMP_64=x86_64-w64-mingw32-objdump
#         -P tests/check_dist.cmake

cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_32=${BUILD_32}
                        -DBUILD_64=${BUILD_64} -DOUTPUT_DIR=${OUTPUT_DIR}
                        -P ${SOURCE_DIR}/cmake/make-dist.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-dist.cmake failed (${status}):\n${output}")
endif()

set(name blapi-${VERSION}-windows)
set(archive ${OUTPUT_DIR}/${name}.zip)
if(NOT EXISTS ${archive})
  message(FATAL_ERROR "no ${archive}")
endif()

# Each architecture's installed tree, with its blctl.
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)
set(tree_files ${blapi_installed_files} bin/blctl.exe)
set(expected ${name}/README.txt ${name}/testing/README.txt
  ${name}/testing/x86/reference-manager.exe ${name}/testing/x64/reference-manager.exe
  ${name}/testing/x86/run-cases.exe ${name}/testing/x64/run-cases.exe)
foreach(arch x86 x64)
  foreach(file blapi-selftest.exe blapi-selftest-checks.exe selftest.ini reference-manager.exe
          run-cases.exe)
    list(APPEND expected ${name}/selftest/${arch}/${file})
  endforeach()
endforeach()
list(APPEND expected ${name}/selftest/README.txt)
file(GLOB example_files RELATIVE ${SOURCE_DIR}/docs/examples/client-test
     ${SOURCE_DIR}/docs/examples/client-test/*)
foreach(file IN LISTS example_files)
  list(APPEND expected ${name}/testing/example/${file})
endforeach()
list(APPEND expected ${name}/installer/README.txt)
file(GLOB installer_files RELATIVE ${SOURCE_DIR}/docs/examples/installer
     ${SOURCE_DIR}/docs/examples/installer/*)
foreach(file IN LISTS installer_files)
  list(APPEND expected ${name}/installer/example/${file})
endforeach()
foreach(arch x86 x64)
  foreach(file IN LISTS tree_files)
    list(APPEND expected ${name}/${arch}/${file})
  endforeach()
endforeach()
list(SORT expected)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive} RESULT_VARIABLE status
                OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${archive}: ${error}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
list(FILTER listing EXCLUDE REGEX "/$")  # the folders
list(SORT listing)
if(NOT listing STREQUAL expected)
  string(REPLACE ";" "\n  " listing_text "${listing}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "${archive} holds:\n  ${listing_text}\nexpected:\n  ${expected_text}")
endif()

set(unpacked ${OUTPUT_DIR}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${archive}: ${error}")
endif()
set(root ${unpacked}/${name})

foreach(arch x86 x64)
  if(arch STREQUAL "x86")
    set(objdump ${OBJDUMP_32})
    set(format pei-i386)
    set(built ${BUILD_32}/bin/BLAPI.dll)
  else()
    set(objdump ${OBJDUMP_64})
    set(format pei-x86-64)
    set(built ${BUILD_64}/bin/BLAPI.dll)
  endif()
  foreach(program bin/BLAPI.dll bin/blctl.exe ../testing/${arch}/reference-manager.exe
          ../testing/${arch}/run-cases.exe ../selftest/${arch}/blapi-selftest.exe
          ../selftest/${arch}/blapi-selftest-checks.exe)
    execute_process(COMMAND ${objdump} -f ${root}/${arch}/${program} OUTPUT_VARIABLE header
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT header MATCHES "file format ${format}\n")
      message(FATAL_ERROR "${arch}/${program} is not ${format}:\n${header}")
    endif()
  endforeach()
  file(SHA256 ${root}/${arch}/bin/BLAPI.dll packed_hash)
  file(SHA256 ${built} built_hash)
  if(NOT packed_hash STREQUAL built_hash)
    message(FATAL_ERROR "${arch}/bin/BLAPI.dll is not ${built}")
  endif()
endforeach()

file(READ ${root}/README.txt readme)
if(NOT readme MATCHES "^BLAPI ${VERSION}:")
  message(FATAL_ERROR "README.txt does not begin with the version ${VERSION}")
endif()
file(READ ${root}/testing/README.txt testing_readme)
if(testing_readme MATCHES "<!-- file:")
  message(FATAL_ERROR "testing/README.txt carries the source tree's markers")
endif()
include(${SOURCE_DIR}/cmake/dist/testing_readme.cmake)
blapi_write_testing_readme(${SOURCE_DIR}/docs/testing-clients.md ${OUTPUT_DIR}/testing-readme.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${root}/testing/README.txt
                        ${OUTPUT_DIR}/testing-readme.txt RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "testing/README.txt is not docs/testing-clients.md without its markers")
endif()
blapi_write_testing_readme(${SOURCE_DIR}/docs/installers.md ${OUTPUT_DIR}/installer-readme.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${root}/installer/README.txt
                        ${OUTPUT_DIR}/installer-readme.txt RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "installer/README.txt is not docs/installers.md without its markers")
endif()
blapi_write_testing_readme(${SOURCE_DIR}/docs/selftest.md ${OUTPUT_DIR}/selftest-readme.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${root}/selftest/README.txt
                        ${OUTPUT_DIR}/selftest-readme.txt RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "selftest/README.txt is not docs/selftest.md without its markers")
endif()
set(copies "")
foreach(file IN LISTS example_files)
  list(APPEND copies testing/example/${file} docs/examples/client-test/${file})
endforeach()
foreach(file IN LISTS installer_files)
  list(APPEND copies installer/example/${file} docs/examples/installer/${file})
endforeach()
while(copies)
  list(POP_FRONT copies packed source)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${root}/${packed} ${SOURCE_DIR}/${source}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${packed} is not ${source}")
  endif()
endwhile()
message(STATUS "${archive}: ${name}/ as expected")
