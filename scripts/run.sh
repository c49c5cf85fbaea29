#!/usr/bin/env bash
# Installs what is missing, builds the native Linux program and starts it: on the user's display
# when there is one, otherwise in Xvfb, saving a screenshot and printing its path.
# The Windows program under Wine: scripts/run-wine.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/run-linux.sh "$@"
