#!/bin/sh
# How strong the self-test is: builds a BLAPI.dll for each fault of faults.txt (a copy of the
# source tree with that one change, built as the windows preset builds the DLL) and runs the
# self-test of the 32-bit build tree against each under Wine, in a prefix of its own. Prints
# one line per fault, caught (the self-test exits 1) or not, with the checks that failed, and the
# count. Kept out of `make test`: the builds take minutes.
#   seed_faults.sh SOURCE_DIR BUILD_32 [FAULT...]
set -u
source_dir=$1
build=$2
shift 2
work=$build/seeded-faults
copy=$work/source
mkdir -p "$work"
rm -rf "$copy"
mkdir -p "$copy"
(cd "$source_dir" && tar cf - --exclude=./build --exclude=./.git .) | (cd "$copy" && tar xf -)
# The self-test's folder as the zip has it, copied once: the build tree may be rebuilt meanwhile.
mkdir -p "$work/selftest"
for file in blapi-selftest.exe blapi-selftest-checks.exe selftest.ini run-cases.exe \
  reference-manager.exe; do
  cp "$build/bin/$file" "$work/selftest/" || exit 1
done
(cd "$copy" && cmake --preset windows >"$work/configure.log" 2>&1) ||
  { cat "$work/configure.log"; exit 1; }

# apply FAULT: the changed file in the copy, from faults.txt; false when its text is not there.
apply() {
  python3 - "$source_dir" "$copy" "$1" "$(dirname "$0")/faults.txt" <<'PY'
import sys
source, copy, wanted, table = sys.argv[1:]
entries = [e for e in open(table).read().split("\n\n")]
for entry in entries:
    lines = [l for l in entry.splitlines() if not l.startswith("#")]
    if not lines or lines[0] != wanted:
        continue
    path, old, new = (l[1:].replace("\\n", "\n") for l in lines[1:4])
    text = open(f"{source}/{path}").read()
    if text.count(old) != 1:
        sys.exit(f"{wanted}: the text to replace is not once in {path}")
    open(f"{copy}/{path}", "w").write(text.replace(old, new))
    sys.exit(0)
sys.exit(f"no fault {wanted}")
PY
}

restore() {
  python3 - "$source_dir" "$copy" "$1" "$(dirname "$0")/faults.txt" <<'PY'
import sys, shutil
source, copy, wanted, table = sys.argv[1:]
for entry in open(table).read().split("\n\n"):
    lines = [l for l in entry.splitlines() if not l.startswith("#")]
    if lines and lines[0] == wanted:
        shutil.copyfile(f"{source}/{lines[1][1:]}", f"{copy}/{lines[1][1:]}")
PY
}

faults=$*
if [ -z "$faults" ]; then
  faults=$(awk 'BEGIN { RS = ""; FS = "\n" } { for (i = 1; i <= NF; ++i) if ($i !~ /^#/) { print $i; break } }' \
    "$(dirname "$0")/faults.txt")
fi
caught=0
total=0
for fault in $faults; do
  total=$((total + 1))
  apply "$fault" || exit 1
  mkdir -p "$work/$fault"
  if ! cmake --build "$copy/build/windows" -j4 --target BLAPI >"$work/$fault/build.log" 2>&1; then
    restore "$fault"
    echo "DOES NOT BUILD $fault: $work/$fault/build.log"
    continue
  fi
  cp "$copy/build/windows/bin/BLAPI.dll" "$work/$fault/BLAPI.dll"
  restore "$fault"
  dll=$(printf 'Z:%s' "$work/$fault/BLAPI.dll" | tr / '\\')
  sh "$source_dir/cmake/wine-run.sh" "$work/wineprefix" win32 "$work/selftest/blapi-selftest.exe" \
    --dll "$dll" >"$work/$fault/report.txt" 2>&1
  status=$?
  failed=$(tr -d '\r' <"$work/$fault/report.txt" | sed -n 's/^FAIL \([^:]*\):.*/\1/p' | tr '\n' ' ')
  if [ $status -eq 1 ]; then
    caught=$((caught + 1))
    echo "caught     $fault: $failed"
  else
    echo "NOT CAUGHT $fault (exit $status)"
  fi
done
echo "$caught of $total faults caught"
