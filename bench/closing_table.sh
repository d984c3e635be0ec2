#!/bin/sh
# The closing table of `make bench`: the headline figures that the benchmarks added to
# SUMMARY_FILE (support/headline.h: figure, value, target, whether met, note; tab-separated), one
# row each, in the order they ran, with each note on a target numbered below the table.
# Usage: closing_table.sh SUMMARY_FILE
set -eu
summary=$1
if [ ! -s "$summary" ]; then
  printf '%s\n' "closing_table.sh: no headline figures in $summary" >&2
  exit 1
fi
printf '\n%s\n\n' "== make bench: the headline figures of this run (bench/README.md says how each is measured)"
tr -d '\r' <"$summary" | awk -F '\t' '
  {
    rows++; figure[rows] = $1; value[rows] = $2; target[rows] = $3; met[rows] = $4
    if ($5 != "") {
      if (!($5 in number)) { notes++; number[$5] = notes; note[notes] = $5 }
      target[rows] = target[rows] " [" number[$5] "]"
    }
    if (length(figure[rows]) > wf) wf = length(figure[rows])
    if (length(value[rows]) > wv) wv = length(value[rows])
    if (length(target[rows]) > wt) wt = length(target[rows])
  }
  END {
    if (wv < 5) wv = 5
    if (wt < 6) wt = 6
    printf "%-*s  %-*s  %-*s  %s\n", wf, "Figure", wv, "Value", wt, "Target", "Met"
    line = ""; for (i = 0; i < wf + wv + wt + 13; i++) line = line "-"
    print line
    for (i = 1; i <= rows; i++)
      printf "%-*s  %-*s  %-*s  %s\n", wf, figure[i], wv, value[i], wt, target[i], met[i]
    if (notes > 0) print ""
    for (i = 1; i <= notes; i++) printf "[%d] %s\n", i, note[i]
  }'
