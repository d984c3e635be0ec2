#!/bin/sh
# Instruction counts of the text operations, per operation, from callgrind: each operation of
# bench_text_counts run TIMES times inside RunMeasured, the only function counted, divided by
# TIMES; then the exponent of the growth series fitted over 8 to 64 KiB. Counts do not drift as
# times do, so they show small changes that a noisy machine hides.
# Usage: count_instructions.sh PATH-TO-bench_text_counts
set -eu
program=$1

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind not found: instruction counts skipped (apt-get install valgrind)"
  exit 0
fi

count() {  # operation times -> instructions per operation
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect=RunMeasured \
    "$program" "$1" "$2" 2>&1 >/dev/null |
    awk -v times="$2" '/Collected :/ { printf "%.0f\n", $NF / times }'
}

echo "Instructions per operation (callgrind, host build without sanitizers)"
for operation in $("$program"); do
  case $operation in
    append-run-*) times=1 ;;
    assign-*) times=20 ;;
    *) times=200 ;;
  esac
  printf '  %-26s %12s\n' "$operation" "$(count "$operation" "$times")"
done | tee "${TMPDIR:-/tmp}/blapi-instruction-counts.$$"

# Growth: the slope of log(instructions) over log(size).
for series in append-run assign; do
  awk -v series="$series" '
    $1 ~ "^" series "-[0-9]+k$" {
      size = $1; sub("^" series "-", "", size); sub("k$", "", size)
      x = log(size); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y
    }
    END {
      if (n > 1) printf "  %s: instructions grow as size^%.2f over 8 to 64 KiB\n", series,
        (n * sxy - sx * sy) / (n * sxx - sx * sx)
    }' "${TMPDIR:-/tmp}/blapi-instruction-counts.$$"
done
rm -f "${TMPDIR:-/tmp}/blapi-instruction-counts.$$"
