#!/bin/sh
# run.sh: builds installer.nsi with makensis for one architecture and runs it silently through
# cases.ini with run-cases.exe under Wine, headless, in a Wine prefix of its own.
#   sh run.sh x86|x64 BLAPI_FOLDER TESTING_FOLDER WORK_FOLDER [RUN-CASES OPTIONS...]
# BLAPI_FOLDER holds include/blapi.nsh and bin/ with BLAPI.dll and blctl.exe (the zip's x86/ or
# x64/ folder); TESTING_FOLDER holds run-cases.exe and reference-manager.exe (the zip's
# testing/x86/ or testing/x64/). WORK_FOLDER gets the installer, the case file, the prefix, each
# case's folder (cases/, where the installer installs) and report.xml. Options such as --only go
# to run-cases.exe. Exits with run-cases.exe's status.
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
# file is copied too: run-cases.exe keeps the saved settings beside it.
makensis -V2 -WX $target -DBLAPI_BIN="$blapi/bin" -DBLAPI_INCLUDE="$blapi/include" \
  -DOUTFILE="$work/example-installer.exe" "$here/installer.nsi"
cp "$here/cases.ini" "$work/"
# Each case installs into its folder: a folder left by an earlier run would satisfy expect.file.
rm -rf "$work/cases"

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
status=0
wine "$testing/run-cases.exe" "$work/cases.ini" --keep "$cases" --junit "$work/report.xml" \
  "$@" -- "$work/example-installer.exe" || status=$?
wineserver -w  # until every program of the prefix has ended
exit "$status"
