#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz"), replays the saved findings, then fuzzes each target for
# SECONDS (default 25) on a temporary copy of its seed corpus. Fails when any target crashes.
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

failed=()
for t in "${targets[@]}"; do
  exe=$bin/fuzz_$t
  log=$work/$t.log
  # The saved findings first: each must now run clean.
  regressions=(tests/fuzz/regressions/$t/*)
  if [[ -e ${regressions[0]} ]]; then
    if ! "$exe" -rss_limit_mb=2048 -timeout=10 "${regressions[@]}" >"$log" 2>&1; then
      echo "fuzz_$t: a saved finding fails again"
      grep -E "^==|ERROR|runtime error|Running:" "$log" | tail -n 15 | sed 's/^/  | /'
      failed+=("$t (regressions)")
      continue
    fi
  fi
  corpus=$work/corpus-$t
  mkdir -p "$corpus" "$findings/$t"
  cp tests/fuzz/corpus/$t/* "$corpus/"
  dict=()
  [[ -f tests/fuzz/$t.dict ]] && dict=(-dict=tests/fuzz/$t.dict)
  "$exe" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$findings/$t/" -print_final_stats=1 "$corpus" >"$log" 2>&1
  rc=$?
  runs=$(grep -oE "stat::number_of_executed_units: *[0-9]+" "$log" | grep -oE "[0-9]+$")
  cov=$(grep -oE "cov: [0-9]+" "$log" | tail -n1)
  if [[ $rc -ne 0 ]]; then
    echo "fuzz_$t: FAILED (exit $rc) after ${runs:-?} runs; inputs in $findings/$t/"
    grep -E "^==|ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -n 20 | sed 's/^/  | /'
    failed+=("$t")
  else
    echo "fuzz_$t: ok, ${runs:-?} runs in ${seconds} s, ${cov:-cov ?}"
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets clean"
