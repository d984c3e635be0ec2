#!/bin/sh
# Builds steps.nsi with makensis for one architecture and runs it through cases.ini with the
# kit in the build tree's Wine prefix.
#   sh run_steps.sh x86|x64 TREE BIN WORK WINE_RUN PREFIX win32|win64
# TREE holds include/blapi.nsh and bin/ with BLAPI.dll and blctl.exe; BIN holds run-cases.exe
# and reference-manager.exe; WORK gets the program and the case file (the kit keeps the saved
# settings beside it). Exits with run-cases.exe's status.
set -eu
case "$1" in
  x86) target="" ;;
  x64) target="-DX64" ;;
  *) echo "run_steps.sh: the architecture is x86 or x64" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
tree=$2 bin=$3 work=$4 wine_run=$5 prefix=$6 wine_arch=$7
mkdir -p "$work"
makensis -V2 -WX $target -DBLAPI_BIN="$tree/bin" -DBLAPI_INCLUDE="$tree/include" \
  -DOUTFILE="$work/steps.exe" "$here/steps.nsi"
cp "$here/cases.ini" "$work/"
exec sh "$wine_run" "$prefix" "$wine_arch" "$bin/run-cases.exe" "$work/cases.ini" -- \
  "$work/steps.exe"
