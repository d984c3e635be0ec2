#!/bin/sh
# Checks that the pages' printed samples are what the tools print. A sample is the fenced block
# right after a line
#   <!-- output: SCENARIO -->
# SCENARIO names a function of scenarios.sh that sets the state up (settings, managers and their
# behaviour), runs the block's commands and prints what a user would see: each "$ COMMAND" line
# the page shows, then what it printed, standard output and error together. Both the page's block
# and the run are masked alike (process ids, times to the tenth of a second and finer), and then
# they must be the same; a line "..." of the page stands for any number of lines of the run. A
# scenario that ends with status 77 has no run in this build, and says why.
# Usage: check_samples.sh ROOT WINE_RUN PREFIX ARCH BIN VERSION PAGE...
#   ROOT the source tree; WINE_RUN the build's runner of Windows programs (cmake/wine-run.sh);
#   PREFIX and ARCH (win32, win64) its prefix; BIN the build's programs; VERSION the project's.
# The programs run in the layout the pages state: blctl.exe and BLAPI.dll in
# C:\blapi-VERSION-windows\ARCH\bin, the kit (run-cases.exe and its reference manager) in
# C:\blapi-VERSION-windows\testing\ARCH, the user's reference manager as
# C:\Program Files\Brimlet\reference-manager.exe, and the case files in C:\tests. A 64-bit
# build runs its own programs there, and the pages' "x86\bin" and "32-bit" read as "x64\bin" and
# "64-bit" for it.
set -eu
root=$1
wine_run=$2
prefix=$3
wine_arch=$4
bin=$5
version=$6
shift 6

scratch=$(mktemp -d)
here=$(cd "$(dirname "$0")" && pwd)
case "$wine_arch" in
  win32) arch=x86 ;;
  *) arch=x64 ;;
esac
blapi_folder="blapi-$version-windows"
drive_c="$prefix/drive_c"
tools_folder="$drive_c/$blapi_folder/$arch/bin"
kit_folder="$drive_c/$blapi_folder/testing/$arch"
cases_folder="$drive_c/tests"
manager_folder="$drive_c/Program Files/Brimlet"

# Runs a Windows program in the build's prefix, its output as a Windows program writes it.
wine_program() {
  sh "$wine_run" "$prefix" "$wine_arch" "$@"
}

# The layout, made here and removed at the end with the settings the scenarios stored.
made_layout=""
finish() {
  if [ -n "$made_layout" ]; then
    end_managers
    forget_settings
    rm -rf "$drive_c/$blapi_folder" "$manager_folder" "$cases_folder"
  fi
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$tools_folder" "$kit_folder" "$manager_folder" "$cases_folder"
made_layout=yes
cp "$bin/blctl.exe" "$bin/BLAPI.dll" "$tools_folder/"
cp "$bin/run-cases.exe" "$bin/reference-manager.exe" "$kit_folder/"
cp "$bin/reference-manager.exe" "$manager_folder/"

. "$here/scenarios.sh"

# The block after each marker of the page: "SCENARIO LINE" per marker, and the block's lines in
# $scratch/LINE.page. A block is fenced, or indented by four blanks (after a blank line).
blocks() {
  awk -v scratch="$scratch" '
    function done() { close(file); print name, line; armed = 0; inside = "" }
    /^ *<!-- output: [a-z0-9-]+ -->$/ { name = $3; line = NR; armed = 1; next }
    inside == "indented" && /^    / { print substr($0, 5) >file; next }
    inside == "indented" { done() }
    armed && inside == "" && /^ *```/ {
      inside = "fenced"; indent = index($0, "`") - 1
      file = scratch "/" line ".page"; printf "" >file; next
    }
    armed && inside == "" && /^    / {
      inside = "indented"; file = scratch "/" line ".page"; print substr($0, 5) >file; next
    }
    inside == "fenced" && /^ *```$/ { done(); next }
    inside == "fenced" { print substr($0, indent + 1) >file }
    END { if (inside == "indented") done() }
  ' "$1"
}

# The masks that both sides get: process ids (a list of them too), times with a decimal point, the
# counter's values and the window handles of the manager's log. For a 64-bit build the page's
# folder and width are the build's.
mask() {
  sed -e 's/\(pids\{0,1\}[ =]\|process \|process id \|PID \)[0-9][0-9]*/\1N/g' \
      -e ':list' -e 's/\(pids N\(, N\)*\), [0-9][0-9]*/\1, N/' -e 't list' \
      -e 's/"pid":[0-9][0-9]*/"pid":N/g' \
      -e 's/qpc=[0-9][0-9]*/qpc=N/' -e 's/hwnd=0x[0-9A-F]*/hwnd=H/' \
      -e 's/[0-9][0-9]*\.[0-9][0-9]* \(m\{0,1\}s\)/T \1/g' "$1"
}
page_for_build() {
  if [ "$arch" = x64 ]; then
    sed -e 's/\\x86\\bin/\\x64\\bin/g' -e 's/32-bit/64-bit/g' "$1"
  else
    cat "$1"
  fi
}

# Whether the run ($2) is the page's block ($1), with "..." lines standing for any lines.
matches() {
  awk -v run="$2" '
    function fits(start, first, size,    k) {
      if (start < 1 || start + size - 1 > count) return 0
      for (k = 0; k < size; k++) if (got[start + k] != want[first + k]) return 0
      return 1
    }
    BEGIN { while ((getline line <run) > 0) got[++count] = line }
    { want[++wanted] = $0 }
    END {
      # The stretches between "..." lines, found in order: the first at the start of the run
      # and the last at its end, unless a "..." stands before or after it.
      stretches = 0
      for (i = 1; i <= wanted; i = j) {
        if (want[i] == "...") { j = i + 1; continue }
        for (j = i; j <= wanted && want[j] != "..."; j++) {}
        from[++stretches] = i; size[stretches] = j - i
      }
      open_start = (wanted > 0 && want[1] == "...")
      open_end = (wanted > 0 && want[wanted] == "...")
      at = 1
      for (n = 1; n <= stretches; n++) {
        if (n == 1 && !open_start) {
          if (!fits(1, from[n], size[n])) exit 1
          start = 1
        } else if (n == stretches && !open_end) {
          start = count - size[n] + 1
          if (start < at || !fits(start, from[n], size[n])) exit 1
        } else {
          start = at
          while (start + size[n] - 1 <= count && !fits(start, from[n], size[n])) start++
          if (start + size[n] - 1 > count) exit 1
        }
        at = start + size[n]
      }
      if (wanted == 0 || (!open_end && at != count + 1)) exit 1
      exit 0
    }' "$1"
}

failed=0
checked=0
for page in "$@"; do
  blocks "$root/$page" >"$scratch/markers"
  while read -r scenario line; do
    checked=$((checked + 1))
    page_for_build "$scratch/$line.page" >"$scratch/page"
    mask "$scratch/page" >"$scratch/want"
    reset_state
    function=scenario_$(printf '%s' "$scenario" | tr - _)
    if ! command -v "$function" >/dev/null 2>&1; then
      printf '%s:%s: no scenario %s in scenarios.sh\n' "$page" "$line" "$scenario"
      failed=1
      continue
    fi
    "$function" >"$scratch/raw" 2>&1 </dev/null && status=0 || status=$?
    if [ "$status" -eq 77 ]; then
      printf '%s:%s: %s not in this build: %s\n' "$page" "$line" "$scenario" "$(cat "$scratch/raw")"
      continue
    fi
    tr -d '\r' <"$scratch/raw" >"$scratch/run"
    mask "$scratch/run" >"$scratch/got"
    if matches "$scratch/want" "$scratch/got"; then
      printf '%s:%s: %s as printed\n' "$page" "$line" "$scenario"
    else
      printf '%s:%s: the sample of %s is not what the run printed (page, then run, masked):\n' \
        "$page" "$line" "$scenario"
      diff "$scratch/want" "$scratch/got" || true
      printf 'the run, as printed:\n'
      cat "$scratch/run"
      failed=1
    fi
  done <"$scratch/markers"
done
if [ "$checked" -eq 0 ]; then
  echo "no sample was marked"
  failed=1
fi
exit "$failed"
