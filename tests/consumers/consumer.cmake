# Builds one kind of client against an installed and moved BLAPI tree (install_tree.cmake), with
# the tree's BLAPI.dll beside it, and runs it under Wine; fails unless it exits 0.
#   KIND=cmake      cmake-project/: find_package(blapi CONFIG), blapi::blapi, with TOOLCHAIN
#   KIND=pkgconfig  client.c, one C_COMPILER call with the flags PKG_CONFIG gives for blapi.pc
#   KIND=msvc       msvc_client.c for the MSVC target with blapi.h (INCLUDE_DIR) on the minimal
#                   msvc-sdk/windows.h, by CLANG (--target=MSVC_TARGET) and
#                   LLD_LINK against the tree's BLAPI.lib and a kernel32 import library that
#                   LLVM_DLLTOOL makes from a two-line .def (-m LLVM_MACHINE, KILL_AT)
# Always: SOURCE_DIR (tests/consumers), WORK_DIR, TREE, and WINE_RUN, WINE_PREFIX, WINE_ARCH to run
# the program (cmake/wine-run.sh).

cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${status}):\n${output}")
  endif()
endfunction()

function(run_under_wine program)
  execute_process(COMMAND ${WINE_RUN} ${WINE_PREFIX} ${WINE_ARCH} ${program}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message(STATUS "${program}: exit ${status}\n${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} failed: exit ${status}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(KIND STREQUAL "cmake")
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake-project -B ${WORK_DIR} -G "Unix Makefiles"
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${TREE})
  run(${CMAKE_COMMAND} --build ${WORK_DIR})
  run_under_wine(${WORK_DIR}/consumer.exe)

elseif(KIND STREQUAL "pkgconfig")
  set(ENV{PKG_CONFIG_PATH} ${TREE}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} ${TREE}/lib/pkgconfig)  # none of the machine's own packages
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs blapi RESULT_VARIABLE status
                  OUTPUT_VARIABLE flags ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs blapi failed: ${error}")
  endif()
  message(STATUS "pkg-config: ${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${C_COMPILER} -Wall -Wextra -Werror ${SOURCE_DIR}/client.c ${flags}
      -o ${WORK_DIR}/pkgconfig_client.exe)
  file(COPY ${TREE}/bin/BLAPI.dll DESTINATION ${WORK_DIR})
  run_under_wine(${WORK_DIR}/pkgconfig_client.exe)

elseif(KIND STREQUAL "msvc")
  if(LLVM_MACHINE STREQUAL "i386")
    set(exit_process ExitProcess@4)  # stdcall, one 32-bit argument
  else()
    set(exit_process ExitProcess)
  endif()
  file(WRITE ${WORK_DIR}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS ${exit_process}\n")
  run(${LLVM_DLLTOOL} -m ${LLVM_MACHINE} ${KILL_AT} -d ${WORK_DIR}/kernel32.def
      -l ${WORK_DIR}/kernel32.lib)
  # -nostdinc: the minimal windows.h and the tree's blapi.h are the only headers.
  run(${CLANG} --target=${MSVC_TARGET} -ffreestanding -fno-builtin -nostdinc -O2 -Wall -Wextra
      -Werror -I${SOURCE_DIR}/msvc-sdk -I${TREE}/include
      -c ${SOURCE_DIR}/msvc_client.c -o ${WORK_DIR}/msvc_client.obj)
  run(${LLD_LINK} /nodefaultlib /entry:ClientEntry /subsystem:console
      /out:${WORK_DIR}/msvc_client.exe ${WORK_DIR}/msvc_client.obj ${TREE}/lib/BLAPI.lib
      ${WORK_DIR}/kernel32.lib)
  file(COPY ${TREE}/bin/BLAPI.dll DESTINATION ${WORK_DIR})
  run_under_wine(${WORK_DIR}/msvc_client.exe)

else()
  message(FATAL_ERROR "KIND is cmake, pkgconfig or msvc, not '${KIND}'")
endif()
