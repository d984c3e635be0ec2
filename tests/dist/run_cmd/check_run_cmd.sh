#!/bin/sh
# The examples' run.cmd as a Windows user runs them: from the unpacked zip, copied to a folder
# whose path holds spaces, with `cmd /c run.cmd` under Wine, each architecture in a prefix of its
# own (a 64-bit one, whose machine is x64, and a 32-bit one, whose machine is x86). Checks that
# the testing example runs its cases with the client the zip ships for the machine's architecture
# or the one named, no compiler being there; exits with the case runner's status (a failing run
# too); refuses --build without a compiler, saying where to get one; and that the installer
# example, with no NSIS to be found, says where to get it, and with makensis.exe where NSIS's
# installer puts it, builds the installer for the architecture with the zip's files and runs its
# cases, and without options its uninstaller's cases after them. Debian's makensis is a Linux program, which a batch file under Wine cannot run: the
# makensis.exe there is fake_makensis.c (compiled with CC), which records its arguments and hands
# over the installer that Debian's MAKENSIS built from the same script. Usage:
#   check_run_cmd.sh UNPACKED_ZIP_FOLDER WORK_FOLDER WINE_RUN CC MAKENSIS
set -eu
zip=$1
work=$2
wine_run=$3
cc=$4
makensis=$5
here=$(cd "$(dirname "$0")" && pwd)
cases="normal,already-running,listener-stored-as-text,refused-quit,never-closes,toggle-not-stored,exits-on-quit,late-answer,path-to-nothing,no-path"
rm -rf "$work/the zip, unpacked"
mkdir -p "$work/the zip, unpacked"
cp -R "$zip" "$work/the zip, unpacked/"
root="$work/the zip, unpacked/$(basename "$zip")"
# The stand-in makensis.exe of an earlier run is not in the prefix, which a run keeps.
nsis="$work/prefix-win64/drive_c/Program Files (x86)/NSIS"
rm -rf "$nsis"
failed=0

# Fails when $status is not STATUS or $out lacks any of the TEXTS.
expect() {
  what=$1 expected=$2
  shift 2
  problem=""
  [ "$status" -eq "$expected" ] || problem="exit $status, expected $expected"
  for text in "$@"; do
    case "$out" in
      *"$text"*) ;;
      *) problem="$problem; no \"$text\" in its output" ;;
    esac
  done
  if [ -n "$problem" ]; then
    printf 'FAIL %s: %s\n%s\n' "$what" "$problem" "$out"
    failed=1
  else
    printf 'PASS %s\n' "$what"
  fi
}

# Runs run.cmd of FOLDER (testing/example or installer/example) in the prefix of ARCH (win32 or
# win64) with the arguments given, until every program of the prefix has ended; its output
# without carriage returns in $out, its exit status in $status.
run_cmd() {
  arch=$1 folder=$2
  shift 2
  status=0
  (cd "$root/$folder" && "$wine_run" "$work/prefix-$arch" "$arch" cmd /c run.cmd "$@") \
    >"$work/out.txt" 2>&1 || status=$?
  WINEPREFIX="$work/prefix-$arch" wineserver -w
  out=$(tr -d '\r' <"$work/out.txt")
}

run_cmd win64 testing/example --only "$cases"
expect "testing example, 64-bit machine: the x64 client, every case but the two-minute one" 0 \
  "the x64 client the zip ships" "10 passed, 0 failed" "report.xml"
[ -f "$root/testing/example/work/x64/report.xml" ] \
  || { echo "FAIL no report in testing/example/work/x64"; failed=1; }

run_cmd win64 testing/example x86 --only "normal,refused-quit"
expect "testing example, x86 named on a 64-bit machine" 0 "the x86 client the zip ships" \
  "PASS normal" "PASS refused-quit" "2 passed, 0 failed"

run_cmd win32 testing/example --only normal
expect "testing example, 32-bit machine: the x86 client" 0 "the x86 client the zip ships" \
  "1 passed, 0 failed"

# The case runner's own status comes back: a case the file does not have is its exit 2, with
# its message.
run_cmd win64 testing/example x64 --only no-such-case
expect "testing example: the case runner's failing status" 2 "run-cases:" "no-such-case"

# A case that fails: the kit's exit 1 comes back through run.cmd (in the copy's case file).
printf '\r\n[fails]\r\nexpect.exit = 7\r\n' >>"$root/testing/example/cases.ini"
run_cmd win64 testing/example --only fails
expect "testing example: a failing case's status" 1 "FAIL fails: expected exit 7, got 0" \
  "0 passed, 1 failed"

kept=$(WINEPREFIX="$work/prefix-win64" WINEDEBUG=-all winepath -w "$work/kept work")
run_cmd win64 testing/example x64 --work "$kept" --only no-path
expect "testing example: --work in a folder with spaces" 0 "1 passed, 0 failed"
[ -f "$work/kept work/report.xml" ] || { echo "FAIL no report in --work's folder"; failed=1; }

run_cmd win64 testing/example --build --only normal
expect "testing example: --build without a compiler" 2 "--build needs MinGW-w64's gcc for x64" \
  "https://www.msys2.org/" "mingw-w64-x86_64-gcc"

run_cmd win64 installer/example --only running
expect "installer example without NSIS" 2 "makensis was not found" \
  "https://nsis.sourceforge.io/Download"

mkdir -p "$nsis"
rm -f "$nsis/makensis-args.txt"
"$cc" -Wall -Wextra -Werror -o "$nsis/makensis.exe" "$here/fake_makensis.c"
"$makensis" -V2 -WX -DX64 -DBLAPI_BIN="$root/x64/bin" -DBLAPI_INCLUDE="$root/x64/include" \
  -DOUTFILE="$nsis/prebuilt-x64.exe" "$root/installer/example/installer.nsi"
run_cmd win64 installer/example --only running,refused-quit,no-path
expect "installer example with NSIS: the x64 installer built and run through its cases" 0 \
  "building the x64 installer with C:\Program Files (x86)\NSIS\makensis.exe" \
  "PASS running" "PASS refused-quit" "PASS no-path" "3 passed, 0 failed"
args=$(tr -d '\r' <"$nsis/makensis-args.txt")
for given in "/DX64" "\"/DBLAPI_BIN=$(WINEPREFIX="$work/prefix-win64" WINEDEBUG=-all winepath -w "$root/x64/bin")\"" \
  "installer.nsi\""; do
  case "$args" in
    *"$given"*) ;;
    *) printf 'FAIL makensis was not given %s: %s\n' "$given" "$args"; failed=1 ;;
  esac
done

# Without options, the uninstaller's cases follow, on the folders the installer's cases left.
run_cmd win64 installer/example
expect "installer example without options: the installer's cases, then the uninstaller's" 0 \
  "PASS stopped" "PASS uninstall-running" "PASS uninstall-no-path" "4 passed, 0 failed" \
  "the uninstaller's report is"

exit "$failed"
