#!/bin/sh
# Installs, on Debian 12, whatever building and testing the presets needs and this machine lacks:
# CMake and g++ with GoogleTest for the host build; MinGW-w64 for i686 and x86-64, GoogleTest's
# sources, and 32-bit and 64-bit Wine for the Windows builds; llvm-dlltool, lld-link and clang for
# the MSVC-style import library and the consumer that proves it links; pkgconf for the consumer
# that takes its flags from blapi.pc; clang's sanitizer and libFuzzer run-time libraries, and
# libffi, for the fuzz build; valgrind for the host-plain build's memcheck runs; nlohmann-json3-dev
# (header-only) for blctl's JSON output; clang-format for `make format`; libxml2-utils (xmllint)
# to read the case runner's JUnit file; nsis (makensis) to build the example installer; wixl and
# msitools (msibuild, msiinfo) to build, fix and read the example MSI package. Does nothing when
# everything is there. Uses sudo unless root.
set -eu

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=""
for package in cmake make g++ libgtest-dev googletest g++-mingw-w64-i686 wine wine32:i386 \
  wine64 g++-mingw-w64-x86-64-posix llvm lld clang pkgconf libclang-rt-14-dev libffi-dev \
  valgrind nlohmann-json3-dev clang-format libxml2-utils nsis wixl msitools; do
  installed "$package" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
else
  as_root="sudo"
fi

echo "installing:$missing"
case "$missing" in
  *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $as_root dpkg --add-architecture i386
    ;;
esac
$as_root apt-get update -qq
# shellcheck disable=SC2086 # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
