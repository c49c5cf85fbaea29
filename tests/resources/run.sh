#!/usr/bin/env bash
# Resources and hardening of both executables: the static checks, then under Wine the icon
# check and the DLL planting check of each, the x86_64 build under wine64 and the i686 build
# under wine32 (qemu-i386, tests/i686/setup.sh). Builds nothing.
#
#   tests/resources/run.sh WIN32_DIR WIN64_DIR [REBUILT_DIR]
#
# WIN32_DIR and WIN64_DIR are the preset builds (build/win32, build/win64), each with its own
# test programs. REBUILT_DIR, from tests/resources/rebuild.sh, holds win32/fennrake.exe and
# win64/fennrake.exe built again elsewhere: each must equal its preset build byte for byte.
# Prints every check's "PASS name" / "FAIL name: why" line and last "N passed, N failed".
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 WIN32_DIR WIN64_DIR [REBUILT_DIR]" >&2
  exit 2
fi
win32=$1 win64=$2 rebuilt=${3:-}

source "$repo/scripts/wine-session.sh"

second() { [[ -n $rebuilt ]] && echo "$rebuilt/$1/fennrake.exe"; }
if [[ -z $rebuilt ]]; then
  echo "NOTE no REBUILT_DIR: the builds are not checked for reproducibility"
fi
tally "win32 resources" "$repo/tests/resources/check-resources.sh" "$win32/fennrake.exe" i686 \
  $(second win32)
tally "win64 resources" "$repo/tests/resources/check-resources.sh" "$win64/fennrake.exe" x86_64 \
  $(second win64)

if wine_session_start; then
  tally "icon under wine64" "$WINE64" "$(wine_path "$win64/tests/resources/icon-probe.exe")" \
    "$(wine_path "$win64/fennrake.exe")" "$(wine_path "$repo/ui/art/emblem-32.bmp")"
  tally "DLL planting under wine64" "$repo/tests/dllplant/check-planting.sh" "$win64"
  tally "icon under wine32" "$WINE64" "$(wine_path "$win32/tests/resources/icon-probe.exe")" \
    "$(wine_path "$win32/fennrake.exe")" "$(wine_path "$repo/ui/art/emblem-32.bmp")"
  tally "DLL planting under wine32" "$repo/tests/dllplant/check-planting.sh" "$win32"
  wine_session_stop
else
  fail "wine session" "could not start Xvfb and Wine"
fi

summary
