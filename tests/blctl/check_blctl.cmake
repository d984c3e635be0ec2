# blctl as a user or a script runs it, one table of cases: the arguments, the exit status, and
# what the output must hold; --json lines are parsed as JSON. Two parts, run as two tests at once:
# PART=usage, help and bad arguments, which call nothing and so need neither the settings nor the
# manager's desktop; and PART=calls, the calls, which start and end with no settings stored and no
# manager running (on the host every run of blctl has an empty registry anyway). Without PART,
# both.
#
#   cmake -DBLCTL=blctl -DCLEAN=blapi_clean_settings [-DEMULATOR=runner;args]
#         [-DPERSISTENT_SETTINGS=ON] [-DPART=usage|calls] -P check_blctl.cmake

cmake_minimum_required(VERSION 3.20)

set(failures "")
# The Windows build's blctl can look for the manager's windows; the native build's cannot.
string(REGEX MATCH "\\.exe$" WINDOWS "${BLCTL}")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# Runs blctl with the arguments; sets `status`, `out` and `err`. The output goes through files:
# Wine's own helper processes inherit the streams and outlive the program by seconds, so a pipe
# would stay open until they have gone.
if(NOT DEFINED PART)
  set(PART all)
endif()
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_commands_${PART}.out")
set(err_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_commands_${PART}.err")
function(run_blctl)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}")
  file(READ "${out_file}" output)
  file(READ "${err_file}" errors)
  string(REPLACE "\r\n" "\n" output "${output}")
  string(REPLACE "\r\n" "\n" errors "${errors}")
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

# expect_json(INDEX i KEY k... VALUE v ARGS ... [ERRORS]): field k (a path of keys and indexes)
# of the i-th JSON line equals v ("null": is null); of the error stream's lines with ERRORS.
function(expect_json)
  cmake_parse_arguments(PARSE_ARGV 0 J "ERRORS" "INDEX;VALUE;STATUS" "ARGS;KEY")
  run_blctl(--json ${J_ARGS})
  if(J_ERRORS)
    set(out "${err}")
  endif()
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
    # A JSON null reads as an empty text; its type tells it apart.
    if(J_VALUE STREQUAL "null")
      string(JSON value ERROR_VARIABLE problem TYPE "${line}" ${J_KEY})
      string(TOLOWER "${value}" value)
    else()
      string(JSON value ERROR_VARIABLE problem GET "${line}" ${J_KEY})
    endif()
    string(REPLACE ";" "." J_KEY "${J_KEY}")
    if(problem)
      fail("blctl --json ${shown}: line ${J_INDEX} '${line}': ${problem}")
    elseif(NOT value STREQUAL J_VALUE)
      fail("blctl --json ${shown}: ${J_KEY} is '${value}', expected '${J_VALUE}'")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

if(NOT PART STREQUAL "calls")
# Help and bad arguments: help exits 0; a bad argument exits 2, prints a usage line on the error
# stream and calls nothing (nothing on the output stream).
expect(STATUS 0 ARGS --help OUT "usage: blctl \\[--json\\] \\[--timeout SECONDS\\] COMMAND")
# The exit statuses that help lists, each with what it means.
expect(STATUS 0 ARGS --help OUT "1 when doctor.*4 when the output.*124 when --timeout")
expect(STATUS 0 ARGS help doctor OUT "Exits 0 when no check found a problem")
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
  "app|3" "app|restart|--flags|-1" "show|log|+5" "show|file-link|0x" "show|log|4294967296"
  "help|bogus" "help|app|comm" "wait" "wait|soon" "wait|running|now" "doctor|now"
  "show|log|1e3" "show|log|0x1g" "show|log| 5" "--timeout"
  "--timeout|x|status" "--timeout|-1|status" "--timeout|86401|status" "status|--timeout"
  "--version|extra" "--|status" "--bogus" "-x|status")
foreach(case IN LISTS bad_arguments)
  if(case STREQUAL "-")
    set(arguments "")
  else()
    string(REPLACE "|" ";" arguments "${case}")
  endif()
  expect(STATUS 2 ARGS ${arguments} ERR "usage: blctl" EMPTY_OUT)
endforeach()

# Each kind of bad word has its own message: a word that names no command, an option blctl does
# not know, "--", and --version with more words.
expect(STATUS 2 ARGS frobnicate ERR "^blctl: unknown command 'frobnicate'\n" EMPTY_OUT)
expect(STATUS 2 ARGS --bogus status ERR "^blctl: unknown option '--bogus' \\(the options" EMPTY_OUT)
expect(STATUS 2 ARGS -- status ERR "^blctl: '--' is not used by blctl" EMPTY_OUT)
expect(STATUS 2 ARGS --version extra ERR "^blctl: --version takes no command or arguments" EMPTY_OUT)
expect(STATUS 2 ARGS extra --version ERR "^blctl: --version takes no command" EMPTY_OUT)

# A usage error with --json is one JSON object on the error stream, and nothing on the output.
expect_json(STATUS 2 ERRORS INDEX 0 KEY error VALUE usage ARGS comm set modem)
expect_json(STATUS 2 ERRORS INDEX 0 KEY command VALUE comm ARGS comm set modem)
expect_json(STATUS 2 ERRORS INDEX 0 KEY command VALUE null ARGS help bogus)
expect(STATUS 2 ARGS --json frobnicate EMPTY_OUT ERR "^{\"error\":\"usage\"")

# --version names blctl's version and the library's. The default time limits, the exit status
# of a library that could not be loaded.
expect(STATUS 0 ARGS --help OUT "Without it: 30 s for
status, sync-status, reset-comm, refresh-conduits, comm set and probe; 40 s for app
stop; 160 s for app start and app restart")
expect(STATUS 0 ARGS --help OUT "5 when BLAPI.dll could not be loaded")
# help builds its sentence of time limits from a table of the commands in its order: each command
# that help lists is named there.
run_blctl(--help)
string(REGEX MATCH "Commands:\n(.*)\n\nOptions" listing "${out}")
string(REGEX MATCHALL "\n  [a-z-]+" listed "\n${CMAKE_MATCH_1}")
string(REGEX MATCH "Without it: ([^.]*)\\." limits "${out}")
string(REPLACE "\n" " " limits " ${CMAKE_MATCH_1} ")
if(NOT listed)
  fail("blctl --help: no commands listed:\n    ${out}")
endif()
foreach(command IN LISTS listed)
  string(STRIP "${command}" command)
  if(NOT limits MATCHES " ${command}[ ,;]")
    fail("blctl --help: ${command} has no time limit in '${limits}'")
  endif()
endforeach()
expect_json(STATUS 0 INDEX 0 KEY note VALUE null ARGS --version)
expect(STATUS 0 ARGS --version OUT "^blctl [0-9]+\\.[0-9]+; .*; interface version 0x00010001\n$")
expect_json(STATUS 0 INDEX 0 KEY interface_version VALUE 65537 ARGS --version)
endif()

if(NOT PART STREQUAL "usage")
execute_process(COMMAND ${EMULATOR} ${CLEAN} RESULT_VARIABLE cleaned OUTPUT_QUIET ERROR_QUIET)
if(NOT cleaned EQUAL 0)
  message(FATAL_ERROR "could not clean the settings: ${cleaned}")
endif()

# Numbers are decimal or 0x hexadecimal: a leading zero makes no octal and no error.
foreach(number IN ITEMS 010 08 0777 0x1F 0X1f 4294967295 0xFFFFFFFF)
  expect(STATUS 11 ARGS show log ${number} OUT "^BlDisplayLog: BL_ERR_NOT_RUNNING")
endforeach()

# Options stand anywhere; --timeout 0 sets no limit.
expect(STATUS 11 ARGS status --timeout 30 OUT "^BlCheckApiStatus: BL_ERR_NOT_RUNNING")
expect(STATUS 11 ARGS --timeout 0 status OUT "^BlCheckApiStatus: BL_ERR_NOT_RUNNING")

# Output that cannot be written (a full device) is exit status 4, whatever the call returned.
if(EXISTS /dev/full)
  execute_process(COMMAND ${EMULATOR} ${BLCTL} version RESULT_VARIABLE result
                  OUTPUT_FILE /dev/full ERROR_FILE "${err_file}")
  if(NOT result STREQUAL "4")
    fail("blctl version > /dev/full: exit status ${result}, expected 4")
  endif()
  execute_process(COMMAND ${EMULATOR} ${BLCTL} --json status RESULT_VARIABLE result
                  OUTPUT_FILE /dev/full ERROR_FILE "${err_file}")
  if(NOT result STREQUAL "4")
    fail("blctl --json status > /dev/full: exit status ${result}, expected 4")
  endif()
endif()

# Without a manager.
expect(STATUS 0 ARGS version
       OUT "^BlGetApiVersion: BL_OK \\(0x00000000\\): done; version = 0x00010001\n$")
expect_json(STATUS 0 INDEX 0 KEY version VALUE 65537 ARGS version)
expect_json(INDEX 0 KEY name VALUE BL_OK ARGS version)
expect(STATUS 11 ARGS status
       OUT "^BlCheckApiStatus: BL_ERR_NOT_RUNNING \\(0x10000001\\): the manager is not running\n$")
expect_json(STATUS 11 INDEX 0 KEY code VALUE 268435457 ARGS status)
# A call that talks to the manager names it: null, none was there. comm set explains itself.
expect_json(STATUS 11 INDEX 0 KEY manager VALUE null ARGS status)
expect_json(STATUS 11 INDEX 0 KEY manager VALUE null ARGS show log 1)
expect_json(STATUS 0 INDEX 0 KEY manager VALUE null ARGS app stop)
expect_json(STATUS 0 INDEX 0 KEY explanation VALUE null ARGS comm set network off)
# The library promises no system reason with BL_ERR_NOT_RUNNING.
expect_json(STATUS 11 INDEX 0 KEY system_error VALUE null ARGS status)
expect_json(STATUS 11 INDEX 0 KEY system_message VALUE null ARGS status)
expect_json(STATUS 11 INDEX 0 KEY syncing VALUE null ARGS sync-status)
expect_json(STATUS 11 INDEX 0 KEY reply VALUE null ARGS refresh-conduits)
expect(STATUS 11 ARGS sync-status OUT "BL_ERR_NOT_RUNNING")
expect(STATUS 11 ARGS show log 7 OUT "^BlDisplayLog: BL_ERR_NOT_RUNNING")
expect(STATUS 11 ARGS reset-comm OUT "^BlResetComm: BL_ERR_NOT_RUNNING")
expect(STATUS 11 ARGS refresh-conduits OUT "^BlRefreshConduitInfo: BL_ERR_NOT_RUNNING")
expect(STATUS 0 ARGS app stop OUT "^BlSetAppStatus: BL_OK")
# No program path stored: the empty path starts nothing. The launch's own error
# (ERROR_PATH_NOT_FOUND for the empty path) is the cause, and the path line says none is set.
expect(STATUS 18 ARGS app start -d
       OUT "^BlSetAppStatus: BL_ERR_LAUNCH_FAILED \\(0x10000008\\)[^\n]*\ncause: [^\n]+ \\(system error 3\\)\npath: none set \\(no value BrimletPath in HKEY_CURRENT_USER\\\\Software\\\\Calvora\\\\Tevra Revurez\\\\Core\\)\n$")
expect_json(STATUS 18 INDEX 0 KEY system_error VALUE 3 ARGS app start)
expect_json(STATUS 18 INDEX 0 KEY path set VALUE OFF ARGS app start)
expect_json(STATUS 18 INDEX 0 KEY path value VALUE BrimletPath ARGS app start)
expect_json(STATUS 18 INDEX 0 KEY flags VALUE 18 ARGS app start -d -v)
# A stop has the same keys, the path null.
expect_json(STATUS 0 INDEX 0 KEY path VALUE null ARGS app stop)
expect(STATUS 11 ARGS probe OUT "BlGetApiVersion: BL_OK.*BlDisplayFileLink: BL_ERR_NOT_RUNNING")
expect_json(STATUS 11 INDEX 11 KEY call VALUE BlDisplayFileLink ARGS probe)

# The listener flags, read and written in the settings without a manager.
expect(STATUS 0 ARGS comm get
       OUT "local = on\n.*modem = off\n.*network = off\n$")
expect_json(INDEX 1 KEY listener VALUE modem ARGS comm get)
expect_json(INDEX 1 KEY state VALUE 0 ARGS comm get)
expect_json(INDEX 0 KEY state VALUE 0 ARGS comm get network)
expect_json(INDEX 0 KEY state VALUE 1 ARGS comm set modem on)
expect(STATUS 0 ARGS comm set modem on OUT "^BlSetCommStatus: BL_OK \\(0x00000000\\): done\n$")
expect(STATUS 0 ARGS comm set local off)
# Only a real registry keeps what one run of blctl wrote for the next.
if(PERSISTENT_SETTINGS)
  expect_json(STATUS 0 INDEX 0 KEY state VALUE 1 ARGS comm get modem)
  expect(STATUS 0 ARGS comm get local OUT "local = off")
endif()

# doctor on no settings at all: the missing path is the one problem (exit 1); each check is one
# line, the problem followed by its hint, and the last line counts them. (Under memcheck an error
# also exits 1: the lines tell.)
execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)
expect(STATUS 1 ARGS doctor
       OUT "^(ok|note) +library: [^\n]*interface version 0x00010001\n.*problem path: none set [^\n]*\n +hint: [^\n]*reg add \"HKEY_CURRENT_USER\\\\Software\\\\Calvora\\\\Tevra Revurez\\\\Core\" /v \"BrimletPath\" /t REG_SZ .*note +listener Network: not stored: the default applies \\(off\\)\n1 problem, [0-9]+ notes?\n$")
expect_json(STATUS 1 INDEX 0 KEY problems VALUE 1 ARGS doctor)
expect_json(STATUS 1 INDEX 0 KEY checks 3 check VALUE path ARGS doctor)
expect_json(STATUS 1 INDEX 0 KEY checks 3 result VALUE problem ARGS doctor)

# wait looks for windows, which only the Windows build can: there, with no manager, "stopped" is
# reached at once and "running" runs out of time; the native build says it cannot watch.
if(WINDOWS)
  expect(STATUS 0 ARGS wait stopped OUT "^wait stopped: reached")
  expect(STATUS 124 ARGS --timeout 1 wait running OUT "^wait running: not reached within 1 s\n$")
  expect_json(STATUS 124 INDEX 0 KEY reached VALUE OFF ARGS wait running --timeout 1)
else()
  expect(STATUS 1 ARGS wait stopped EMPTY_OUT ERR "not available on this build")
endif()

execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)
endif()

if(failures)
  message(FATAL_ERROR "blctl:\n${failures}")
endif()
