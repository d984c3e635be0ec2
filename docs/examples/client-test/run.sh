#!/bin/sh
# run.sh: builds client_test.c against a BLAPI folder and runs it under Wine, headless, in a Wine
# prefix of its own, with "BrimletPath" pointing at the reference manager.
#   sh run.sh x86|x64 BLAPI_FOLDER REFERENCE_MANAGER_EXE WORK_FOLDER
# BLAPI_FOLDER holds include/, lib/ and bin/ (the zip's x86/ or x64/ folder). WORK_FOLDER gets the
# program, BLAPI.dll, the prefix and the manager's log. Exits with the test's status.
set -eu
if [ $# -ne 4 ]; then
  echo "usage: sh run.sh x86|x64 BLAPI_FOLDER REFERENCE_MANAGER_EXE WORK_FOLDER" >&2
  exit 2
fi
case "$1" in
  x86) cc=i686-w64-mingw32-gcc wine_arch=win32 ;;
  x64) cc=x86_64-w64-mingw32-gcc wine_arch=win64 ;;
  *) echo "run.sh: the architecture is x86 or x64" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
blapi=$(cd "$2" && pwd)
manager=$3
mkdir -p "$4"
work=$(cd "$4" && pwd)

# Build: blapi.h, the MinGW import library libblapi.dll.a, and BLAPI.dll beside the program.
"$cc" -Wall -Wextra -Werror -I"$blapi/include" "$here/client_test.c" \
  -L"$blapi/lib" -lblapi -o "$work/client_test.exe"
cp "$blapi/bin/BLAPI.dll" "$work/"

# A prefix of its own, made once: headless with the null graphics driver, which the server reads
# when it starts (so it is stopped after the setting), and quiet.
export WINEPREFIX="$work/wineprefix" WINEARCH="$wine_arch" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installers
if [ ! -f "$WINEPREFIX/.ready" ]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  wineserver -k || true
  touch "$WINEPREFIX/.ready"
fi

# The manager's path, as BLAPI reads it to start the manager; no listener flags left from a run
# before.
wine reg delete 'HKCU\Software\Calvora\Tevra Revurez\Brimlet Manager' /f >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Calvora\Tevra Revurez\Core' /v BrimletPath /t REG_SZ \
  /d "$(winepath -w "$manager")" /f >/dev/null

rm -f "$work/manager.log"
status=0
wine "$work/client_test.exe" "$(winepath -w "$work/manager.log")" || status=$?
wineserver -w  # until every program of the prefix has ended
exit "$status"
