#!/bin/sh
# Checks the pages' sample markers: a fenced block without a language is a printed sample and
# follows, on the line before it, "<!-- output: SCENARIO -->" or
# "<!-- output written by hand: WHY -->"; each SCENARIO is a function of scenarios.sh; a block
# that is no output (a command, a file) names its language.
# Usage: check_marked.sh ROOT SCENARIOS PAGE...
set -eu
root=$1
scenarios=$2
shift 2
failed=0
for page in "$@"; do
  problems=$(awk -v page="$page" '
    /^ *```/ {
      if (inside) { inside = 0; next }
      inside = 1
      bare = ($0 ~ /^ *```$/)
      if (bare && previous !~ /^ *<!-- output(: [a-z0-9-]+| written by hand: .+) -->$/)
        printf "%s:%d: a block without a language and without an output marker\n", page, NR
      next
    }
    !inside && /^ *<!-- output/ && $0 !~ /^ *<!-- output(: [a-z0-9-]+| written by hand: .+) -->$/ {
      printf "%s:%d: a marker of neither form: %s\n", page, NR, $0
    }
    { previous = $0 }
  ' "$root/$page")
  if [ -n "$problems" ]; then
    printf '%s\n' "$problems"
    failed=1
  fi
  for scenario in $(sed -n 's/^ *<!-- output: \([a-z0-9-]*\) -->$/\1/p' "$root/$page"); do
    function=scenario_$(printf '%s' "$scenario" | tr - _)
    if ! grep -q "^$function() {" "$scenarios"; then
      printf '%s: no scenario %s in %s\n' "$page" "$scenario" "$scenarios"
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] && echo "every printed sample of the pages is marked, every scenario exists"
exit "$failed"
