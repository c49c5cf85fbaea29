#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: unit tests (native), the
# Linux desktop program under Xvfb, static checks of both Windows executables, the end-to-end
# tests under wine64 in Xvfb, the checks of the executables' resources, hardening and DLL
# loading, the unit tests under sanitizers and valgrind, the fuzz targets for a short while and
# a soak of 100 runs under wine64; and both programs' accessibility, through AT-SPI and MSAA.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh || exit 1
scripts/build.sh native win32 win64 || exit 1

failed=()
step() {
  local name=$1
  shift
  echo "=== $name"
  "$@" || failed+=("$name")
}
step "unit tests" ctest --preset native
step "Linux desktop program" tests/linux/run.sh build/native
step "accessibility on Linux (AT-SPI)" tests/linux/accessibility.sh build/native
step "win32 executable" scripts/check-pe.sh build/win32/fennrake.exe i686
step "win64 executable" scripts/check-pe.sh build/win64/fennrake.exe x86_64
step "end-to-end under wine64" tests/e2e/run.sh build/win64
msaa_cases=accessibility-client,accessibility-items,accessibility-hit-test
msaa_cases+=,accessibility-states,accessibility-default-action
step "accessibility under wine64 (MSAA)" tests/e2e/run.sh build/win64 -- --only "$msaa_cases"
step "second build (reproducibility)" tests/resources/rebuild.sh build/rebuilt
step "resources and hardening" tests/resources/run.sh build/win32 build/win64 build/rebuilt
step "sanitizers and valgrind" tests/robustness/run.sh
step "fuzzing (25 s per target)" tests/fuzz/run.sh
step "soak under wine64" tests/soak/run.sh build/win64

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
