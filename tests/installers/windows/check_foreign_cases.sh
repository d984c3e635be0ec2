#!/bin/sh
# The example installer's run.sh removes only a cases/ folder that a run of it made: a WORK_FOLDER
# whose cases/ holds the user's own file ends the run with exit 2, naming it, and the file stays.
#   sh check_foreign_cases.sh RUN_SH ARCH BLAPI_FOLDER TESTING_FOLDER SCRATCH
set -u
run_sh=$1 arch=$2 blapi=$3 testing=$4 work=$5
rm -rf "$work"
mkdir -p "$work/cases"
echo "the user's own" >"$work/cases/precious"
sh "$run_sh" "$arch" "$blapi" "$testing" "$work" >"$work/output" 2>&1
status=$?
if [ "$status" -ne 2 ]; then
  echo "run.sh exited $status with a cases/ folder it did not make, not 2:"; cat "$work/output"
  exit 1
fi
grep -q "cases is not a folder this script made" "$work/output" || {
  echo "run.sh did not name the folder it kept:"; cat "$work/output"; exit 1; }
[ "$(cat "$work/cases/precious" 2>/dev/null)" = "the user's own" ] || {
  echo "run.sh removed or changed the user's file in cases/"; exit 1; }
rm -rf "$work"
echo "run.sh kept a cases/ folder it did not make, and said so"
