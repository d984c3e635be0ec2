# The scenarios of the pages' samples, sourced by check_samples.sh: scenario_NAME sets up what the
# page's text says (the settings, the managers and their behaviour), then runs the block's
# commands and prints the transcript: "show" prints "$ COMMAND" as the page shows it and runs it,
# "run" runs it without the line. Every scenario starts with no manager and no settings.
#
# No output of a Windows program goes into a pipe here: the prefix's server, started by whichever
# program finds none running, and every manager keep the standard error (and output) they were
# started with, and a pipe stays open as long as they run. Their output goes to files.

blctl_exe="C:\\$blapi_folder\\$arch\\bin\\blctl.exe"
kit_exe="C:\\$blapi_folder\\testing\\$arch\\run-cases.exe"
manager_exe='C:\Program Files\Brimlet\reference-manager.exe'
core_key='HKEY_CURRENT_USER\Software\Calvora\Tevra Revurez\Core'
flags_key='HKEY_CURRENT_USER\Software\Calvora\Tevra Revurez\Brimlet Manager'

# A command line as a user types it (blctl, run-cases, reg, taskkill), run in the prefix.
run() {
  eval "set -- $1"
  command=$1
  shift
  case "$command" in
    blctl) wine_program "$blctl_exe" "$@" || true ;;
    run-cases) wine_program "$kit_exe" "$@" || true ;;
    reg | taskkill) wine_program "$command" "$@" || true ;;
    *) echo "scenarios.sh: no way to run $command" ;;
  esac
}
show() {
  printf '$ %s\n' "$1"
  run "$1"
}

# Every manager of the prefix ended: those doctor names (with a window, or of the configured
# program without one) by their process ids, as 64-bit Wine's taskkill finds no 64-bit program
# by its name, and by name as well.
end_managers() {
  for attempt in 1 2; do
    wine_program "$blctl_exe" doctor >"$scratch/left" 2>&1 || true
    for pid in $(grep -e 'manager windows' -e 'windowless processes' "$scratch/left" |
                   grep -o 'process [0-9][0-9]*' | sed 's/process //' | sort -u); do
      wine_program taskkill /F /PID "$pid" >/dev/null 2>&1 || true
    done
    wine_program taskkill /F /IM reference-manager.exe >/dev/null 2>&1 || true
  done
  wine_program "$blctl_exe" --timeout 5 wait stopped >/dev/null 2>&1 || true
}
forget_settings() {
  wine_program reg delete 'HKCU\Software\Calvora\Tevra Revurez' /f >/dev/null 2>&1 || true
}
reset_state() {
  end_managers
  forget_settings
}

# "BrimletPath" stored as TYPE (REG_SZ unless given); the listener flag NAME as TYPE and VALUE.
store_path() {
  wine_program reg add "$core_key" /v BrimletPath /t "${2:-REG_SZ}" /d "$1" /f >/dev/null 2>&1
}
store_flag() {
  wine_program reg add "$flags_key" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1
}

# The manager started by blctl with the behaviour the variables given ask for (NAME=VALUE, each
# BLAPI_REFMGR_NAME), its path stored first.
start_manager() {
  store_path "$manager_exe"
  (
    for setting in "$@"; do
      export "BLAPI_REFMGR_$setting"
    done
    run 'blctl app start'
  ) >/dev/null 2>&1
}
# A copy of the manager started directly, not waited for, as a second one or one without a window.
launch_manager() {
  (
    for setting in "$@"; do
      export "BLAPI_REFMGR_$setting"
    done
    wine_program "$manager_exe" >/dev/null 2>&1 &
  )
}
# The process id of the manager that answers.
manager_pid() {
  run 'blctl --json status' >"$scratch/status" 2>&1
  sed -n 's/.*"manager":{"pid":\([0-9]*\).*/\1/p' "$scratch/status"
}
# Waits (up to about 10 s) until doctor prints TEXT: a manager launched directly is running.
await_doctor() {
  for attempt in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    run 'blctl doctor' >"$scratch/doctor" 2>&1
    if grep -q "$1" "$scratch/doctor"; then
      return 0
    fi
    sleep 0.5
  done
}

# --- troubleshooting.md --------------------------------------------------------------------------

scenario_launch_failed_lines() {
  store_path 'C:\Program Files\Brimlet\manager.exe'
  run 'blctl app start'
}
scenario_launch_failed_json() {
  run 'blctl --json app start'
}
scenario_healthy() {
  start_manager
  run 'blctl doctor'
}
scenario_not_acknowledged() {
  start_manager REPLY_0=0
  run 'blctl doctor'
}
scenario_flag_seven() {
  start_manager
  store_flag Network REG_DWORD 7
  show 'blctl comm get network'
  show 'blctl doctor'
  show 'blctl comm set network on'
  show 'blctl comm get network'
}
scenario_flag_switched_again() {
  start_manager
  store_flag Network REG_DWORD 0
  show 'blctl comm set network on'
}
scenario_flag_as_text() {
  store_path "$manager_exe"
  store_flag Modem REG_SZ 1
  store_flag Network REG_DWORD 1
  show 'blctl comm get modem'
  show 'blctl comm set modem off'
  show 'blctl doctor'
}
scenario_flag_as_text_repaired() {
  store_path "$manager_exe"
  store_flag Modem REG_SZ 1
  show "reg add \"$flags_key\" /v \"Modem\" /t REG_DWORD /d 1 /f"
  show 'blctl comm get modem'
  show 'blctl comm set modem off'
}
scenario_refused_quit() {
  start_manager QUIT=refuse
  show 'blctl app stop'
  show 'blctl app restart'
  show 'blctl doctor'
}
scenario_refused_quit_ended() {
  start_manager QUIT=refuse
  show "taskkill /PID $(manager_pid) /F"
}
scenario_forced_stops() {
  start_manager HANG_CMD=1
  show 'blctl app stop --force'
  end_managers
  start_manager HANG_CMD=1
  show 'blctl --timeout 3 app stop --force'
  end_managers
  start_manager QUIT=refuse
  show 'blctl app stop --force'
}
# A 64-bit blctl on 64-bit Windows names both expansions of %ProgramFiles%, the page's 32-bit one
# the one it has.
scenario_path_expandable() {
  if [ "$arch" = x64 ]; then
    echo "a 64-bit blctl names both expansions of %ProgramFiles%"
    return 77
  fi
  store_path '%ProgramFiles%\Brimlet\reference-manager.exe' REG_EXPAND_SZ
  show 'blctl app start'
  show 'blctl doctor'
}
# The page shortens the path of 526 characters (527 bytes with its terminator).
scenario_path_too_long() {
  store_path "C:\\$(printf '%0501d' 0 | tr 0 d)\\reference-manager.exe"
  {
    show 'blctl app start'
    show 'blctl doctor'
  } >"$scratch/long" 2>&1
  sed 's/C:\\dddd*\\/C:\\ddd...\\/' "$scratch/long"
}
scenario_no_path() {
  show 'blctl app start'
  show 'blctl doctor'
}
scenario_path_to_nothing() {
  store_path 'C:\Program Files\Brimlet\manager.exe'
  show 'blctl app start'
  show 'blctl doctor'
}
scenario_path_to_folder() {
  store_path 'C:\Program Files\Brimlet'
  show 'blctl app start'
  show 'blctl doctor'
}
scenario_window_never() {
  store_path "$manager_exe"
  store_flag Modem REG_DWORD 0
  store_flag Network REG_DWORD 1
  (
    export BLAPI_REFMGR_WINDOW_DELAY=never
    show 'blctl --timeout 5 app start'
  )
  show 'blctl doctor'
}
scenario_bad_listener() {
  show 'blctl comm set fax on'
}
scenario_hung_reset() {
  start_manager HANG_CMD=3
  show 'blctl --timeout 2 reset-comm'
  show 'blctl doctor'
}
scenario_hung_ended() {
  start_manager HANG_CMD=3
  show "taskkill /PID $(manager_pid) /F"
  show 'blctl --timeout 5 wait stopped'
}
two_managers() {
  start_manager MULTIPLE_INSTANCES=1
  launch_manager MULTIPLE_INSTANCES=1
  await_doctor "manager windows: 2 of"
}
scenario_two_managers_doctor() {
  two_managers
  run 'blctl doctor'
}
scenario_two_managers_stop() {
  two_managers
  show 'blctl app stop'
  show 'blctl app stop'
}
# The start would wait the library's two minutes for a window; the page's limit ends it.
scenario_windowless_copy() {
  store_path "$manager_exe"
  launch_manager WINDOW_DELAY=never
  await_doctor "runs without a manager window"
  show 'blctl --timeout 10 app start'
}
scenario_refresh_replies() {
  start_manager REPLY_8=5
  show 'blctl refresh-conduits'
  end_managers
  start_manager REPLY_8=0x10000006
  show 'blctl refresh-conduits'
  show 'blctl --json refresh-conduits'
}
scenario_refresh_not_running() {
  show 'blctl refresh-conduits'
}
scenario_start() {
  store_path "$manager_exe"
  show 'blctl app start'
}
scenario_wait_and_stop() {
  start_manager
  show 'blctl wait running'
  show 'blctl app stop'
  show 'blctl wait stopped'
}

# --- testing-clients.md --------------------------------------------------------------------------

# A case file C:\tests\NAME of the lines given.
case_file() {
  name=$1
  shift
  printf '%s\r\n' "$@" >"$cases_folder/$name"
}
scenario_bad_case_file() {
  case_file cases.ini '[refused-quit]' 'refmgr.QUIT = refuse' 'expect.exit = four'
  run "run-cases 'C:\tests\cases.ini' -- '$blctl_exe' app stop"
}
scenario_foreign_manager() {
  start_manager
  case_file cases.ini '[normal]' 'expect.exit = 0'
  run "run-cases 'C:\tests\cases.ini' -- '$blctl_exe' status"
}
scenario_manager_log() {
  (
    export BLAPI_REFMGR_LOG='C:\tests\manager.log' BLAPI_REFMGR_QUIET=1
    store_path "$manager_exe"
    run 'blctl app start -v'
    run 'blctl status'
    run 'blctl comm set modem on'
    run 'blctl app stop'
  ) >/dev/null 2>&1
  # The window has gone when the stop returns; the process ends, and logs it, a moment later.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    ! grep -q '^exit ' "$cases_folder/manager.log" || break
    sleep 0.5
  done
  cat "$cases_folder/manager.log"
}
# The failures of log checks, of cases whose program asks the status of the manager the kit
# started and then stops it (cmd.exe running blctl twice); the page shows their FAIL lines.
log_check_failures() {
  run "run-cases 'C:\\tests\\cases.ini' -- 'C:\\windows\\system32\\cmd.exe' /c \
       '$blctl_exe status & $blctl_exe app stop'" >"$scratch/kit" 2>&1
  sed -n '/^FAIL/,$p' "$scratch/kit" | sed '/^[0-9][0-9]* passed, /,$d'
}
scenario_log_check_sequence() {
  case_file cases.ini '[quit-last]' 'manager = running' \
    'expect.log.sequence = window-created && window-destroyed && message cmd=1'
  log_check_failures
}
scenario_log_check_once() {
  case_file cases.ini '[quit-once]' 'manager = running' 'expect.log.once = message' \
    '[no-quit]' 'manager = running' 'expect.no-log = message cmd=1'
  log_check_failures
}
