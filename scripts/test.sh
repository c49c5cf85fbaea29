#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: unit tests (native), the
# Linux desktop program under Xvfb, under headless Wayland, and under the desktops people run
# (openbox, xfwm4, mutter and kwin on X11; sway, weston, mutter and kwin on Wayland), static
# checks of both Windows executables, the end-to-end tests of both Windows builds in Xvfb (x86_64
# under wine64, i686 under wine32 emulated by qemu-i386), the checks of the executables'
# resources, hardening and DLL loading, the unit tests under sanitizers and valgrind, the fuzz
# targets for a short while, and soaks of both builds; and both programs' accessibility, through
# AT-SPI and MSAA, and the Linux program as the Orca screen reader speaks it; and the browser
# build: its unit tests as wasm under node, and the page in a real browser; and every failing
# call of the program in turn, injected.
#
# The steps run in three lanes side by side, each lane one step after another: the Linux
# program, the Windows programs, and the builds of their own (sanitizers, fuzzing, the browser).
# Each step starts its own displays, sessions and servers. A lane's output is shown when the
# lane is done.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test-command || exit 1

source scripts/lib.sh
temp_dir results test-command

# Progress lines go to the console (3) as the lanes go; the rest to the lanes' logs.
exec 3>&1

# step LIMIT NAME COMMAND...: runs it and keeps its time; a step that does not succeed counts
# failed. A step still running after LIMIT (a duration of timeout(1)) is ended, with all it
# started (TERM to its process group, which its cleanup handles; KILL a minute later), and
# counts failed, so that one hang costs its lane LIMIT and not the whole run.
step() {
  local limit=$1 name=$2 start=$SECONDS status
  shift 2
  echo "=== $name"
  echo "--- started: $name" >&3
  timeout --kill-after=60 "$limit" "$@"
  status=$?
  ((status == 124 || status == 137)) && echo "ended: still running after $limit"
  [[ $status -eq 0 ]] || echo "$name" >>"$results/failed"
  echo "$((SECONDS - start)) s  $name" >>"$results/times"
  echo "--- $( ((status == 0)) && echo passed || echo FAILED) after $((SECONDS - start)) s: $name" >&3
  return $status
}
# The i686 steps need the emulation; without it they count as failed, unrun.
i686_step() {
  if [[ -f $results/i686-ready ]]; then
    step "$@"
  else
    echo "=== $2"
    echo "not run: the i686 emulation set-up failed"
    echo "$2" >>"$results/failed"
  fi
}

step 20m "i686 emulation set-up (qemu-i386, wine32)" tests/i686/setup.sh && touch "$results/i686-ready"
scripts/build.sh native win32 win64 || exit 1
step 10m "unit tests" ctest --preset native

i686_exe=build/win32/fennrake.exe

linux_lane() {
  step 10m "Linux desktop program" tests/linux/run.sh build/native
  step 5m "Linux program on Wayland" tests/wayland/run.sh build/native
  step 25m "Linux desktops (X11 window managers, Wayland compositors)" tests/desktops/run.sh build/native
  step 5m "accessibility on Linux (AT-SPI)" tests/linux/accessibility.sh build/native
  step 10m "Orca screen reader on Linux (control case, then the program)" tests/linux/orca.sh build/native
  step 30m "fault injection on Linux (each failing call in turn)" \
    env FAULTS_JOBS=4 tests/faults/linux/run.sh build/native
}

windows_lane() {
  step 5m "win32 executable" scripts/check-pe.sh build/win32/fennrake.exe i686
  step 5m "win64 executable" scripts/check-pe.sh build/win64/fennrake.exe x86_64
  step 10m "end-to-end and accessibility (MSAA), x86_64 build under wine64" \
    tests/e2e/run.sh build/win64
  i686_step 25m "end-to-end and accessibility (MSAA), i686 build under wine32 (qemu-i386)" \
    env FENNRAKE_EXE=$i686_exe \
    E2E_ARTIFACTS=build/win32/tests/e2e/artifacts tests/e2e/run.sh build/win64
  # Each build in sessions of its own: after the x86_64 build's runs, the i686 build's
  # fault-free looks once came out wrong in the same sessions.
  step 20m "fault injection under Wine, x86_64 build (each failing call in turn)" \
    env FAULTS_JOBS=6 FAULTS_DEADLINE=1000 tests/faults/win32/run.sh build/win64
  i686_step 20m "fault injection under Wine, i686 build (each failing call in turn, sampled)" \
    env FAULTS_JOBS=6 FAULTS_DEADLINE=1000 FAULTS_DRIVER=$PWD/build/win64/tests/faults/win32/fault-driver.exe \
    tests/faults/win32/run.sh build/win32
  step 15m "soak, x86_64 build under wine64 (100 cycles)" tests/soak/run.sh build/win64 100
  i686_step 15m "soak, i686 build under wine32 (20 cycles)" \
    env FENNRAKE_EXE=$i686_exe tests/soak/run.sh build/win64 20
}

# The browser build (after native, whose formc it uses): the unit tests under node, and the
# page in chromium-headless-shell.
browser_step() {
  scripts/build.sh browser && ctest --preset browser && tests/browser/run.sh build/browser
}
export -f browser_step

builds_lane() {
  step 15m "second build (reproducibility)" tests/resources/rebuild.sh build/rebuilt
  step 10m "resources and hardening" tests/resources/run.sh build/win32 build/win64 build/rebuilt
  step 20m "sanitizers and valgrind" tests/robustness/run.sh
  step 10m "fuzzing (25 s per target)" tests/fuzz/run.sh
  step 25m "browser: unit tests as wasm under node, the page in chromium-headless-shell" bash -c browser_step
}

lanes=(linux_lane windows_lane builds_lane)
pids=()
for lane in "${lanes[@]}"; do
  "$lane" >"$results/$lane.log" 2>&1 &
  pids+=($!)
done
for i in "${!lanes[@]}"; do
  wait "${pids[i]}"
  cat "$results/${lanes[i]}.log"
done

echo "=== times"
cat "$results/times"
if [[ -s $results/failed ]]; then
  echo "FAILED: $(paste -sd, "$results/failed" | sed 's/,/, /g')"
  exit 1
fi
echo "All tests passed."
