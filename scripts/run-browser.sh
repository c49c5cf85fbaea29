#!/usr/bin/env bash
# Builds the page (the browser preset, build/browser/web/) and serves it on 127.0.0.1, printing
# its address, until Ctrl+C. Put an aprilfools.txt in build/browser/web/ to serve a marker file.
#
#   scripts/run-browser.sh [PORT]      PORT: 8080 by default
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --browser
scripts/build.sh browser
exec node tests/browser/server.mjs build/browser/web "${1:-8080}"
