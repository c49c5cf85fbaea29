#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: unit tests (native), the
# Linux desktop program under Xvfb, under headless Wayland, and under the desktops people run
# (openbox, xfwm4, mutter and kwin on X11; sway, weston, mutter and kwin on Wayland), static
# checks of both Windows executables, the end-to-end tests of both Windows builds in Xvfb (x86_64
# under wine64, i686 under wine32 emulated by qemu-i386), the checks of the executables'
# resources, hardening and DLL loading, the unit tests under sanitizers and valgrind, the fuzz
# targets for a short while, and soaks of both builds; and both programs' accessibility, through
# AT-SPI and MSAA, and the Linux program as the Orca screen reader speaks it; and the browser
# build: its unit tests as wasm under node, and the page in a real browser.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test-command || exit 1

failed=()
times=()
# step NAME COMMAND...: runs it, counts it failed unless it succeeds, keeps its time; returns
# its status.
step() {
  local name=$1 start=$SECONDS status
  shift
  echo "=== $name"
  "$@"
  status=$?
  [[ $status -eq 0 ]] || failed+=("$name")
  times+=("$((SECONDS - start)) s  $name")
  return $status
}
# The i686 steps need the emulation; without it they count as failed, unrun.
i686_step() {
  if [[ -n $i686_ready ]]; then
    step "$@"
  else
    echo "=== $1"
    echo "not run: the i686 emulation set-up failed"
    failed+=("$1")
  fi
}

i686_ready=
step "i686 emulation set-up (qemu-i386, wine32)" tests/i686/setup.sh && i686_ready=1
scripts/build.sh native win32 win64 || exit 1

i686_exe=build/win32/fennrake.exe
step "unit tests" ctest --preset native
step "Linux desktop program" tests/linux/run.sh build/native
step "Linux program on Wayland" tests/wayland/run.sh build/native
step "Linux desktops (X11 window managers, Wayland compositors)" tests/desktops/run.sh build/native
step "accessibility on Linux (AT-SPI)" tests/linux/accessibility.sh build/native
step "Orca screen reader on Linux (control case, then the program)" tests/linux/orca.sh build/native
step "win32 executable" scripts/check-pe.sh build/win32/fennrake.exe i686
step "win64 executable" scripts/check-pe.sh build/win64/fennrake.exe x86_64
step "end-to-end and accessibility (MSAA), x86_64 build under wine64" \
  tests/e2e/run.sh build/win64
i686_step "end-to-end and accessibility (MSAA), i686 build under wine32 (qemu-i386)" \
  env FENNRAKE_EXE=$i686_exe \
  E2E_ARTIFACTS=build/win32/tests/e2e/artifacts tests/e2e/run.sh build/win64
step "second build (reproducibility)" tests/resources/rebuild.sh build/rebuilt
step "resources and hardening" tests/resources/run.sh build/win32 build/win64 build/rebuilt
step "sanitizers and valgrind" tests/robustness/run.sh
step "fuzzing (25 s per target)" tests/fuzz/run.sh
# The browser build (after native, whose formc it uses): the unit tests under node, and the
# page in chromium-headless-shell.
browser_step() {
  scripts/build.sh browser && ctest --preset browser && tests/browser/run.sh build/browser
}
step "browser: unit tests as wasm under node, the page in chromium-headless-shell" browser_step
step "soak, x86_64 build under wine64 (100 cycles)" tests/soak/run.sh build/win64 100
i686_step "soak, i686 build under wine32 (20 cycles)" \
  env FENNRAKE_EXE=$i686_exe tests/soak/run.sh build/win64 20

echo "=== times"
printf '%s\n' "${times[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
