#!/usr/bin/env bash
# The unit tests under AddressSanitizer and UBSan (preset native-asan, build/native-asan), then
# the start-up path and the marker-file tests under valgrind (build/native).
#   tests/robustness/run.sh
set -uo pipefail
cd "$(dirname "$0")/../.."

failed=()
echo "=== unit tests under ASan and UBSan"
if cmake --preset native-asan >/dev/null && cmake --build --preset native-asan >/dev/null; then
  ctest_log=$(mktemp "${TMPDIR:-/tmp}/ctest.XXXXXX")
  ctest --preset native-asan >"$ctest_log" 2>&1 || failed+=("sanitizers")
  grep -E "tests passed|tests failed|Failed|\*\*\*|Timeout|ERROR: |runtime error" "$ctest_log" |
    head -n 30
  rm -f "$ctest_log"
else
  echo "robustness: the native-asan build failed" >&2
  failed+=("sanitizer build")
fi

echo "=== start-up and marker file under valgrind"
source scripts/lib.sh
temp_dir work robustness
log=$work/valgrind.log
if { [[ -f build/native/build.ninja ]] || cmake --preset native >/dev/null; } &&
  cmake --build --preset native --target unit_tests >/dev/null; then
  if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
      --suppressions=tests/robustness/valgrind.supp --child-silent-after-fork=yes \
      build/native/tests/unit/unit_tests --gtest_filter='Startup.*:MarkerFileTest.*' \
      >"$log" 2>&1; then
    grep -E "^\[  PASSED|ERROR SUMMARY|definitely lost" "$log" | sed 's/^==[0-9]*== //'
  else
    echo "valgrind: FAILED"
    grep -E "^==[0-9]+== (Invalid|Conditional|Use of|[0-9,]+ bytes in .* definitely)|FAILED|ERROR SUMMARY" \
      "$log" | head -n 20 | sed 's/^/  | /'
    failed+=("valgrind")
  fi
else
  echo "robustness: the native build failed" >&2
  failed+=("native build")
fi

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "robustness: FAILED: ${failed[*]}"
  exit 1
fi
echo "robustness: clean"
