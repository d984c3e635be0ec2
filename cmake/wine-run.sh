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

# The prefix's server and services (services.exe, explorer.exe, winedevice.exe, ...) live until
# the prefix goes idle, and Wine hands them the Unix standard error of the program that started
# them. Started by a test's own program they would hold its output open after it ended, and ctest,
# which reads a test's output to its end, would count the test as running until the prefix's last
# program had gone. So when no server runs for the prefix, a holder whose output is nobody's
# starts them first: cmd, waiting for a line on its input. The program keeps that input open
# (descriptor 9, kept across exec), so the holder ends when the program and what it started end,
# and the prefix goes idle as before; no server is kept alive for longer.
server_running() {
  set -- $(stat -L -c '%d %i' "$prefix")
  server=$(printf 'server-%x-%x' "$1" "$2")
  # Wine's folder for the prefix's server: /tmp/.wine-UID, or Debian's /tmp/wine-XXXXXX.
  for socket in "/tmp/.wine-$(id -u)/$server/socket" /tmp/wine-*/"$server/socket"; do
    [ -S "$socket" ] && return 0
  done
  return 1
}
if ! server_running; then
  fifos=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
  mkfifo "$fifos/hold" "$fifos/ready"
  wine cmd /c "echo ready&set /p line=" <"$fifos/hold" >"$fifos/ready" 2>/dev/null &
  exec 9>"$fifos/hold"
  # The holder prints its line once it runs, and so once the server and services are its own.
  read -r ready <"$fifos/ready" || true
  rm -rf "$fifos"
fi

exec wine "$@"
