# A start typed in a terminal: the manager is started detached from blctl's console, so a shell
# that reads blctl's output gets its end as soon as blctl ends, while the manager runs on. Under a
# pseudo-terminal (script), where Wine gives blctl a console: `blctl app start | cat`, and
# `x=$(blctl app start)` with standard error sent to a file. Each must return within a few
# seconds; a manager still on the console would hold them until it quits (never, here).
#
#   cmake -DEMULATOR=runner;args -DSCRIPT=script -DBLCTL=blctl.exe -DMANAGER=reference-manager.exe
#         -DCLEAN=blapi_clean_settings.exe -P check_blctl_detached.cmake

cmake_minimum_required(VERSION 3.20)

set(failures "")
set(work "${CMAKE_CURRENT_BINARY_DIR}/blctl_detached")
file(MAKE_DIRECTORY "${work}")
# A start takes about a second; a held pipeline lasts until the manager quits.
set(bound_milliseconds 15000)

include(${CMAKE_CURRENT_LIST_DIR}/blctl_manager_path.cmake)
store_only_the_manager_path()
set(ENV{BLAPI_REFMGR_QUIET} 1)

# Stops the manager; its output into files, so that this script holds no pipe of a manager's.
function(stop_manager)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} app stop TIMEOUT 60
                  OUTPUT_FILE "${work}/stop.out" ERROR_FILE "${work}/stop.err")
endfunction()

# Runs `command` in sh inside a pseudo-terminal, timed by the shell itself, and then, still in
# the terminal (whose end hangs up on what runs in it), asks whether the manager answers. Sets
# `terminal`, what the terminal showed, with "elapsed-ms: N" and the status line in it.
function(run_in_terminal command)
  string(REPLACE ";" " " emulator "${EMULATOR}")
  file(WRITE "${work}/run.sh"
       "started=$(date +%s%N)\n"
       "${command}\n"
       "ended=$(date +%s%N)\n"
       "echo \"elapsed-ms: $(( (ended - started) / 1000000 ))\"\n"
       "${emulator} ${BLCTL} status\n")
  execute_process(COMMAND ${SCRIPT} -qec "sh ${work}/run.sh" /dev/null TIMEOUT 60
                  RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
  # The console's escape sequences go; a cursor step forward reads as a blank.
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[[0-9]*C" " " shown "${shown}")
  string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" shown "${shown}")
  set(terminal "${shown}" PARENT_SCOPE)
  set(run_status "${status}" PARENT_SCOPE)
endfunction()

# Each command, with what must reach the terminal from it.
string(REPLACE ";" " " emulator "${EMULATOR}")
set(pipe_command "${emulator} ${BLCTL} app start | cat")
set(pipe_shows "BlSetAppStatus: BL_OK")
set(substitution_command
    "x=$(${emulator} ${BLCTL} app start 2>\"${work}/errors\")\necho \"captured: $x\"")
set(substitution_shows "captured: BlSetAppStatus: BL_OK")
foreach(name pipe substitution)
  stop_manager()
  run_in_terminal("${${name}_command}")
  if(NOT run_status EQUAL 0)
    string(APPEND failures "  ${name}: ended with ${run_status}:\n${terminal}\n")
  endif()
  if(NOT terminal MATCHES "${${name}_shows}")
    string(APPEND failures "  ${name}: the start's line did not reach the shell:\n${terminal}\n")
  endif()
  if(NOT terminal MATCHES "elapsed-ms: ([0-9]+)")
    string(APPEND failures "  ${name}: the command did not end:\n${terminal}\n")
  elseif(CMAKE_MATCH_1 GREATER bound_milliseconds)
    string(APPEND failures
           "  ${name}: took ${CMAKE_MATCH_1} ms (more than ${bound_milliseconds}):\n${terminal}\n")
  else()
    message(STATUS "${name}: ended after ${CMAKE_MATCH_1} ms")
  endif()
  # The manager runs on after the command has ended.
  if(NOT terminal MATCHES "BlCheckApiStatus: BL_OK")
    string(APPEND failures
           "  ${name}: the manager did not answer after the command:\n${terminal}\n")
  endif()
endforeach()

stop_manager()
unset(ENV{BLAPI_REFMGR_QUIET})
execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE "${work}")
if(failures)
  message(FATAL_ERROR "blctl start in a terminal:\n${failures}")
endif()
