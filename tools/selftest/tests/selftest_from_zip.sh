#!/bin/sh
# The self-test as a user runs it: packed into the zip as `make dist` packs it, unpacked, and run
# from the unpacked folder under Wine, each architecture in a prefix of its own (x86 in a 32-bit
# prefix, x64 and the cross runs in a 64-bit one). Checks that every check passes, that the
# report's first lines say what Wine says, that the JUnit file parses, that the misbehaving DLLs
# fail the checks that name their fault, that a killed self-test's saved settings come back at the
# next case runner's run, and that nothing is left in the temporary folder.
#   selftest_from_zip.sh SOURCE_DIR BUILD_32 BUILD_64 OUTPUT_DIR VERSION XMLLINT
set -u
source_dir=$1
build32=$2
build64=$3
out=$4
version=$5
xmllint=$6
wine_run=$source_dir/cmake/wine-run.sh

failures=0
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out"
cmake -DSOURCE_DIR="$source_dir" -DBUILD_32="$build32" -DBUILD_64="$build64" \
  -DOUTPUT_DIR="$out" -P "$source_dir/cmake/make-dist.cmake" >"$out/dist.log" 2>&1 ||
  { cat "$out/dist.log"; exit 1; }
name=blapi-$version-windows
mkdir -p "$out/unpacked"
(cd "$out/unpacked" && cmake -E tar xf "$out/$name.zip") || exit 1
root=$out/unpacked/$name
prefix32=$out/prefix32
prefix64=$out/prefix64

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# run PREFIX ARCH OUTPUT PROGRAM ARGS...: the exit status in $status, standard output and error
# in OUTPUT.
run() {
  run_prefix=$1
  run_arch=$2
  run_output=$3
  shift 3
  sh "$wine_run" "$run_prefix" "$run_arch" "$@" >"$run_output.raw" 2>&1
  status=$?
  tr -d '\r' <"$run_output.raw" >"$run_output"
}

temp_listing() { ls -A "$1"/drive_c/users/*/Temp 2>/dev/null | sort; }

settings() {
  sh "$wine_run" "$1" "$2" reg query 'HKCU\Software\Calvora\Tevra Revurez' /s 2>/dev/null |
    tr -d '\r'
}

# expect_line OUTPUT REGEX WHAT
expect_line() {
  grep -Eq "$2" "$1" || fail "$3: no line matching '$2' in $1: $(head -12 "$1")"
}

# What Wine says of itself, to compare the report's first lines with.
wine_facts() {
  fact_prefix=$1
  fact_arch=$2
  ver=$(sh "$wine_run" "$fact_prefix" "$fact_arch" cmd /c ver 2>/dev/null | tr -d '\r' |
    grep -Eo '[0-9]+\.[0-9]+\.[0-9]+' | head -1)
  acp=$(sh "$wine_run" "$fact_prefix" "$fact_arch" reg query \
    'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null | tr -d '\r' |
    awk '$1 == "ACP" { print $3 }')
  oemcp=$(sh "$wine_run" "$fact_prefix" "$fact_arch" reg query \
    'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v OEMCP 2>/dev/null | tr -d '\r' |
    awk '$1 == "OEMCP" { print $3 }')
  if sh "$wine_run" "$fact_prefix" "$fact_arch" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' \
    /v EditionID >/dev/null 2>&1; then
    edition=reported
  else
    edition="none reported"
  fi
}

# check_report OUTPUT PREFIX ARCH PROCESS SYSTEM WOW64
check_report() {
  report=$1
  wine_facts "$2" "$3"
  [ -n "$ver" ] || fail "cmd /c ver gave no version"
  first=$(head -1 "$report")
  case "$first" in
    "Windows: $ver"*) ;;
    *) fail "$report: first line '$first', Wine says $ver" ;;
  esac
  if [ "$edition" = "none reported" ]; then
    expect_line "$report" '^edition: none reported$' "edition"
  else
    expect_line "$report" '^edition: [^ ]' "edition"
  fi
  expect_line "$report" "^architecture: process $4, system $5, $6\$" "architecture"
  expect_line "$report" "^code pages: ANSI $acp, OEM $oemcp\$" "code pages"
  expect_line "$report" '^elevated: yes$' "elevation (Wine 8 reports an elevated account)"
  expect_line "$report" '^session: 1$' "session"
  expect_line "$report" '^DLL interface version: 0x00010001$' "interface version"
  expect_line "$report" '^DLL version resource: file 1\.' "version resource"
  expect_line "$report" '^DLL size: [0-9]+ bytes$' "size"
  expect_line "$report" "^self-test: $version \\($4\\)\$" "the self-test's version"
}

# check_all_passed OUTPUT WHAT
check_all_passed() {
  [ "$status" -eq 0 ] || fail "$2: exit $status, expected 0: $(cat "$1")"
  grep -q '^FAIL ' "$1" && fail "$2: a check failed: $(grep -A3 '^FAIL ' "$1")"
  expect_line "$1" '^[0-9]+ passed, 0 failed, 1 skipped$' "$2: the closing line"
}

# The 32-bit self-test on 32-bit Windows: no cross run, the slow check skipped.
before32=$(temp_listing "$prefix32")
run "$prefix32" win32 "$out/x86.txt" "$root/selftest/x86/blapi-selftest.exe" \
  --junit "$(winpath "$out/x86-junit.xml")"
[ "$status" -eq 0 ] || fail "x86: exit $status, expected 0: $(cat "$out/x86.txt")"
grep -q '^FAIL ' "$out/x86.txt" && fail "x86: $(grep -A3 '^FAIL ' "$out/x86.txt")"
check_report "$out/x86.txt" "$prefix32" win32 x86 x86 "not WOW64"
expect_line "$out/x86.txt" '^  skipped [0-9]+ \(32-bit Windows has no other architecture\): cross/' \
  "x86: the cross run skipped"
expect_line "$out/x86.txt" '^  skipped 1 \(waits 120 s: only with --slow\): slow/start-time-out$' \
  "x86: the slow check skipped"
"$xmllint" --noout "$out/x86-junit.xml" || fail "x86: the JUnit file does not parse"
passed=$(grep -c '^PASS ' "$out/x86.txt")
cases=$("$xmllint" --xpath 'count(//testcase)' "$out/x86-junit.xml")
[ "$cases" = "$passed" ] || fail "x86: $cases test cases in the JUnit file, $passed passed"
after32=$(temp_listing "$prefix32")
[ "$before32" = "$after32" ] || fail "x86: the temporary folder was '$before32', now '$after32'"

# The 64-bit self-test on 64-bit Windows, and the 32-bit one there: each with the cross run.
for self in x64 x86; do
  run "$prefix64" win64 "$out/$self-on-64.txt" "$root/selftest/$self/blapi-selftest.exe" \
    --junit "$(winpath "$out/$self-on-64.xml")"
  check_all_passed "$out/$self-on-64.txt" "$self on 64-bit Windows"
  expect_line "$out/$self-on-64.txt" '^PASS cross/app/start-switches' "$self: the cross run"
  "$xmllint" --noout "$out/$self-on-64-cross.xml" || fail "$self: the cross JUnit file"
done
check_report "$out/x64-on-64.txt" "$prefix64" win64 x64 x64 "not WOW64"
check_report "$out/x86-on-64.txt" "$prefix64" win64 x86 x64 "WOW64"

# The misbehaving DLLs: the self-test fails, naming the checks that see the fault.
foreign=$build32/bin/foreign-blapi
run "$prefix32" win32 "$out/other-version.txt" "$root/selftest/x86/blapi-selftest.exe" \
  --dll "$(winpath "$foreign/other-version/BLAPI.dll")"
[ "$status" -eq 1 ] || fail "other-version: exit $status, expected 1"
expect_line "$out/other-version.txt" '^DLL interface version: 0x00020000$|^DLL interface version: 0x' \
  "other-version: its interface version"
expect_line "$out/other-version.txt" '^FAIL exports/interface-version' "other-version"
run "$prefix32" win32 "$out/missing-export.txt" "$root/selftest/x86/blapi-selftest.exe" \
  --dll "$(winpath "$foreign/missing-export/BLAPI.dll")"
[ "$status" -eq 1 ] || fail "missing-export: exit $status, expected 1"
expect_line "$out/missing-export.txt" '^FAIL exports/by-name' "missing-export"
expect_line "$out/missing-export.txt" '^FAIL exports/by-ordinal' "missing-export"
expect_line "$out/missing-export.txt" 'BlDisplayFileLink' "missing-export: the export named"

# A DLL that is not there: it cannot run, and says why.
run "$prefix32" win32 "$out/no-dll.txt" "$root/selftest/x86/blapi-selftest.exe" --dll 'C:\none\BLAPI.dll'
[ "$status" -eq 2 ] || fail "no DLL: exit $status, expected 2"
expect_line "$out/no-dll.txt" 'cannot check .*there is no such file' "no DLL"

# --list and --only.
run "$prefix32" win32 "$out/list.txt" "$root/selftest/x86/blapi-selftest.exe" --list
[ "$status" -eq 0 ] || fail "--list: exit $status"
expect_line "$out/list.txt" '^cross/messages/status$' "--list"
run "$prefix32" win32 "$out/only.txt" "$root/selftest/x86/blapi-selftest.exe" \
  --only exports/by-name,app/stop
[ "$status" -eq 0 ] || fail "--only: exit $status"
expect_line "$out/only.txt" '^2 passed, 0 failed$' "--only"

# A kill mid-run: the user's settings come back at the next run of the case runner.
key='HKCU\Software\Calvora\Tevra Revurez\Brimlet Manager'
sh "$wine_run" "$prefix32" win32 reg add "$key\\Core" /v BrimletPath /d 'C:\mine\manager.exe' /f \
  >/dev/null 2>&1
sh "$wine_run" "$prefix32" win32 reg add "$key" /v Local /d 7 /f >/dev/null 2>&1
saved=$(settings "$prefix32" win32)
sh "$wine_run" "$prefix32" win32 "$root/selftest/x86/blapi-selftest.exe" >"$out/killed.txt" 2>&1 &
selftest=$!
waited=0
until grep -q '^PASS offline/' "$out/killed.txt" || [ $waited -ge 600 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
# Meanwhile a second self-test refuses: one test run at a time for each user.
run "$prefix32" win32 "$out/second.txt" "$root/selftest/x86/blapi-selftest.exe" --only exports/by-name
[ "$status" -eq 2 ] || fail "a second self-test: exit $status, expected 2: $(cat "$out/second.txt")"
expect_line "$out/second.txt" 'another run holds the lock' "a second self-test"
kill -9 "$selftest"
wait "$selftest" 2>/dev/null
sleep 4
run "$prefix32" win32 "$out/after-kill.txt" "$root/selftest/x86/run-cases.exe" \
  "$(winpath "$root/selftest/x86/selftest.ini")" --only exports/by-name -- \
  "$(winpath "$root/selftest/x86/blapi-selftest-checks.exe")" \
  --dll "$(winpath "$root/x86/bin/BLAPI.dll")"
[ "$status" -eq 0 ] || fail "the run after the kill: exit $status: $(cat "$out/after-kill.txt")"
expect_line "$out/after-kill.txt" '^run-cases: restored the settings saved by run-cases' \
  "the run after the kill"
restored=$(settings "$prefix32" win32)
[ "$saved" = "$restored" ] || fail "the settings were:
$saved
and are now:
$restored"
after_kill=$(temp_listing "$prefix32")
[ "$before32" = "$after_kill" ] || fail "after the kill: the temporary folder holds '$after_kill'"

# A manager that is not the self-test's: refused, named, and left running.
sh "$wine_run" "$prefix32" win32 "$root/testing/x86/reference-manager.exe" >/dev/null 2>&1 &
manager=$!
waited=0
until sh "$wine_run" "$prefix32" win32 "$root/x86/bin/blctl.exe" status >/dev/null 2>&1 ||
  [ $waited -ge 30 ]; do
  sleep 1
  waited=$((waited + 1))
done
run "$prefix32" win32 "$out/foreign-manager.txt" "$root/selftest/x86/blapi-selftest.exe" \
  --only exports/by-name
[ "$status" -eq 2 ] || fail "beside a manager of the user's: exit $status, expected 2"
expect_line "$out/foreign-manager.txt" "a manager that is not the kit's is running: process [0-9]+ \\(.*testing.x86.reference-manager.exe\\)" \
  "beside a manager of the user's: named"
sh "$wine_run" "$prefix32" win32 "$root/x86/bin/blctl.exe" status >/dev/null 2>&1 ||
  fail "the user's manager was ended"
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null

for each in "$prefix32" "$prefix64"; do
  WINEPREFIX=$each wineserver -k 2>/dev/null
done
if [ $failures -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "the self-test from the zip: as expected"
