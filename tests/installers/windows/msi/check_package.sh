#!/bin/sh
# Checks what a package built from blapi.wxi holds, as msitools reads it: the custom actions of
# the include with their types (the rollback action's 1281 needs wixl-fixup.sh), its Binary, and
# the execute sequence's numbers and conditions, each step in its place among the standard
# actions (the remembering between InstallValidate and InstallInitialize, the stop and its
# rollback first after InstallInitialize, the switch after InstallFiles, the start again before
# InstallFinalize). wixl gives numbers from Before=/After= that depend on the file, and drops
# types it does not know, so this is read from the package itself.
#   sh check_package.sh PACKAGE.msi
set -eu
package=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
table() { msiinfo export "$package" "$1" | tr -d '\r' | tail -n +4 >"$scratch/$1"; }
table CustomAction
table InstallExecuteSequence
msiinfo streams "$package" | tr -d '\r' >"$scratch/streams"

expect_row() {  # TABLE, then the row's fields joined by tabs
  if ! grep -qxF -- "$2" "$scratch/$1"; then
    printf '%s has no row "%s"; its rows:\n' "$1" "$2" | tr '\t' ' '
    grep -F -- "$(printf '%s' "$2" | cut -f1)" "$scratch/$1" | tr '\t' ' ' | sed 's/^/    /'
    failed=1
  fi
}
t=$(printf '\t')
expect_row CustomAction "BlapiRemember${t}1${t}BlapiMsi${t}BlapiRemember${t}"
expect_row CustomAction "BlapiStop${t}1025${t}BlapiMsi${t}BlapiStop${t}"
expect_row CustomAction "BlapiStartOnRollback${t}1281${t}BlapiMsi${t}BlapiStartOnRollback${t}"
expect_row CustomAction "BlapiSwitchListeners${t}1025${t}BlapiMsi${t}BlapiSwitchListeners${t}"
expect_row CustomAction "BlapiStartAgain${t}1025${t}BlapiMsi${t}BlapiStartAgain${t}"
expect_row InstallExecuteSequence "BlapiRemember${t}NOT UPGRADINGPRODUCTCODE AND (NOT Installed OR REINSTALL OR REMOVE)${t}1401"
expect_row InstallExecuteSequence "BlapiStop${t}BLAPI_MANAGER_RUNNING${t}1501"
expect_row InstallExecuteSequence "BlapiStartOnRollback${t}BLAPI_MANAGER_RUNNING${t}1502"
expect_row InstallExecuteSequence "BlapiSwitchListeners${t}BLAPI_LISTENERS AND NOT BLAPI_NO_USER_SESSION AND NOT UPGRADINGPRODUCTCODE AND NOT REMOVE${t}4001"
expect_row InstallExecuteSequence "BlapiStartAgain${t}BLAPI_MANAGER_RUNNING${t}6599"
if ! grep -qx 'Binary.BlapiMsi' "$scratch/streams"; then
  echo "the package has no Binary stream BlapiMsi"
  failed=1
fi

# Each step between the standard actions it must follow and precede, by the numbers.
number() { awk -F '\t' -v action="$1" '$1 == action { print $3 }' "$scratch/InstallExecuteSequence"; }
between() {  # AFTER ACTION BEFORE
  after=$(number "$1")
  own=$(number "$2")
  before=$(number "$3")
  if [ -z "$after" ] || [ -z "$own" ] || [ -z "$before" ] || [ "$after" -ge "$own" ] ||
     [ "$own" -ge "$before" ]; then
    printf '%s (%s) is not between %s (%s) and %s (%s)\n' "$2" "$own" "$1" "$after" "$3" "$before"
    failed=1
  fi
}
between InstallValidate BlapiRemember InstallInitialize
between InstallInitialize BlapiStop ProcessComponents
between BlapiStop BlapiStartOnRollback ProcessComponents
between InstallFiles BlapiSwitchListeners InstallFinalize
between PublishProduct BlapiStartAgain InstallFinalize
[ "$failed" -eq 0 ] && printf '%s: the include'"'"'s actions, types and sequence as expected\n' "$package"
exit "$failed"
