#!/usr/bin/env bash
# Configures and builds the given presets in order (when native comes first, its host tools
# serve the Windows builds).
# Usage: scripts/build.sh [native] [win32] [win64] [browser]
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in "$@"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
