#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz"), replays the saved findings, then fuzzes each target for
# SECONDS (default 25) on a temporary copy of its seed corpus, all targets at once. Fails when any
# target crashes.
#   tests/fuzz/run.sh [SECONDS]      # e.g. 600 for a longer run
# New crash inputs are kept in build/fuzz/findings/<target>/.
set -uo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-25}
targets=(ini form png bmp ico)
bin=build/fuzz/tests/fuzz
findings=build/fuzz/findings

{ cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null; } ||
  { echo "fuzz: build failed" >&2; exit 1; }

source scripts/lib.sh
temp_dir work fuzz
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# fuzz_target NAME: replays the target's saved findings, then fuzzes it; prints its verdict and
# exits non-zero when it failed.
fuzz_target() {
  local t=$1 exe=$bin/fuzz_$1 log=$work/$1.log corpus=$work/corpus-$1 rc runs cov
  # The saved findings first: each must now run clean.
  local regressions=(tests/fuzz/regressions/$t/*)
  if [[ -e ${regressions[0]} ]]; then
    if ! "$exe" -rss_limit_mb=2048 -timeout=10 "${regressions[@]}" >"$log" 2>&1; then
      echo "fuzz_$t: a saved finding fails again"
      grep -E "^==|ERROR|runtime error|Running:" "$log" | tail -n 15 | sed 's/^/  | /'
      return 1
    fi
  fi
  mkdir -p "$corpus" "$findings/$t"
  cp tests/fuzz/corpus/$t/* "$corpus/"
  local dict=()
  [[ -f tests/fuzz/$t.dict ]] && dict=(-dict=tests/fuzz/$t.dict)
  "$exe" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$findings/$t/" -print_final_stats=1 "$corpus" >"$log" 2>&1
  rc=$?
  runs=$(grep -oE "stat::number_of_executed_units: *[0-9]+" "$log" | grep -oE "[0-9]+$")
  cov=$(grep -oE "cov: [0-9]+" "$log" | tail -n1)
  if [[ $rc -ne 0 ]]; then
    echo "fuzz_$t: FAILED (exit $rc) after ${runs:-?} runs; inputs in $findings/$t/"
    grep -E "^==|ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -n 20 | sed 's/^/  | /'
    return 1
  fi
  echo "fuzz_$t: ok, ${runs:-?} runs in ${seconds} s, ${cov:-cov ?}"
}

# The targets side by side, each on a core of its own; their verdicts in the targets' order.
pids=()
for t in "${targets[@]}"; do
  fuzz_target "$t" >"$work/$t.verdict" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  wait "${pids[i]}" || failed+=("${targets[i]}")
  cat "$work/${targets[i]}.verdict"
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets clean"
