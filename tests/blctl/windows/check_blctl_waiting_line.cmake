# blctl's waiting line: while a call waits for a manager that does not answer, a console on
# standard error shows, from the third second on, one updating line that names the manager's
# process, cleared when the call returns; a pipe gets none of it. Under a pseudo-terminal (script)
# Wine gives the program a console. The manager hangs on the status query; the test ends it by
# its id (taskkill) after 5 s, so that the call returns.
#
#   cmake -DEMULATOR=runner;args -DSCRIPT=script -DBLCTL=blctl.exe -DMANAGER=reference-manager.exe
#         -DCLEAN=blapi_clean_settings.exe -P check_blctl_waiting_line.cmake

cmake_minimum_required(VERSION 3.20)

set(failures "")
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_waiting_line.out")
string(REPLACE ";" " " emulator "${EMULATOR}")

include(${CMAKE_CURRENT_LIST_DIR}/blctl_manager_path.cmake)
store_only_the_manager_path()

# Starts a manager that hangs on the status query; sets `pid` to its process id, read from
# blctl's JSON. Its output goes to a file, so that the manager holds no pipe of this script.
function(start_hung_manager)
  set(ENV{BLAPI_REFMGR_HANG_CMD} 0)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} --json app start RESULT_VARIABLE started
                  OUTPUT_FILE "${out_file}" ERROR_FILE "${out_file}.err")
  unset(ENV{BLAPI_REFMGR_HANG_CMD})
  file(READ "${out_file}" output)
  string(JSON manager_pid ERROR_VARIABLE problem GET "${output}" manager pid)
  if(NOT started EQUAL 0 OR problem)
    message(FATAL_ERROR "blctl app start: exit status ${started}: ${output}")
  endif()
  set(pid ${manager_pid} PARENT_SCOPE)
endfunction()

# On a console: the call returns once the manager has been ended (the send then fails, which the
# library reports as not confirmed); the line stood there and was cleared before the result.
start_hung_manager()
set(end_it "${emulator} taskkill /PID ${pid} /F >/dev/null 2>&1")
execute_process(COMMAND ${SCRIPT} -qec
                        "(sleep 6; ${end_it}) & ${emulator} ${BLCTL} --timeout 30 status; wait"
                        /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE terminal ERROR_VARIABLE terminal)
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9]*C" " " terminal "${terminal}")
string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" terminal "${terminal}")
if(NOT terminal MATCHES "waiting for the manager \\(pid ${pid}\\) to answer: 3 s\r")
  string(APPEND failures "  no waiting line from the third second on:\n${terminal}\n")
endif()
if(terminal MATCHES "to answer: [12] s")
  string(APPEND failures "  a waiting line before the third second:\n${terminal}\n")
endif()
if(NOT terminal MATCHES "to answer: 5 s")
  string(APPEND failures "  the waiting line did not count on:\n${terminal}\n")
endif()
if(NOT terminal MATCHES "\r +\rBlCheckApiStatus: BL_ERR_NOT_CONFIRMED")
  string(APPEND failures "  the waiting line was not cleared before the result:\n${terminal}\n")
endif()

# Standard error a file: the time limit's message only, on a line of its own from its start.
start_hung_manager()
execute_process(COMMAND ${EMULATOR} ${BLCTL} --timeout 4 status RESULT_VARIABLE status
                OUTPUT_FILE "${out_file}" ERROR_FILE "${out_file}.err")
file(READ "${out_file}.err" errors)
if(NOT status EQUAL 124)
  string(APPEND failures "  blctl status against a hung manager: exit status ${status}\n")
endif()
if(NOT errors MATCHES "^blctl: BlCheckApiStatus did not return within 4 s \\(--timeout\\)")
  string(APPEND failures "  blctl status with standard error in a file wrote: ${errors}\n")
endif()
execute_process(COMMAND ${EMULATOR} taskkill /PID ${pid} /F OUTPUT_QUIET ERROR_QUIET)

# A start whose program exits at once (a copy without a window holds the program's mark): the
# waiting line says so as soon as blctl sees it, on a line of its own, and counts on. The copy is
# started by a start that the time limit ends; status then names it in its note.
set(ENV{BLAPI_REFMGR_WINDOW_DELAY} never)
execute_process(COMMAND ${EMULATOR} ${BLCTL} --timeout 3 app start
                OUTPUT_FILE "${out_file}" ERROR_FILE "${out_file}.err")
unset(ENV{BLAPI_REFMGR_WINDOW_DELAY})
execute_process(COMMAND ${EMULATOR} ${BLCTL} --json status
                OUTPUT_FILE "${out_file}" ERROR_FILE "${out_file}.err")
file(READ "${out_file}.err" note)
string(JSON copy ERROR_VARIABLE problem GET "${note}" pid)
if(problem)
  string(APPEND failures "  no note of the copy without a window: ${note}\n")
else()
  execute_process(COMMAND ${SCRIPT} -qec "${emulator} ${BLCTL} --timeout 4 app start" /dev/null
                  OUTPUT_VARIABLE terminal ERROR_VARIABLE terminal)
  string(REGEX REPLACE "${escape}\\[[0-9]*C" " " terminal "${terminal}")
  string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" terminal "${terminal}")
  # The console wraps long lines: compared without blanks and line ends. Said before the time-out
  # message, at once.
  string(REGEX REPLACE "[ \r\n]" "" packed "${terminal}")
  if(NOT packed MATCHES "thestartedprogram\\(pid[0-9]+\\)exitedwithcode0after[0-9.]+s;waitingforthewindowanyway\\(alaunchermaystartthemanager\\).*didnotreturnwithin4s")
    string(APPEND failures "  no line of the started program's exit:\n${terminal}\n")
  endif()
  execute_process(COMMAND ${EMULATOR} taskkill /PID ${copy} /F OUTPUT_QUIET ERROR_QUIET)
endif()

execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)
file(REMOVE "${out_file}" "${out_file}.err")
if(failures)
  message(FATAL_ERROR "blctl waiting line:\n${failures}")
endif()
