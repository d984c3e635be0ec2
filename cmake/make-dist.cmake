# Packs the distribution archive, OUTPUT_DIR/blapi-<version>-windows.zip, from the two Windows build
# trees (built already): in one folder blapi-<version>-windows/,
#   README.txt            what is where and how to use it (cmake/dist/README.txt.in)
#   x86/, x64/            each tree as `cmake --install` lays it out, with blctl.exe in bin/
#   testing/x86/, x64/    the reference manager and the case runner, apart from the library, with
#                         testing/README.txt (docs/testing-clients.md without the lines that mark
#                         the source tree's copies) and the page's example in testing/example/
#                         (docs/examples/client-test)
#   selftest/x86/, x64/   the self-test, blapi-selftest.exe, with its checking client, its case
#                         file and the case runner and reference manager it runs
#   installer/            README.txt (docs/installers.md without those lines) and the example
#                         installer in installer/example/ (docs/examples/installer)
# <version> is the product version, which the installed package version file carries from
# project(VERSION); both trees must have the same. `make dist` runs this:
#
#   cmake -DSOURCE_DIR=. -DBUILD_32=build/windows -DBUILD_64=build/windows64 -DOUTPUT_DIR=build
#         -P cmake/make-dist.cmake

cmake_minimum_required(VERSION 3.20)

function(install_component build prefix component)
  set(args --install ${build} --prefix ${prefix})
  if(component)
    # The programs without their symbols; BLAPI.dll is stripped in the build already.
    list(APPEND args --component ${component} --strip)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake ${args} failed (${status}):\n${output}")
  endif()
endfunction()

# The version the installed package says, as PACKAGE_VERSION.
function(installed_version tree result)
  set(PACKAGE_FIND_VERSION "")
  include(${tree}/lib/cmake/blapi/blapiConfigVersion.cmake)
  set(${result} ${PACKAGE_VERSION} PARENT_SCOPE)
endfunction()

set(stage ${OUTPUT_DIR}/dist-stage)
file(REMOVE_RECURSE ${stage})

set(x86 ${stage}/x86)
set(x64 ${stage}/x64)
foreach(arch x86 x64)
  if(arch STREQUAL "x86")
    set(build ${BUILD_32})
  else()
    set(build ${BUILD_64})
  endif()
  install_component(${build} ${stage}/${arch} "")
  install_component(${build} ${stage}/${arch} tools)
  install_component(${build} ${stage}/testing/${arch} testing)
  install_component(${build} ${stage}/selftest/${arch} selftest)
endforeach()

installed_version(${x86} version)
installed_version(${x64} version64)
if(NOT version OR NOT version STREQUAL version64)
  message(FATAL_ERROR "the trees' versions differ or are missing: '${version}', '${version64}'")
endif()

set(name blapi-${version}-windows)
file(RENAME ${stage} ${OUTPUT_DIR}/${name}.stage)
file(MAKE_DIRECTORY ${stage})
file(RENAME ${OUTPUT_DIR}/${name}.stage ${stage}/${name})
set(VERSION ${version})
configure_file(${SOURCE_DIR}/cmake/dist/README.txt.in ${stage}/${name}/README.txt @ONLY)
# The testing page is written in plain Markdown, which reads as text: one text, in the tree and in
# the zip, but for the "<!-- file: PATH -->" lines that tie each copy on the page to its file in
# the source tree, which the zip does not hold.
include(${SOURCE_DIR}/cmake/dist/testing_readme.cmake)
blapi_write_testing_readme(${SOURCE_DIR}/docs/testing-clients.md ${stage}/${name}/testing/README.txt)
file(GLOB example_files ${SOURCE_DIR}/docs/examples/client-test/*)
file(COPY ${example_files} DESTINATION ${stage}/${name}/testing/example)
# The installers' page and its example installer, likewise.
blapi_write_testing_readme(${SOURCE_DIR}/docs/installers.md ${stage}/${name}/installer/README.txt)
file(GLOB installer_files ${SOURCE_DIR}/docs/examples/installer/*)
file(COPY ${installer_files} DESTINATION ${stage}/${name}/installer/example)

# The self-test's page beside it.
blapi_write_testing_readme(${SOURCE_DIR}/docs/selftest.md ${stage}/${name}/selftest/README.txt)

set(archive ${OUTPUT_DIR}/${name}.zip)
file(REMOVE ${archive})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${name}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing ${archive} failed: ${error}")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "the zip: ${archive}")
