# For the scripts that run blctl against the reference manager in the build's prefix: no settings
# but the manager's program path, where the library reads it (the manager's settings key, Core).
# Uses EMULATOR, CLEAN and MANAGER as the scripts are given them.
function(store_only_the_manager_path)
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
endfunction()
