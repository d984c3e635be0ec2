#!/bin/sh
# run.sh: builds example.wxs with wixl for one architecture, fixes it with wixl-fixup.sh, and runs
# msiexec through cases.ini with run-cases.exe under Wine, headless, in a Wine prefix of its own.
#   sh run.sh x86|x64 BLAPI_FOLDER FIXUP TESTING_FOLDER WORK_FOLDER [RUN-CASES OPTIONS...]
# BLAPI_FOLDER holds include/blapi.wxi and bin/blapi-msi.dll (the zip's x86/ or x64/ folder);
# FIXUP is wixl-fixup.sh (the zip's installer/msi/wixl-fixup.sh); TESTING_FOLDER holds
# run-cases.exe and reference-manager.exe (the zip's testing/x86/ or testing/x64/). WORK_FOLDER
# gets the package (example.msi), the case file, the prefix, each case's folder (cases/, where
# the package installs and msiexec writes its log, msi.log) and report.xml. Options such as --only
# go to run-cases.exe. Exits with run-cases.exe's status, or 1 when the run was stopped or killed
# before it reported every case passed.
set -eu
if [ $# -lt 5 ]; then
  echo "usage: sh run.sh x86|x64 BLAPI_FOLDER FIXUP TESTING_FOLDER WORK_FOLDER [OPTIONS...]" >&2
  exit 2
fi
case "$1" in
  x86) arch=x86 wine_arch=win32 ;;
  x64) arch=x64 wine_arch=win64 ;;
  *) echo "run.sh: the architecture is x86 or x64" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
blapi=$(cd "$2" && pwd)
fixup=$3
testing=$(cd "$4" && pwd)
mkdir -p "$5"
work=$(cd "$5" && pwd)
shift 5

# Build: blapi.wxi from the include folder, blapi-msi.dll from bin/, the plug-in file from here;
# then the rollback action's type, which wixl cannot write. wixl 0.101 finds a SourceFile only
# by a path relative to the folder it runs in, so BlapiBin is given so. The case file is copied
# too, so that the work folder holds everything the run reads (run-cases.exe keeps the saved
# settings in the profile's folder, <LocalAppData>\BLAPI\run-cases\run-record).
bin=$(realpath --relative-to="$here" "$blapi/bin")
(cd "$here" && wixl -a "$arch" -I "$blapi/include" -D BlapiBin="$bin" \
  -o "$work/example.msi" example.wxs)
sh "$fixup" "$work/example.msi"
cp "$here/cases.ini" "$work/"
# Each case installs into its folder: a folder left by an earlier run would satisfy expect.file.
# Only a cases/ folder that a run of this script made (it carries the mark) is removed: any other
# is the user's, and is kept.
if [ -e "$work/cases" ] && [ ! -f "$work/cases/.made-by-run" ]; then
  echo "run.sh: $work/cases is not a folder this script made: move it away or give another WORK_FOLDER" >&2
  exit 2
fi
rm -rf "$work/cases"
mkdir "$work/cases" && : >"$work/cases/.made-by-run"

# A prefix of its own, made once (or RUN_PREFIX, one made so before, the example installer's,
# say): headless with the null graphics driver, which the server reads when it starts (so it is
# stopped after the setting), and quiet.
export WINEPREFIX="${RUN_PREFIX:-$work/wineprefix}" WINEARCH="$wine_arch" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installers
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  # -k only asks the server to end; -w waits until it has, so that no later start races it.
  wineserver -k || true
  wineserver -w || true
  touch "$WINEPREFIX/.ready"
fi
# A package of an earlier run that is still registered would make each install a maintenance
# run: remove it (its removal finds no manager and changes nothing else).
wine msiexec /x "$(winepath -w "$work/example.msi")" /qn >/dev/null 2>&1 || true

# The cases' folder in its Windows form; the kit runs msiexec from the work folder, where each
# case names the package example.msi.
cases=$(winepath -w "$work/cases")
cd "$work"
# A report left by an earlier run would be read as this one's.
rm -f "$work/report.xml"

# The run in a session of its own, so that a TERM, HUP or INT sent to this script reaches it as
# Ctrl+C: Wine turns SIGINT into Ctrl+C, on which run-cases.exe ends the case, puts the settings
# back and reports; a Windows program cannot catch TERM or HUP, and one killed by them leaves the
# settings for the next run to put back.
run="" stopped=""
trap 'stopped=1; [ -z "$run" ] || kill -INT -"$run" 2>/dev/null || true' TERM HUP INT
setsid wine "$testing/run-cases.exe" "$work/cases.ini" --keep "$cases" --junit "$work/report.xml" \
  "$@" -- 'C:\windows\system32\msiexec.exe' &
run=$!
[ -z "$stopped" ] || kill -INT -"$run" 2>/dev/null || true
status=0
while :; do
  wait "$run" && status=0 || status=$?
  kill -0 "$run" 2>/dev/null || break  # a signal ended the wait, not the run
done
trap - TERM HUP INT
wineserver -w  # until every program of the prefix has ended

# The status alone can read a killed run as a success (under Wine a 64-bit run-cases.exe runs
# through start.exe, which then returns 0): a run that passed wrote, last, a report with no
# failure and no case left not run.
passed='<testsuite [^>]*failures="0" errors="0" [^>]*skipped="0">'
if [ "$status" -eq 0 ] && { [ -n "$stopped" ] || ! grep -q "$passed" "$work/report.xml" 2>/dev/null; }; then
  echo "run.sh: the run was stopped or killed before it reported every case passed" >&2
  status=1
fi
exit "$status"
