#!/bin/sh
# wixl-fixup.sh: gives a package built with wixl (msitools) from blapi.wxi what wixl cannot
# write, with msitools' msibuild, and checks it with msiinfo:
# - the rollback action's type: wixl understands only Execute="deferred" and makes the rollback
#   action BlapiStartOnRollback an immediate one (type 1), which would start the manager during
#   every installation; it becomes a deferred, impersonated rollback action from a DLL in the
#   Binary table (type 1281 = 1 + 256 + 1024);
# - the include's public properties in SecureCustomProperties, added to the list wixl writes of
#   its own (for <MajorUpgrade>, say, where the package defines BlapiOwnSecureProperties: wixl
#   fails on a second SecureCustomProperties).
# A package built with the WiX toolset has both already and needs none of this.
#   sh wixl-fixup.sh PACKAGE.msi
# Exits 0 when the package has both afterwards, 1 when they cannot be set or the package has no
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
  1281) ;;                            # a WiX toolset package, or fixed already
  1 | 1025)                           # as wixl writes it (1025: with an Execute it knows)
    msibuild "$package" -q "UPDATE CustomAction SET Type=1281 WHERE Action='BlapiStartOnRollback'"
    found=$(rollback_type)
    if [ "$found" != 1281 ]; then
      echo "wixl-fixup.sh: $package: BlapiStartOnRollback still has type $found" >&2
      exit 1
    fi ;;
  "") echo "wixl-fixup.sh: $package has no custom action BlapiStartOnRollback" >&2; exit 1 ;;
  *) echo "wixl-fixup.sh: $package: BlapiStartOnRollback has type $found, not one wixl writes" >&2
     exit 1 ;;
esac

secure_list() {
  msiinfo export "$package" Property | tr -d '\r' |
    awk -F '\t' '$1 == "SecureCustomProperties" { print $2; found = 1 } END { exit !found }'
}
wanted="BLAPI_LISTENERS BLAPI_STOP_TRIES BLAPI_STOP_DELAY_MS BLAPI_STOP_SECONDS BLAPI_START_SECONDS BLAPI_REQUIRE_USER_SESSION"
if list=$(secure_list); then
  had=yes
else
  had=no list=""
fi
new=$list
for property in $wanted; do
  case ";$new;" in
    *";$property;"*) ;;
    *) new=${new:+$new;}$property ;;
  esac
done
if [ "$new" != "$list" ]; then
  if [ "$had" = yes ]; then
    msibuild "$package" -q "UPDATE Property SET Value='$new' WHERE Property='SecureCustomProperties'"
  else
    msibuild "$package" -q "INSERT INTO Property (Property, Value) VALUES ('SecureCustomProperties', '$new')"
  fi
  if [ "$(secure_list)" != "$new" ]; then
    echo "wixl-fixup.sh: $package: SecureCustomProperties could not be set to $new" >&2
    exit 1
  fi
fi
