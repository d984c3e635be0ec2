# Installs a build tree as the zip's x86/ or x64/ folder holds it, for the example installer:
# `cmake --install` with blctl.exe (the component "tools") beside BLAPI.dll in bin/, and
# blapi.nsh beside blapi.h in include/; blapi-msi.dll and blapi.wxi for the example package.
#
#   cmake -DBUILD_DIR=build/windows -DTREE=build/windows/installer-example/tree
#         -P tests/installers/windows/installer_tree.cmake

cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${TREE})
foreach(component "" tools)
  set(args --install ${BUILD_DIR} --prefix ${TREE})
  if(component)
    list(APPEND args --component ${component})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake ${args} failed (${status}):\n${output}")
  endif()
endforeach()
foreach(file bin/BLAPI.dll bin/blctl.exe bin/blapi-msi.dll include/blapi.nsh include/blapi.wxi)
  if(NOT EXISTS ${TREE}/${file})
    message(FATAL_ERROR "the installed tree has no ${file}")
  endif()
endforeach()
message(STATUS "installed ${BUILD_DIR} with blctl.exe into ${TREE}")
