#!/usr/bin/env bash
# Installs what is missing, builds the x86_64 Windows program and starts it under wine64: on
# the user's display when there is one, otherwise in Xvfb, saving a screenshot and printing its
# path.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh native win64

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  exec /usr/lib/wine/wine64 build/win64/fennrake.exe
fi
echo "No display: starting it in Xvfb."
scripts/screenshot-under-wine.sh build/win64/fennrake.exe "$PWD/build/fennrake-screenshot.png"
