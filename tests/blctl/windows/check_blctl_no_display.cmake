# doctor under Wine without a display: in a prefix of its own that has no null graphics driver,
# run with DISPLAY unset, no window can be created, so the manager could never create its own.
# doctor's trial window says so, with the null driver as the hint; the session and the window
# station are a user's. The build's own prefix keeps its null driver: nothing of it changes.
#
#   cmake -DBLCTL=blctl.exe -DPREFIX=dir -DARCH=win32|win64 -P check_blctl_no_display.cmake

cmake_minimum_required(VERSION 3.20)

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEARCH} "${ARCH}")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

# Made once per build tree, as Wine makes a prefix by itself: with no graphics driver set.
if(NOT EXISTS "${PREFIX}/.blapi-no-display-ready")
  file(REMOVE_RECURSE "${PREFIX}")
  execute_process(COMMAND wineboot -i RESULT_VARIABLE booted OUTPUT_QUIET ERROR_QUIET
                  TIMEOUT 300)
  execute_process(COMMAND wineserver -w)
  if(NOT booted EQUAL 0)
    message(FATAL_ERROR "wineboot -i in ${PREFIX}: ${booted}")
  endif()
  file(TOUCH "${PREFIX}/.blapi-no-display-ready")
endif()
# A driver setting left behind (by hand, say) would make this prefix a healthy one.
execute_process(COMMAND wine reg query "HKCU\\Software\\Wine\\Drivers" /v Graphics
                RESULT_VARIABLE has_driver OUTPUT_QUIET ERROR_QUIET)
if(has_driver EQUAL 0)
  message(FATAL_ERROR "${PREFIX} has a graphics driver set: remove the prefix and run again")
endif()

execute_process(COMMAND wine ${BLCTL} --json doctor RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
execute_process(COMMAND wineserver -k OUTPUT_QUIET ERROR_QUIET)

set(failures "")
if(NOT status EQUAL 1)
  string(APPEND failures "  doctor: exit status ${status}, expected 1 (a problem): ${out}${err}\n")
endif()
string(JSON count ERROR_VARIABLE problem LENGTH "${out}" checks)
if(problem)
  message(FATAL_ERROR "doctor printed no JSON object: ${problem}\n${out}${err}")
endif()
set(results "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${out}" checks ${index} check)
  string(JSON result GET "${out}" checks ${index} result)
  string(JSON message GET "${out}" checks ${index} message)
  string(JSON hint_type TYPE "${out}" checks ${index} hint)
  set(hint "")
  if(hint_type STREQUAL "STRING")
    string(JSON hint GET "${out}" checks ${index} hint)
  endif()
  if(name STREQUAL "session" AND NOT result STREQUAL "ok")
    string(APPEND failures "  session: ${result}: ${message}\n")
  elseif(name STREQUAL "window station" AND NOT result STREQUAL "ok")
    string(APPEND failures "  window station: ${result}: ${message}\n")
  elseif(name STREQUAL "trial window")
    set(seen_trial TRUE)
    if(NOT result STREQUAL "problem" OR NOT message MATCHES "cannot be created")
      string(APPEND failures "  trial window: ${result}: ${message}\n")
    endif()
    # The null graphics driver, as a command, and a display.
    if(NOT hint MATCHES "Wine\\\\Drivers\" /v Graphics /d null /f" OR NOT hint MATCHES "DISPLAY")
      string(APPEND failures "  trial window's hint names neither the null driver nor a display: ${hint}\n")
    endif()
  endif()
endforeach()
if(NOT seen_trial)
  string(APPEND failures "  no trial window line: ${out}\n")
endif()
if(failures)
  message(FATAL_ERROR "doctor without a display:\n${failures}")
endif()
