#!/usr/bin/env bash
# The page's first complete frame in chromium-headless-shell, cold and warm, and its sizes
# (bench/browser/first_frame.mjs). Builds nothing; writes build/bench/browser-results.json.
#   bench/browser/run.sh [BROWSER_BUILD_DIR]     BENCH_RUNS: loads of each kind (default 20)
set -u
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build/browser}
[[ $build = /* ]] || build=$repo/$build
[[ -f $build/web/fennrake.wasm ]] || { echo "bench: missing $build/web (build the browser preset)" >&2; exit 2; }
installed=$repo/tests/browser/node_modules/.installed-from-package-lock.json
cmp -s "$repo/tests/browser/package-lock.json" "$installed" ||
  { echo "bench: run tests/browser/run.sh once first: it installs puppeteer-core" >&2; exit 2; }
mkdir -p "$repo/build/bench"
node "$repo/bench/browser/first_frame.mjs" "$build/web" "${BENCH_RUNS:-20}" "$repo/build/bench/browser-results.json"
