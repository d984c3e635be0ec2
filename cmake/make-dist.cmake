# Packs the distribution archive, OUTPUT_DIR/blapi-<version>-windows.zip, from the two Windows build
# trees (built already): in one folder blapi-<version>-windows/,
#   README.txt            what to do first and what is where, in plain text (cmake/dist/README.txt.in)
#   README.md, LICENSE, CHANGELOG.md
#                         the source tree's, the README's links made the zip's (cmake/dist/zip_pages.cmake)
#   docs/                 the guides as Markdown, under their names in the source tree: testing clients,
#                         installers, troubleshooting (without the lines that mark the source tree's
#                         copies), so that their links to one another work
#   x86/, x64/            each tree as `cmake --install` lays it out, with blctl.exe in bin/
#   testing/x86/, x64/    the reference manager and the case runner, apart from the library, with
#                         the testing page's example in testing/example/ (docs/examples/client-test)
#                         and its client built for each architecture in testing/example/x86/, x64/
#   installer/example/    the installers' page's example installer (docs/examples/installer)
#   installer/msi/        wixl-fixup.sh and the example package in example/ (docs/examples/msi);
#                         blapi-msi.dll and blapi.wxi come with x86/, x64/
#   selftest/x86/, x64/   the self-test, blapi-selftest.exe, with its checking client, its case
#                         file and the case runner and reference manager it runs (docs/selftest.md)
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
  install_component(${build} ${stage}/testing/example/${arch} example)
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
include(${SOURCE_DIR}/cmake/dist/zip_pages.cmake)
blapi_write_zip_page(${SOURCE_DIR}/README.md ${stage}/${name}/README.md)
file(COPY ${SOURCE_DIR}/LICENSE ${SOURCE_DIR}/CHANGELOG.md DESTINATION ${stage}/${name})
foreach(guide IN LISTS BLAPI_ZIP_GUIDES)
  blapi_write_zip_page(${SOURCE_DIR}/docs/${guide} ${stage}/${name}/docs/${guide})
endforeach()
# The examples, their run.sh for Linux and run.cmd for Windows among them.
file(GLOB example_files ${SOURCE_DIR}/docs/examples/client-test/*)
file(COPY ${example_files} DESTINATION ${stage}/${name}/testing/example)
file(GLOB installer_files ${SOURCE_DIR}/docs/examples/installer/*)
file(COPY ${installer_files} DESTINATION ${stage}/${name}/installer/example)
# For Windows Installer packages: the fix-up of packages built with wixl, and the example package.
file(COPY ${SOURCE_DIR}/installer/msi/wixl-fixup.sh DESTINATION ${stage}/${name}/installer/msi)
file(GLOB msi_example_files ${SOURCE_DIR}/docs/examples/msi/*)
file(COPY ${msi_example_files} DESTINATION ${stage}/${name}/installer/msi/example)

set(archive ${OUTPUT_DIR}/${name}.zip)
file(REMOVE ${archive})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${name}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing ${archive} failed: ${error}")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "the zip: ${archive}")
