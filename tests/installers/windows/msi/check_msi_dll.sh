#!/bin/sh
# Checks blapi-msi.dll as objdump reads it: of its architecture, exporting exactly the custom
# actions that blapi.wxi names and the helper's BlapiCall, importing only from the system's DLLs
# and msi.dll (no C++ or GCC runtime DLL), and with no TLS directory.
#   sh check_msi_dll.sh OBJDUMP FORMAT blapi-msi.dll      (FORMAT pei-i386 or pei-x86-64)
set -eu
objdump=$1
format=$2
dll=$3
failed=0
headers=$("$objdump" -p "$dll")
if ! "$objdump" -f "$dll" | grep -q "file format $format\$"; then
  echo "$dll is not $format"
  failed=1
fi
imports=$(printf '%s\n' "$headers" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
if [ "$imports" != "advapi32.dll kernel32.dll msi.dll msvcrt.dll user32.dll " ]; then
  echo "$dll imports from: $imports"
  failed=1
fi
exports=$(printf '%s\n' "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^\t\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
expected="BlapiCall BlapiRemember BlapiStartAgain BlapiStartOnRollback BlapiStop BlapiSwitchListeners "
if [ "$exports" != "$expected" ]; then
  echo "$dll exports: $exports; expected: $expected"
  failed=1
fi
if printf '%s\n' "$headers" | grep -q "Thread Storage Directory"; then
  tls=$(printf '%s\n' "$headers" | awk '/Thread Storage Directory/ { print $3; exit }')
  if [ -n "$(printf %s "$tls" | tr -d 0)" ]; then
    echo "$dll has a TLS directory"
    failed=1
  fi
fi
[ "$failed" -eq 0 ] && echo "$dll: imports, exports and TLS as expected"
exit "$failed"
