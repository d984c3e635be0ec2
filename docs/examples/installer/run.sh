#!/bin/sh
# run.sh: builds installer.nsi with makensis for one architecture and runs it silently through
# cases.ini with run-cases.exe under Wine, headless, in a Wine prefix of its own; then its
# uninstaller through uninstall-cases.ini, on the folders those cases installed.
#   sh run.sh x86|x64 BLAPI_FOLDER TESTING_FOLDER WORK_FOLDER [RUN-CASES OPTIONS...]
# BLAPI_FOLDER holds include/blapi.nsh and bin/ with BLAPI.dll and blctl.exe (the zip's x86/ or
# x64/ folder); TESTING_FOLDER holds run-cases.exe and reference-manager.exe (the zip's
# testing/x86/ or testing/x64/). WORK_FOLDER gets the installer, the case files, the prefix, each
# case's folder (cases/, where the installer installs), report.xml, and, for the uninstaller's
# cases, example-uninstaller.exe and uninstall-report.xml. Options such as --only go to
# run-cases.exe for the installer's cases; the uninstaller's run only in a run without options,
# since each removes what one of the installer's cases installed. Exits with run-cases.exe's
# status (the first run's that failed), or 1 when a run was stopped or killed before it reported
# every case passed.
set -eu
if [ $# -lt 4 ]; then
  echo "usage: sh run.sh x86|x64 BLAPI_FOLDER TESTING_FOLDER WORK_FOLDER [OPTIONS...]" >&2
  exit 2
fi
case "$1" in
  x86) target="" wine_arch=win32 ;;
  x64) target="-DX64" wine_arch=win64 ;;
  *) echo "run.sh: the architecture is x86 or x64" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
blapi=$(cd "$2" && pwd)
testing=$(cd "$3" && pwd)
mkdir -p "$4"
work=$(cd "$4" && pwd)
shift 4

# Build: blapi.nsh from the include folder; BLAPI.dll and blctl.exe packed from bin/. The case
# files are copied too, so that the work folder holds everything the run reads (run-cases.exe keeps
# the saved settings in the profile's folder, <LocalAppData>\BLAPI\run-cases\run-record).
makensis -V2 -WX $target -DBLAPI_BIN="$blapi/bin" -DBLAPI_INCLUDE="$blapi/include" \
  -DOUTFILE="$work/example-installer.exe" "$here/installer.nsi"
cp "$here/cases.ini" "$here/uninstall-cases.ini" "$work/"
# Each case installs into its folder: a folder left by an earlier run would satisfy expect.file.
# Only a cases/ folder that a run of this script made (it carries the mark) is removed: any other
# is the user's, and is kept.
if [ -e "$work/cases" ] && [ ! -f "$work/cases/.made-by-run" ]; then
  echo "run.sh: $work/cases is not a folder this script made: move it away or give another WORK_FOLDER" >&2
  exit 2
fi
rm -rf "$work/cases"
mkdir "$work/cases" && : >"$work/cases/.made-by-run"

# A prefix of its own, made once: headless with the null graphics driver, which the server reads
# when it starts (so it is stopped after the setting), and quiet.
export WINEPREFIX="$work/wineprefix" WINEARCH="$wine_arch" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installers
if [ ! -f "$WINEPREFIX/.ready" ]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  # -k only asks the server to end; -w waits until it has, so that no later start races it.
  wineserver -k || true
  wineserver -w || true
  touch "$WINEPREFIX/.ready"
fi

# The cases' folder in its Windows form: the kit hands it to the installer as /D={case}\app.
cases=$(winepath -w "$work/cases")
# Reports left by an earlier run would be read as this one's; so would its uninstaller.
rm -f "$work/report.xml" "$work/uninstall-report.xml" "$work/example-uninstaller.exe"

# One run of run-cases.exe: CASE_FILE REPORT PROGRAM [OPTIONS...]; sets status. The run is in a
# session of its own, so that a TERM, HUP or INT sent to this script reaches it as Ctrl+C: Wine
# turns SIGINT into Ctrl+C, on which run-cases.exe ends the case, puts the settings back and
# reports; a Windows program cannot catch TERM or HUP, and one killed by them leaves the settings
# for the next run to put back.
run="" stopped=""
trap 'stopped=1; [ -z "$run" ] || kill -INT -"$run" 2>/dev/null || true' TERM HUP INT
run_cases() {
  case_file=$1 report=$2 program=$3
  shift 3
  setsid wine "$testing/run-cases.exe" "$work/$case_file" --keep "$cases" --junit "$report" \
    "$@" -- "$program" &
  run=$!
  [ -z "$stopped" ] || kill -INT -"$run" 2>/dev/null || true
  status=0
  while :; do
    wait "$run" && status=0 || status=$?
    kill -0 "$run" 2>/dev/null || break  # a signal ended the wait, not the run
  done
  run=""
  wineserver -w  # until every program of the prefix has ended
  # The status alone can read a killed run as a success (under Wine a 64-bit run-cases.exe runs
  # through start.exe, which then returns 0): a run that passed wrote, last, a report with no
  # failure and no case left not run.
  passed='<testsuite [^>]*failures="0" errors="0" [^>]*skipped="0">'
  if [ "$status" -eq 0 ] && { [ -n "$stopped" ] || ! grep -q "$passed" "$report" 2>/dev/null; }; then
    echo "run.sh: the run was stopped or killed before it reported every case passed" >&2
    status=1
  fi
}

with_options=$#
run_cases cases.ini "$work/report.xml" "$work/example-installer.exe" "$@"
# The uninstaller that [stopped] wrote, copied out of its folder: run in place (_?=) from the
# folder it removes, it could not remove itself.
if [ "$status" -eq 0 ] && [ "$with_options" -eq 0 ] && [ -z "$stopped" ]; then
  cp "$work/cases/stopped/app/uninstall.exe" "$work/example-uninstaller.exe"
  run_cases uninstall-cases.ini "$work/uninstall-report.xml" "$work/example-uninstaller.exe"
fi
trap - TERM HUP INT
exit "$status"
