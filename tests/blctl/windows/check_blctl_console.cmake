# blctl's progress line: while `app stop` waits for the manager's window to go, a console on
# standard error shows one updating line that counts the seconds, cleared at the end; a pipe
# gets none of it. Under a pseudo-terminal (script) Wine gives the program a console. The
# manager is started with a close delay of 2.5 s, so that the stop waits that long.
#
#   cmake -DEMULATOR=runner;args -DSCRIPT=script -DBLCTL=blctl.exe -DMANAGER=reference-manager.exe
#         -DCLEAN=blapi_clean_settings.exe -P check_blctl_console.cmake

cmake_minimum_required(VERSION 3.20)

set(failures "")
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_console.out")

include(${CMAKE_CURRENT_LIST_DIR}/blctl_manager_path.cmake)
store_only_the_manager_path()

# Starts a manager that closes 2.5 s after it accepted a quit; blctl's output goes to a file, so
# that the manager, which outlives it, holds no pipe of this script.
function(start_slow_manager)
  set(ENV{BLAPI_REFMGR_CLOSE_DELAY} 2500)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} app start RESULT_VARIABLE started
                  OUTPUT_FILE "${out_file}" ERROR_FILE "${out_file}.err")
  unset(ENV{BLAPI_REFMGR_CLOSE_DELAY})
  if(NOT started EQUAL 0)
    file(READ "${out_file}" output)
    message(FATAL_ERROR "blctl app start: exit status ${started}: ${output}")
  endif()
endfunction()

# On a console: the terminal's escape sequences go, a cursor step forward reads as a blank.
start_slow_manager()
string(REPLACE ";" " " emulator "${EMULATOR}")
execute_process(COMMAND ${SCRIPT} -qec "${emulator} ${BLCTL} app stop" /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE terminal ERROR_VARIABLE terminal)
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9]*C" " " terminal "${terminal}")
string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" terminal "${terminal}")
if(NOT status EQUAL 0)
  string(APPEND failures "  blctl app stop on a console: exit status ${status}: ${terminal}\n")
endif()
if(NOT terminal MATCHES "waiting for the manager's window: 1 s of about 6\r")
  string(APPEND failures "  blctl app stop on a console showed no progress line:\n${terminal}\n")
endif()
# Cleared before the result's line.
if(NOT terminal MATCHES "\r +\rBlSetAppStatus: BL_OK")
  string(APPEND failures "  blctl app stop on a console did not clear its line:\n${terminal}\n")
endif()

# Standard error a pipe: nothing but the result, on standard output.
start_slow_manager()
execute_process(COMMAND ${EMULATOR} ${BLCTL} app stop RESULT_VARIABLE status
                OUTPUT_FILE "${out_file}" ERROR_VARIABLE errors)
file(READ "${out_file}" output)
if(NOT status EQUAL 0 OR NOT output MATCHES "^BlSetAppStatus: BL_OK")
  string(APPEND failures "  blctl app stop in a pipe: exit status ${status}: ${output}\n")
endif()
if(NOT errors STREQUAL "")
  string(APPEND failures "  blctl app stop with standard error in a pipe wrote to it: ${errors}\n")
endif()

execute_process(COMMAND ${EMULATOR} ${BLCTL} app stop OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)
file(REMOVE "${out_file}" "${out_file}.err")
if(failures)
  message(FATAL_ERROR "blctl progress line:\n${failures}")
endif()
