# Packs the distribution archive as `make dist` does (cmake/make-dist.cmake) into OUTPUT_DIR,
# then checks it as a user receives it: its listing is exactly the one below, and unpacked, each
# BLAPI.dll is of its folder's architecture and the very file its build made, and so is the example
# client beside the testing example; README.txt names the version and every guide the zip holds;
# README.md, the guides in docs/, LICENSE and CHANGELOG.md are the source tree's (the pages
# without the source tree's markers, the README's links made the zip's), and every link between
# the zip's Markdown pages leads to a file and heading the zip holds; testing/ holds the case
# runner beside the reference manager and the example as the tree has it, installer/ the example
# installer likewise, and installer/msi/ the fix-up of wixl's packages and the example package;
# blapi-msi.dll and blapi.wxi in each architecture's tree.
#
#   cmake -DSOURCE_DIR=. -DBUILD_32=build/windows -DBUILD_64=build/windows64
#         -DOUTPUT_DIR=build/windows64/dist-test -DVERSION=1.1
#         -DOBJDUMP_32=i686-w64-mingw32-objdump -DOBJDUMP_64=x86_64-w64-mingw32-objdump
#         -P tests/dist/check_dist.cmake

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
set(tree_files ${blapi_installed_files} bin/blctl.exe bin/blapi-msi.dll include/blapi.wxi)
include(${SOURCE_DIR}/cmake/dist/zip_pages.cmake)
set(expected ${name}/README.txt ${name}/README.md ${name}/LICENSE ${name}/CHANGELOG.md
  ${name}/testing/x86/reference-manager.exe ${name}/testing/x64/reference-manager.exe
  ${name}/testing/x86/run-cases.exe ${name}/testing/x64/run-cases.exe
  ${name}/testing/example/x86/client_test.exe ${name}/testing/example/x64/client_test.exe)
foreach(guide IN LISTS BLAPI_ZIP_GUIDES)
  list(APPEND expected ${name}/docs/${guide})
endforeach()
foreach(arch x86 x64)
  foreach(file blapi-selftest.exe blapi-selftest-checks.exe selftest.ini reference-manager.exe
          run-cases.exe)
    list(APPEND expected ${name}/selftest/${arch}/${file})
  endforeach()
endforeach()
file(GLOB example_files RELATIVE ${SOURCE_DIR}/docs/examples/client-test
     ${SOURCE_DIR}/docs/examples/client-test/*)
foreach(file IN LISTS example_files)
  list(APPEND expected ${name}/testing/example/${file})
endforeach()
file(GLOB installer_files RELATIVE ${SOURCE_DIR}/docs/examples/installer
     ${SOURCE_DIR}/docs/examples/installer/*)
foreach(file IN LISTS installer_files)
  list(APPEND expected ${name}/installer/example/${file})
endforeach()
list(APPEND expected ${name}/installer/msi/wixl-fixup.sh)
file(GLOB msi_example_files RELATIVE ${SOURCE_DIR}/docs/examples/msi ${SOURCE_DIR}/docs/examples/msi/*)
foreach(file IN LISTS msi_example_files)
  list(APPEND expected ${name}/installer/msi/example/${file})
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
  foreach(program bin/BLAPI.dll bin/blctl.exe bin/blapi-msi.dll ../testing/${arch}/reference-manager.exe
          ../testing/${arch}/run-cases.exe ../testing/example/${arch}/client_test.exe
          ../selftest/${arch}/blapi-selftest.exe ../selftest/${arch}/blapi-selftest-checks.exe)
    execute_process(COMMAND ${objdump} -f ${root}/${arch}/${program} OUTPUT_VARIABLE header
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT header MATCHES "file format ${format}\n")
      message(FATAL_ERROR "${arch}/${program} is not ${format}:\n${header}")
    endif()
  endforeach()
  # The example client, of the folder's architecture (above), is a client of BLAPI.dll.
  execute_process(COMMAND ${objdump} -p ${root}/testing/example/${arch}/client_test.exe
                  OUTPUT_VARIABLE imports RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT imports MATCHES "DLL Name: BLAPI.dll")
    message(FATAL_ERROR "testing/example/${arch}/client_test.exe does not import BLAPI.dll")
  endif()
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
# The pages: each the source tree's as the zip writes it, and README.txt names each guide.
set(pages README.md)
foreach(guide IN LISTS BLAPI_ZIP_GUIDES)
  list(APPEND pages docs/${guide})
  if(NOT readme MATCHES "docs\\\\${guide}")
    message(FATAL_ERROR "README.txt does not name docs\\${guide}")
  endif()
endforeach()
foreach(page IN LISTS pages)
  blapi_write_zip_page(${SOURCE_DIR}/${page} ${OUTPUT_DIR}/expected-page.md)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${root}/${page}
                          ${OUTPUT_DIR}/expected-page.md RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${page} in the zip is not the source tree's as the zip writes it")
  endif()
  file(READ ${root}/${page} text)
  if(text MATCHES "<!-- file:")
    message(FATAL_ERROR "${page} carries the source tree's markers")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/markdown_links.cmake)
blapi_check_markdown_links(${root} "${pages};CHANGELOG.md")
set(copies LICENSE LICENSE CHANGELOG.md CHANGELOG.md)
foreach(file IN LISTS example_files)
  list(APPEND copies testing/example/${file} docs/examples/client-test/${file})
endforeach()
foreach(file IN LISTS installer_files)
  list(APPEND copies installer/example/${file} docs/examples/installer/${file})
endforeach()
list(APPEND copies installer/msi/wixl-fixup.sh installer/msi/wixl-fixup.sh)
foreach(file IN LISTS msi_example_files)
  list(APPEND copies installer/msi/example/${file} docs/examples/msi/${file})
endforeach()
foreach(arch x86 x64)
  list(APPEND copies ${arch}/include/blapi.wxi installer/msi/blapi.wxi)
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
