#!/bin/sh
# The testing page's run.sh when its run does not finish: run-cases.exe killed (kill -9 of its
# Unix process, as a CI system ends a step) never reads as a success, whatever Wine's launcher
# returns; and a TERM sent to run.sh reaches the kit as Ctrl+C, which ends the case, puts the
# settings back and reports, before run.sh exits, not 0. Each run takes the case whose program
# waits two minutes for a window that never comes. Usage:
#   check_example_stopped.sh RUN_SH x86|x64 BLAPI_FOLDER TESTING_FOLDER WORK_FOLDER
set -u
run_sh=$1
shift
work=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  printf '%s\n' "$1"
  failed=1
}

# The Unix processes of this work folder's kit and of its program, as Wine names them: the
# program's path first, as run.sh gave it (the compiler's command line holds it too, later).
kit_process() {
  ps -e -o pid=,args= | awk -v cases="$work/cases.ini" '$2 ~ /run-cases\.exe$/ && $3 == cases { print $1; exit }'
}
program_runs() {
  ps -e -o args= | awk -v program="$work/client_test.exe" '$1 == program { found = 1 } END { exit !found }'
}
# Until the case's program runs (the first run may make the prefix): at most 180 s.
wait_for_program() {
  waited=0
  while ! program_runs; do
    [ "$waited" -lt 1800 ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

sh "$run_sh" "$@" --only window-never >"$scratch/killed.txt" 2>&1 &
script=$!
if wait_for_program; then
  kill -9 "$(kit_process)"
else
  fail "the killed run's program did not start"
fi
wait "$script"
status=$?
tr -d '\r' <"$scratch/killed.txt" | tee "$scratch/killed"
[ "$status" -ne 0 ] || fail "run.sh exits 0 after its run-cases.exe was killed"

sh "$run_sh" "$@" --only window-never >"$scratch/stopped.txt" 2>&1 &
script=$!
if wait_for_program; then
  kill -TERM "$script"
else
  fail "the stopped run's program did not start"
fi
wait "$script"
status=$?
tr -d '\r' <"$scratch/stopped.txt" | tee "$scratch/stopped"
[ "$status" -ne 0 ] || fail "run.sh exits 0 after a TERM"
grep -q "^run-cases: restored the settings saved by run-cases (pid " "$scratch/stopped" ||
  fail "the run after the killed one does not put its settings back"
grep -q "^run-cases: stopped; the settings are as they were before the run$" "$scratch/stopped" ||
  fail "the TERM did not reach run-cases.exe as Ctrl+C"
[ -z "$(kit_process)" ] || fail "run-cases.exe still runs after run.sh ended"
[ "$failed" -eq 0 ] && echo "a killed run and a stopped run both end run.sh with a failure"
exit "$failed"
