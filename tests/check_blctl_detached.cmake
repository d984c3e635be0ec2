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
set(bound_seconds 15)

execute_process(COMMAND ${EMULATOR} ${CLEAN} RESULT_VARIABLE cleaned OUTPUT_QUIET ERROR_QUIET)
if(NOT cleaned EQUAL 0)
  message(FATAL_ERROR "could not clean the settings: ${cleaned}")
endif()
string(REPLACE "/" "\\" manager_path "Z:${MANAGER}")
execute_process(COMMAND ${EMULATOR} reg add "HKCU\\Software\\Calvora\\Tevra Revurez\\Core"
                        /v BrimletPath /d "${manager_path}" /f
                RESULT_VARIABLE stored OUTPUT_QUIET ERROR_QUIET)
if(NOT stored EQUAL 0)
  message(FATAL_ERROR "could not store the program path: ${stored}")
endif()
set(ENV{BLAPI_REFMGR_QUIET} 1)

# Stops the manager; its output into files, so that this script holds no pipe of a manager's.
function(stop_manager)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} app stop TIMEOUT 60
                  OUTPUT_FILE "${work}/stop.out" ERROR_FILE "${work}/stop.err")
endfunction()

# Runs `shell_command` (sh) inside a pseudo-terminal; sets `seconds` (whole seconds, rounded up
# at most by one) and `terminal`, what the terminal showed. The bound is generous: a run that
# reaches it has failed anyway.
function(run_in_terminal shell_command)
  string(REPLACE ";" " " emulator "${EMULATOR}")
  file(WRITE "${work}/run.sh" "${shell_command}\n")
  string(TIMESTAMP started "%s" UTC)
  execute_process(COMMAND ${SCRIPT} -qec "sh ${work}/run.sh" /dev/null TIMEOUT 90
                  RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
  string(TIMESTAMP ended "%s" UTC)
  math(EXPR elapsed "${ended} - ${started}")
  set(seconds ${elapsed} PARENT_SCOPE)
  set(terminal "${shown}" PARENT_SCOPE)
  set(run_status "${status}" PARENT_SCOPE)
endfunction()

# The manager started by the command runs on: blctl status finds it and it answers.
function(expect_manager_running what)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} status TIMEOUT 60 RESULT_VARIABLE status
                  OUTPUT_FILE "${work}/status.out" ERROR_FILE "${work}/status.err")
  file(READ "${work}/status.out" output)
  if(NOT status EQUAL 0 OR NOT output MATCHES "^BlCheckApiStatus: BL_OK")
    string(APPEND failures "  after ${what}, the manager does not answer (${status}): ${output}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE ";" " " emulator "${EMULATOR}")
set(cases
  "pipe|${emulator} ${BLCTL} app start | cat"
  "substitution|x=$(${emulator} ${BLCTL} app start 2>\"${work}/errors\"); echo \"captured: $x\"")
foreach(entry IN LISTS cases)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 command)
  stop_manager()
  run_in_terminal("${command}")
  if(NOT run_status EQUAL 0)
    string(APPEND failures "  ${name}: '${command}' ended with ${run_status}:\n${terminal}\n")
  elseif(seconds GREATER bound_seconds)
    string(APPEND failures "  ${name}: '${command}' took ${seconds} s (more than ${bound_seconds})\n")
  endif()
  if(NOT terminal MATCHES "BlSetAppStatus: BL_OK")
    string(APPEND failures "  ${name}: the start's line did not reach the shell:\n${terminal}\n")
  endif()
  expect_manager_running("${name}")
endforeach()

stop_manager()
unset(ENV{BLAPI_REFMGR_QUIET})
execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE "${work}")
if(failures)
  message(FATAL_ERROR "blctl start in a terminal:\n${failures}")
endif()
