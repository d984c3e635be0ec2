#!/bin/sh
# The whole story under Wine, in the build's own prefix: point the settings at the reference
# manager, then drive it with blctl: start it, ask its status, read and switch each listener,
# restart it with switches, show its dialogs and log, and stop it. Each step prints its command
# and blctl's line. Leaves no process running. Usage: demo.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
prefix="$build/wineprefix"
run="$here/cmake/wine-run.sh $prefix win32"
bin="$build/bin"
# The settings key as users type it, taken from the settings store's header that names it for the
# library, blctl and the tests (its C text, with each doubled backslash made one).
settings=$(sed -n 's/.*kSettingsBaseKeyForUsers\[\] = "\(.*\)";.*/\1/p' \
  "$here/src/facts/settings_key.h" | sed 's/\\\\/\\/g')
if [ -z "$settings" ]; then
  printf '%s\n' "demo.sh: no settings key in src/facts/settings_key.h" >&2
  exit 2
fi

failed=0
# A step: prints what it runs, runs it, and checks blctl's exit status against the expected one.
step() {
  expected=$1
  shift
  printf '\n$ blctl %s\n' "$*"
  status=0
  $run "$bin/blctl.exe" "$@" || status=$?
  if [ "$status" -ne "$expected" ]; then
    printf '  !! exit status %s, expected %s\n' "$status" "$expected"
    failed=1
  fi
}

printf '%s\n' "== BLAPI demo: the reference manager driven by blctl under Wine"
$run reg delete "$settings" /f >/dev/null 2>&1 || true
manager=$(WINEPREFIX="$prefix" WINEDEBUG=-all winepath -w "$bin/reference-manager.exe")
$run reg add "$settings\\Core" /v BrimletPath /t REG_SZ /d "$manager" /f >/dev/null
# printf '%s', not echo: echo would take the path's backslashes for escapes (\t, \b, ...).
printf 'settings: "%s\\Core" BrimletPath = %s\n' "$settings" "$manager"
# The reference manager logs what it was started with and what it received; shown at the end.
log="$build/demo-manager.log"
rm -f "$log"
BLAPI_REFMGR_LOG=$(WINEPREFIX="$prefix" WINEDEBUG=-all winepath -w "$log")
export BLAPI_REFMGR_LOG

step 11 status                       # not running yet: BL_ERR_NOT_RUNNING
step 0 app start
step 0 status
step 0 sync-status
step 0 comm get
step 0 comm set modem on
step 0 comm set local off
step 0 comm set network on
step 0 comm get
step 0 app restart -d -v -l1
step 0 status
step 0 show setup
step 0 show custom
step 0 show log 5
step 0 show file-link 7
step 0 reset-comm
step 0 refresh-conduits
step 0 comm set modem off
step 0 comm set local on
step 0 comm set network off
step 0 app stop
step 11 status                       # gone again
step 0 comm get                      # read from the settings, without the manager
step 0 version

printf '\n%s\n' "== what the manager saw (its log: how it was started, the messages and toggles it handled)"
sed -n 's/ qpc=[0-9]*//; /^start\|^message\|^toggle\|^exit/p' "$log" | tr -d '\r'

# Every program of the demo has ended; the prefix's server goes when its last client has gone.
WINEPREFIX="$prefix" wineserver -w
$run reg delete "$settings" /f >/dev/null 2>&1 || true
WINEPREFIX="$prefix" wineserver -w
if [ "$failed" -ne 0 ]; then
  printf '\n%s\n' "== demo: a step did not end as expected"
  exit 1
fi
printf '\n== demo: every step ended as expected; no process left running\n'
