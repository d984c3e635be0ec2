#!/bin/sh
# Instruction counts of the text operations, per operation, from callgrind: each operation of
# bench_text_counts run TIMES times inside RunMeasured, the only function counted, divided by
# TIMES; then the exponent of the growth series fitted over 8 to 64 KiB. Counts do not drift as
# times do, so they show small changes that a noisy machine hides.
# With BLAPI_BENCH_SUMMARY set, the two exponents are added to that file for the closing table
# (bench/support/headline.h). Usage: count_instructions.sh PATH-TO-bench_text_counts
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

# Growth: the slope of log(instructions) over log(size), with the exponent the design gives.
for series in append-run:2 assign:1; do
  awk -v series="${series%:*}" -v expected="${series#*:}" -v summary="${BLAPI_BENCH_SUMMARY:-}" '
    $1 ~ "^" series "-[0-9]+k$" {
      size = $1; sub("^" series "-", "", size); sub("k$", "", size)
      x = log(size); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y
    }
    END {
      if (n < 2) exit
      e = (n * sxy - sx * sy) / (n * sxx - sx * sx)
      printf "  %s: instructions grow as size^%.2f over 8 to 64 KiB\n", series, e
      if (summary != "") {
        what = series == "assign" ? "assigning a text" : "appending byte by byte"
        d = e - expected; if (d < 0) d = -d
        verdict = d <= 0.25 ? "met" : "not met"
        printf("  %s, instructions against size " \
          "(8 to 64 KiB, host build)\tsize^%.2f\tsize^%d, within 0.25\t%s\t\n", what, e, expected, verdict) \
          >>summary
      }
    }' "${TMPDIR:-/tmp}/blapi-instruction-counts.$$"
done
rm -f "${TMPDIR:-/tmp}/blapi-instruction-counts.$$"
