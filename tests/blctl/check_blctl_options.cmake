# Every option that takes a value reads the same as `--name VALUE` and as `--name=VALUE`: the
# tool's --timeout and app start's --flags, before and after the command; a missing or bad value
# is a usage error in both forms. With no settings stored, a start has no program to launch and
# fails at once, which shows the flags it was given without starting anything.
#
#   cmake -DBLCTL=blctl -DCLEAN=blapi_clean_settings [-DEMULATOR=runner;args]
#         -P check_blctl_options.cmake

cmake_minimum_required(VERSION 3.20)

set(failures "")
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_options.out")
set(err_file "${CMAKE_CURRENT_BINARY_DIR}/blctl_options.err")

execute_process(COMMAND ${EMULATOR} ${CLEAN} RESULT_VARIABLE cleaned OUTPUT_QUIET ERROR_QUIET)
if(NOT cleaned EQUAL 0)
  message(FATAL_ERROR "could not clean the settings: ${cleaned}")
endif()

# expect(STATUS n OUT regex ARGS ...), the output being standard output and error together.
function(expect)
  cmake_parse_arguments(PARSE_ARGV 0 E "" "STATUS;OUT" "ARGS")
  execute_process(COMMAND ${EMULATOR} ${BLCTL} ${E_ARGS} RESULT_VARIABLE status
                  OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}")
  file(READ "${out_file}" out)
  file(READ "${err_file}" err)
  string(REPLACE ";" " " shown "${E_ARGS}")
  if(NOT status STREQUAL E_STATUS)
    string(APPEND failures "  blctl ${shown}: exit status ${status}, expected ${E_STATUS}\n"
                           "    out: ${out}    err: ${err}\n")
  elseif(NOT "${out}${err}" MATCHES "${E_OUT}")
    string(APPEND failures "  blctl ${shown}: output does not match '${E_OUT}':\n    ${out}${err}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(version "BlGetApiVersion: BL_OK")
foreach(form "--timeout;5" "--timeout=5")
  expect(STATUS 0 OUT "${version}" ARGS ${form} version)
  expect(STATUS 0 OUT "${version}" ARGS version ${form})
endforeach()
# --timeout=0 is a limit of none, as --timeout 0 is.
foreach(form "--timeout;0" "--timeout=0")
  expect(STATUS 0 OUT "${version}" ARGS ${form} version)
endforeach()
foreach(bad "--timeout=" "--timeout=abc" "--timeout=5=6")
  expect(STATUS 2 OUT "--timeout needs a number of seconds" ARGS ${bad} version)
endforeach()
expect(STATUS 2 OUT "--timeout needs a number of seconds" ARGS version --timeout)

# BL_ERR_LAUNCH_FAILED (18): no path, so nothing starts; the flags as given.
foreach(form "--flags;0x113" "--flags=0x113")
  expect(STATUS 18 OUT "\"flags\":275" ARGS --json app start ${form})
endforeach()
expect(STATUS 18 OUT "\"flags\":274" ARGS --json app start -d --flags=0x110)
foreach(bad "--flags=" "--flags=x1")
  expect(STATUS 2 OUT "--flags needs a 32-bit value" ARGS app start ${bad})
endforeach()

file(REMOVE "${out_file}" "${err_file}")
execute_process(COMMAND ${EMULATOR} ${CLEAN} OUTPUT_QUIET ERROR_QUIET)
if(failures)
  message(FATAL_ERROR "blctl option forms:\n${failures}")
endif()
