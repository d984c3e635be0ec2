# Runs a fuzzer once over every file in the given folders, with no exploration: a committed corpus
# and its saved crash inputs. Fails when the fuzzer reports anything.
#
#   cmake -DFUZZER=path -DINPUTS=folder|folder... -P run_corpus.cmake
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" folders "${INPUTS}")
set(inputs "")
foreach(folder IN LISTS folders)
  file(GLOB found LIST_DIRECTORIES false "${folder}/*")
  list(FILTER found EXCLUDE REGEX "/README[^/]*$")
  list(APPEND inputs ${found})
endforeach()
list(SORT inputs)
list(LENGTH inputs count)
if(count EQUAL 0)
  message(FATAL_ERROR "no inputs in ${INPUTS}")
endif()

# Given files rather than folders, libFuzzer runs each once and stops.
execute_process(COMMAND ${FUZZER} -rss_limit_mb=2048 ${inputs}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}) over ${count} inputs:\n${output}")
endif()
message(STATUS "${count} inputs run")
