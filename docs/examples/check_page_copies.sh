#!/bin/sh
# Checks that a page shows the example's files as they are. Each copy on the page follows a line
#   <!-- file: PATH -->
# (PATH from the tree's root) and is the fenced block right after it; every file of the example
# folder must be shown so. A file's CR LF line ends (the .cmd files') are LF on the page.
# Usage: check_page_copies.sh ROOT PAGE EXAMPLE_FOLDER
set -eu
root=$1
page=$1/$2
folder=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
shown=$(sed -n 's/^<!-- file: \(.*\) -->$/\1/p' "$page")
for path in $shown; do
  # The lines between the fence after the marker and the fence that closes it.
  awk -v marker="<!-- file: $path -->" '
    $0 == marker { armed = 1; next }
    armed && !inside && /^```/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }
  ' "$page" >"$scratch/copy"
  tr -d '\r' <"$root/$path" >"$scratch/file"
  if ! cmp -s "$scratch/copy" "$scratch/file"; then
    printf 'the page copy of %s differs from the file:\n' "$path"
    diff "$scratch/file" "$scratch/copy" || true
    failed=1
  fi
done
for file in "$root/$folder"/*; do
  path=${file#"$root"/}
  case " $(printf '%s ' $shown)" in
    *" $path "*) ;;
    *) printf 'the page does not show %s\n' "$path"; failed=1 ;;
  esac
done
[ "$failed" -eq 0 ] && printf 'every file of %s is on the page as it is\n' "$folder"
exit "$failed"
