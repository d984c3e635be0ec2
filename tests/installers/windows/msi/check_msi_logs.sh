#!/bin/sh
# Checks the MSI logs that the example package's cases left (run.sh keeps them in
# WORK_FOLDER/cases/<case>/msi.log) against the table of the include's lines, and names every
# line that is missing or should not be there.
#   sh check_msi_logs.sh TABLE CASES_FOLDER
set -eu
table=$1
cases=$2
failed=0
tab=$(printf '\t')
while IFS="$tab" read -r name expectation; do
  case "$name" in '#'* | '') continue ;; esac
  log="$cases/$name/msi.log"
  if [ ! -f "$log" ]; then
    printf '%s: no MSI log %s\n' "$name" "$log"
    failed=1
    continue
  fi
  text=${expectation#?}
  case "$expectation" in
    +*) if ! tr -d '\r' <"$log" | grep -qF -- "$text"; then
          printf '%s: the MSI log lacks "%s"\n' "$name" "$text"
          failed=1
        fi ;;
    -*) if tr -d '\r' <"$log" | grep -qF -- "$text"; then
          printf '%s: the MSI log holds "%s":\n' "$name" "$text"
          tr -d '\r' <"$log" | grep -F -- "$text" | sed 's/^/    /'
          failed=1
        fi ;;
  esac
done <"$table"
[ "$failed" -eq 0 ] && printf 'every MSI log holds the include'"'"'s lines as %s says\n' "$table"
exit "$failed"
