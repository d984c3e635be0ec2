#!/bin/sh
# wixl-fixup.sh: gives a package built with wixl (msitools) from blapi.wxi the custom action
# type that wixl cannot write: wixl understands only Execute="deferred" and makes the rollback
# action BlapiStartOnRollback an immediate one (type 1), which would start the manager during
# every installation. This sets it to a deferred, impersonated rollback action from a DLL in the
# Binary table (type 1281 = 1 + 256 + 1024) with msitools' msibuild, and checks the result with
# msiinfo. A package built with the WiX toolset has the right type already and needs none of this.
#   sh wixl-fixup.sh PACKAGE.msi
# Exits 0 when the package has the type afterwards, 1 when it cannot be set or the package has no
# BlapiStartOnRollback, 2 for a bad command line.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: sh wixl-fixup.sh PACKAGE.msi" >&2
  exit 2
fi
package=$1
rollback_type() {
  msiinfo export "$package" CustomAction | tr -d '\r' |
    awk -F '\t' '$1 == "BlapiStartOnRollback" { print $2 }'
}
found=$(rollback_type)
case "$found" in
  1281) exit 0 ;;                     # a WiX toolset package, or fixed already
  1 | 1025) ;;                        # as wixl writes it (1025: with an Execute it knows)
  "") echo "wixl-fixup.sh: $package has no custom action BlapiStartOnRollback" >&2; exit 1 ;;
  *) echo "wixl-fixup.sh: $package: BlapiStartOnRollback has type $found, not one wixl writes" >&2
     exit 1 ;;
esac
msibuild "$package" -q "UPDATE CustomAction SET Type=1281 WHERE Action='BlapiStartOnRollback'"
found=$(rollback_type)
if [ "$found" != 1281 ]; then
  echo "wixl-fixup.sh: $package: BlapiStartOnRollback still has type $found" >&2
  exit 1
fi
