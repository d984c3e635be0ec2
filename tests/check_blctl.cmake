# blctl as a user or a script runs it, one table of cases: the arguments, the exit status, and
# what the output must hold; --json lines are parsed as JSON. Starts and ends with no settings
# stored and no manager running (on the host every run of blctl has an empty registry anyway).
#
#   cmake -DBLCTL=blctl -DCLEAN=blapi_clean_settings [-DEMULATOR=runner;args]
#         [-DPERSISTENT_SETTINGS=ON] -P check_blctl.cmake

cmake_minimum_required(VERSION 3.20)

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# Runs blctl with the arguments; sets `status`, `out` and `err`. The output goes through files:
# Wine's own helper processes inherit the streams and outlive the program by seconds, so a pipe
# would stay open until they have gone.
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_commands.out")
set(err_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_commands.err")
function(run_blctl)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}")
  file(READ "${out_file}" output)
  file(READ "${err_file}" errors)
  string(REPLACE "\r\n" "\n" output "${output}")
  set(status "${result}" PARENT_SCOPE)
  set(out "${output}" PARENT_SCOPE)
  set(err "${errors}" PARENT_SCOPE)
endfunction()

# expect(STATUS n ARGS ... [OUT regex] [ERR regex] [EMPTY_OUT])
function(expect)
  cmake_parse_arguments(PARSE_ARGV 0 E "EMPTY_OUT" "STATUS;OUT;ERR" "ARGS")
  run_blctl(${E_ARGS})
  string(REPLACE ";" " " shown "${E_ARGS}")
  if(NOT status STREQUAL E_STATUS)
    fail("blctl ${shown}: exit status ${status}, expected ${E_STATUS}\n    out: ${out}    err: ${err}")
  endif()
  if(DEFINED E_OUT AND NOT out MATCHES "${E_OUT}")
    fail("blctl ${shown}: output does not match '${E_OUT}':\n    ${out}")
  endif()
  if(DEFINED E_ERR AND NOT err MATCHES "${E_ERR}")
    fail("blctl ${shown}: errors do not match '${E_ERR}':\n    ${err}")
  endif()
  if(E_EMPTY_OUT AND NOT out STREQUAL "")
    fail("blctl ${shown}: printed '${out}' for a usage error")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# expect_json(INDEX i KEY k VALUE v ARGS ...): field k of the i-th JSON line equals v.
function(expect_json)
  cmake_parse_arguments(PARSE_ARGV 0 J "" "INDEX;KEY;VALUE;STATUS" "ARGS")
  run_blctl(--json ${J_ARGS})
  string(REPLACE ";" " " shown "${J_ARGS}")
  if(DEFINED J_STATUS AND NOT status STREQUAL J_STATUS)
    fail("blctl --json ${shown}: exit status ${status}, expected ${J_STATUS}")
  endif()
  string(REGEX REPLACE "\r?\n$" "" out "${out}")
  string(REGEX REPLACE "\r?\n" ";" lines "${out}")
  list(LENGTH lines count)
  if(J_INDEX GREATER_EQUAL count)
    fail("blctl --json ${shown}: ${count} lines, wanted line ${J_INDEX}")
  else()
    list(GET lines ${J_INDEX} line)
    string(JSON value ERROR_VARIABLE problem GET "${line}" ${J_KEY})
    if(problem)
      fail("blctl --json ${shown}: line ${J_INDEX} '${line}': ${problem}")
    elseif(NOT value STREQUAL J_VALUE)
      fail("blctl --json ${shown}: ${J_KEY} is '${value}', expected '${J_VALUE}'")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${EMULATOR} ${CLEAN} RESULT_VARIABLE cleaned OUTPUT_QUIET ERROR_QUIET)
if(NOT cleaned EQUAL 0)
  message(FATAL_ERROR "could not clean the settings: ${cleaned}")
endif()

# Help and bad arguments: help exits 0; a bad argument exits 2, prints a usage line on the error
# stream and calls nothing (nothing on the output stream).
expect(STATUS 0 ARGS --help OUT "usage: blctl \\[--json\\] COMMAND")
expect(STATUS 0 ARGS help app OUT "BlSetAppStatus")
expect(STATUS 0 ARGS comm --help OUT "BlGetCommStatus")
expect(STATUS 0 ARGS show log 5 --help OUT "BlDisplayLog")
# Words of one case are joined by "|"; "-" stands for no arguments at all.
set(bad_arguments
  "-" "frobnicate" "version|extra" "status|1" "comm" "comm|get|fax" "comm|set|fax|on"
  "comm|set|modem|1" "comm|set|modem" "app" "app|pause" "app|stop|-d" "app|start|-x"
  "app|start|--flags" "app|start|--flags|0x100000000" "show" "show|log" "show|log|-1"
  "show|log|0x100000000" "show|file-link|12abc" "show|setup|1" "reset-comm|now"
  "refresh-conduits|1" "probe|all"
  "comm|get|3" "comm|get|modem|network" "comm|set|modem|ON" "comm|set|modem|on|1" "comm|set|3|on"
  "app|3" "app|restart|--flags|-1" "show|log|+5" "show|file-link|0x" "show|log|4294967296")
foreach(case IN LISTS bad_arguments)
  if(case STREQUAL "-")
    set(arguments "")
  else()
    string(REPLACE "|" ";" arguments "${case}")
  endif()
  expect(STATUS 2 ARGS ${arguments} ERR "usage: blctl" EMPTY_OUT)
endforeach()

# Without a manager.
expect(STATUS 0 ARGS version
       OUT "^BlGetApiVersion: BL_OK \\(0x00000000\\): done; version = 0x00010001\n$")
expect_json(STATUS 0 INDEX 0 KEY version VALUE 65537 ARGS version)
expect_json(INDEX 0 KEY name VALUE BL_OK ARGS version)
expect(STATUS 11 ARGS status
       OUT "^BlCheckApiStatus: BL_ERR_NOT_RUNNING \\(0x10000001\\): the manager is not running\n$")
expect_json(STATUS 11 INDEX 0 KEY code VALUE 268435457 ARGS status)
expect(STATUS 11 ARGS sync-status OUT "BL_ERR_NOT_RUNNING")
expect(STATUS 11 ARGS show log 7 OUT "^BlDisplayLog: BL_ERR_NOT_RUNNING")
expect(STATUS 11 ARGS reset-comm OUT "^BlResetComm: BL_ERR_NOT_RUNNING")
expect(STATUS 11 ARGS refresh-conduits OUT "^BlRefreshConduitInfo: BL_ERR_NOT_RUNNING")
expect(STATUS 0 ARGS app stop OUT "^BlSetAppStatus: BL_OK")
# No program path stored: the empty path starts nothing.
expect(STATUS 18 ARGS app start -d OUT "^BlSetAppStatus: BL_ERR_LAUNCH_FAILED \\(0x10000008\\)")
expect(STATUS 11 ARGS probe OUT "BlGetApiVersion: BL_OK.*BlDisplayFileLink: BL_ERR_NOT_RUNNING")
expect_json(STATUS 11 INDEX 11 KEY call VALUE BlDisplayFileLink ARGS probe)

# The listener flags, read and written in the settings without a manager.
expect(STATUS 0 ARGS comm get
       OUT "local = on\n.*modem = off\n.*network = off\n$")
expect_json(INDEX 1 KEY modem VALUE 0 ARGS comm get)
expect(STATUS 0 ARGS comm set modem on OUT "^BlSetCommStatus: BL_OK \\(0x00000000\\): done\n$")
expect(STATUS 0 ARGS comm set local off)
# Only a real registry keeps what one run of blctl wrote for the next.
if(PERSISTENT_SETTINGS)
  expect_json(STATUS 0 INDEX 0 KEY modem VALUE 1 ARGS comm get modem)
  expect(STATUS 0 ARGS comm get local OUT "local = off")
endif()

execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)

if(failures)
  message(FATAL_ERROR "blctl:\n${failures}")
endif()
