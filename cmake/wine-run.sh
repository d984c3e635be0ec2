#!/bin/sh
# Runs a Windows program under Wine in a build tree's own prefix: headless (null graphics driver),
# silent, and created on first use with the given architecture. Usage:
#   wine-run.sh PREFIX win32|win64 PROGRAM [ARGS...]
# A prefix keeps the architecture it was created with (system.reg records it), and with 64-bit
# Wine installed a new prefix would be 64-bit unless told otherwise; so the architecture is fixed
# here, when the prefix is created, and a prefix of the other architecture is refused rather than
# used. A win32 prefix runs 32-bit programs only; a win64 prefix runs both kinds.
set -eu
if [ $# -lt 3 ]; then
  echo "usage: wine-run.sh PREFIX win32|win64 PROGRAM [ARGS...]" >&2
  exit 2
fi
prefix=$1
arch=$2
shift 2
case "$arch" in
  win32 | win64) ;;
  *)
    echo "wine-run.sh: architecture '$arch' is neither win32 nor win64" >&2
    exit 2
    ;;
esac

export WINEPREFIX="$prefix"
export WINEARCH="$arch"
export WINEDEBUG=-all
# No Mono or Gecko: nothing the tests run needs them, and their installers would want a display.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$prefix/.blapi-ready" ]; then
  mkdir -p "$prefix"
  # Several test programs may start at once; one of them builds the prefix, the rest wait.
  (
    flock 9
    if [ ! -f "$prefix/.blapi-ready" ]; then
      wineboot -i >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      # The driver setting is read when the server starts, so the next start must be a new one.
      wineserver -k || true
      wineserver -w || true
      touch "$prefix/.blapi-ready"
    fi
  ) 9>"$prefix.lock"
fi

if ! grep -qx "#arch=$arch" "$prefix/system.reg"; then
  echo "wine-run.sh: $prefix is not a $arch prefix ($(grep '^#arch=' "$prefix/system.reg"));" \
    "remove it and run again" >&2
  exit 2
fi

exec wine "$@"
