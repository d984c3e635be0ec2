#!/bin/sh
# make fuzz: each fuzzer explores for SECONDS (default 60), starting from its committed corpus.
# Inputs that reach code the corpus does not are merged into tests/fuzz/corpus/<name>; an input
# that makes a fuzzer fail is saved in tests/fuzz/crashes/<name>/, which ctest runs from then on.
# Prints each fuzzer's executions and coverage; fails if any fuzzer failed.
#
#   sh tests/fuzz/explore.sh build/fuzz/bin [SECONDS]
set -u
bin=$(cd "$1" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")" && pwd)
scratch_root=$bin/../fuzz-scratch
status=0
summary=""
for pair in format_fuzzer:format decimal_text_fuzzer:decimal_text text_buffer_fuzzer:text_buffer; do
  fuzzer=${pair%%:*}
  name=${pair#*:}
  corpus=$root/corpus/$name
  crashes=$root/crashes/$name
  scratch=$scratch_root/$name
  log=$scratch_root/$name.log
  mkdir -p "$corpus" "$crashes" "$scratch"
  set -- -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$crashes/"
  [ -f "$root/$name.dict" ] && set -- "$@" -dict="$root/$name.dict"
  echo "== $fuzzer: exploring for $seconds s"
  if ! "$bin/$fuzzer" "$@" "$scratch" "$corpus" >"$log" 2>&1; then
    status=1
    echo "$fuzzer FAILED; the input is in $crashes, the log in $log"
  fi
  before=$(ls "$corpus" | wc -l)
  # Only inputs that reach new edges join the committed corpus (not new hit counts), so that it
  # stays small; the exploration itself goes by the counts too.
  "$bin/$fuzzer" -merge=1 -use_counters=0 "$corpus" "$scratch" >>"$log" 2>&1 || status=1
  after=$(ls "$corpus" | wc -l)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  done_line=$(grep -a -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
  cov=$(echo "$done_line" | sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\).*/\1 edges, \2 features/p')
  summary="$summary$fuzzer: ${runs:-?} executions, ${cov:-coverage unknown}, corpus $before -> $after
"
done
echo "== summary"
printf '%s' "$summary"
exit $status
