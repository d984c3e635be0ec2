#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix: headless (null graphics
# driver), silent, and created on first use. Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
set -eu
prefix=$1
shift

export WINEPREFIX="$prefix"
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

exec wine "$@"
