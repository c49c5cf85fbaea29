#!/usr/bin/env bash
# Fault injection under Wine: runs fennrake.exe of each BUILD_DIR with fault-inject.dll loaded,
# each of its calls failing in turn, and holds every run to a sound end; builds nothing.
#
#   tests/faults/win32/run.sh BUILD_DIR...
#
# Each BUILD_DIR holds fennrake.exe and tests/faults/win32/ (fault-inject.dll, and for i686
# fault-loadlibrary.exe). The driver is the x86_64 one, from the first BUILD_DIR that has it
# (or FAULTS_DRIVER). Per build: fault-free traces (no marker file, an empty one, an INI one,
# one held open with no sharing); then every call up to the second paint failing in turn, the
# first few of each after it and during the close, and the calls each marker case adds (an i686
# build: allocations, GDI, windows, files and the message loop only, allocations before the
# second paint sampled); then, for each kind of box reached, each call on the way to it as a
# second fault (tests/faults/win32/plan.py plans them). Runs go to FAULTS_JOBS Wine sessions at
# once (default 8), each with its own prefix, Xvfb and virtual desktop.
#
# Prints the table of outcomes per build (runs per stage, outcome counts) and PASS/FAIL per
# unsound class; exits 1 when any run ended unsoundly, 2 when it could not run. Results, the
# plans and captures of failing runs go to FAULTS_ARTIFACTS (default BUILD_DIR/tests/faults/
# artifacts of the first build).
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
here=$repo/tests/faults/win32
source "$repo/scripts/lib.sh"

[[ $# -gt 0 ]] || { echo "usage: tests/faults/win32/run.sh BUILD_DIR..." >&2; exit 2; }
builds=()
for build in "$@"; do
  [[ $build = /* ]] || build=$repo/$build
  for file in "$build/fennrake.exe" "$build/tests/faults/win32/fault-inject.dll"; do
    [[ -f $file ]] || { echo "run.sh: missing $file" >&2; exit 2; }
  done
  builds+=("$build")
done
machine_of() { x86_64-w64-mingw32-objdump -f "$1" 2>/dev/null | sed -n 's/.*file format //p'; }
driver=${FAULTS_DRIVER:-}
if [[ -z $driver ]]; then
  for build in "${builds[@]}"; do
    if [[ $(machine_of "$build/fennrake.exe") == pei-x86-64 &&
          -f $build/tests/faults/win32/fault-driver.exe ]]; then
      driver=$build/tests/faults/win32/fault-driver.exe
      break
    fi
  done
fi
[[ -n $driver && -f $driver ]] || { echo "run.sh: no x86_64 fault-driver.exe (FAULTS_DRIVER)" >&2; exit 2; }
jobs=${FAULTS_JOBS:-8}
artifacts=${FAULTS_ARTIFACTS:-${builds[0]}/tests/faults/artifacts}
rm -rf "$artifacts" && mkdir -p "$artifacts" || exit 2
artifacts=$(cd "$artifacts" && pwd)

temp_dir root faults-win32 || exit 2
started=$SECONDS
ulimit -c 0  # an emulated program that crashes would leave a core of the emulator

# One prefix made ready once, copied for every session: a crash ends the program at once
# (no debugger, no dialog), and nothing else differs from a fresh prefix.
(
  source "$repo/scripts/wine-session.sh"
  wine_session_start "$root/template" || exit 1
  wine_run reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
    /d '' /f >/dev/null 2>&1 &&
    wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >/dev/null 2>&1 || exit 1
  wine_session_stop
) || { echo "run.sh: the Wine prefix could not be set up" >&2; exit 2; }
# Linked, not copied (a prefix is some 100 MB); the registry, which the server rewrites, copied.
for ((slot = 0; slot < jobs; slot++)); do
  cp -al "$root/template" "$root/prefix-$slot" && rm -f "$root/prefix-$slot"/*.reg &&
    cp -a "$root/template"/*.reg "$root/prefix-$slot/" || exit 2
  mkdir -p "$root/slot-$slot"
done

# A session: runs each phase's plan the main shell hands out, until told to stop.
serve_slot() {
  local slot=$1 dir=$root/slot-$1 phase=0 exe dll plan claims out slow
  unset _lib_loaded
  source "$repo/scripts/wine-session.sh"  # its own cleanup list and traps, in this subshell
  if ! wine_session_start "$root/prefix-$slot" >"$dir/session.log" 2>&1; then
    echo failed >"$dir/state"
    return 1
  fi
  echo ready >"$dir/state"
  while :; do
    while [[ ! -e $root/phase-$phase.go && ! -e $root/stop ]]; do sleep 0.1; done
    [[ -e $root/phase-$phase.go ]] || return 0
    IFS=$'\t' read -r exe dll plan claims out slow <"$root/phase-$phase.go"
    wine_run "$(wine_path "$driver")" --exe "$(wine_path "$exe")" --dll "$(wine_path "$dll")" \
      --work "$(wine_path "$dir")\\work-$phase" --plan "$(wine_path "$plan")" \
      --claims "$(wine_path "$claims")" --out "$(wine_path "$dir")\\results-$phase.tsv" \
      --artifacts "$(wine_path "$artifacts")" $slow >"$dir/driver-$phase.log" 2>&1 &
    wait $!
    echo $? >"$dir/done-$phase"
    phase=$((phase + 1))
  done
}

# Sessions between phases end by themselves once told (within a few seconds); one still
# running a plan (the step interrupted) is ended.
slot_pids=()
stop_slots() {
  touch "$root/stop"
  local pid i
  for ((i = 0; i < 50 && $(jobs -pr | wc -l) > 0; i++)); do sleep 0.1; done
  for pid in "${slot_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${slot_pids[@]}"; do wait "$pid" 2>/dev/null; done
  slot_pids=()
}
at_exit stop_slots
for ((slot = 0; slot < jobs; slot++)); do
  serve_slot "$slot" &
  slot_pids+=($!)
done
wait_slots_ready() {
  local slot
  for ((slot = 0; slot < jobs; slot++)); do [[ -e $root/slot-$slot/state ]] || return 1; done
}
wait_for 300 "the Wine sessions" wait_slots_ready || exit 2
ready=0
for ((slot = 0; slot < jobs; slot++)); do
  [[ $(cat "$root/slot-$slot/state") == ready ]] && ready=$((ready + 1))
done
[[ $ready -gt 0 ]] || { echo "run.sh: no Wine session started" >&2; exit 2; }
echo "faults: $ready Wine sessions ready after $((SECONDS - started)) s"

# run_phase EXE DLL PLAN SLOW: every session works through PLAN; its results in $phase_results.
next_phase=0
run_phase() {
  local phase=$next_phase slot claims=$root/claims-$next_phase
  next_phase=$((next_phase + 1))
  mkdir -p "$claims"
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$claims" "" "$4" >"$root/phase-$phase.go"
  phase_done() {
    local s
    for ((s = 0; s < jobs; s++)); do
      [[ $(cat "$root/slot-$s/state") != ready || -e $root/slot-$s/done-$phase ]] || return 1
    done
  }
  while ! phase_done; do sleep 0.5; done
  phase_results=()
  for ((slot = 0; slot < jobs; slot++)); do
    [[ -f $root/slot-$slot/results-$phase.tsv ]] &&
      phase_results+=("$root/slot-$slot/results-$phase.tsv")
    if [[ $(cat "$root/slot-$slot/done-$phase" 2>/dev/null) != 0 ]]; then
      echo "faults: session $slot: the driver failed:" >&2
      tail -n 5 "$root/slot-$slot/driver-$phase.log" | sed 's/^/  | /' >&2
    fi
  done
}

status=0
for build in "${builds[@]}"; do
  name=$(basename "$build")
  exe=$build/fennrake.exe
  dll=$build/tests/faults/win32/fault-inject.dll
  slow= i686=
  if [[ $(machine_of "$exe") == pei-i386 ]]; then slow=--slow i686=--i686; fi
  build_started=$SECONDS
  mkdir -p "$artifacts/$name"

  python3 "$here/plan.py" trace >"$artifacts/$name/plan-trace.tsv"
  run_phase "$exe" "$dll" "$artifacts/$name/plan-trace.tsv" "$slow"
  cat "${phase_results[@]}" >"$artifacts/$name/results-trace.tsv"
  python3 "$here/plan.py" first $i686 "$artifacts/$name/results-trace.tsv" \
    >"$artifacts/$name/plan-first.tsv" || { status=2; continue; }
  run_phase "$exe" "$dll" "$artifacts/$name/plan-first.tsv" "$slow"
  cat "${phase_results[@]}" >"$artifacts/$name/results-first.tsv"
  python3 "$here/plan.py" second $i686 "$artifacts/$name/results-first.tsv" \
    >"$artifacts/$name/plan-second.tsv" || { status=2; continue; }
  run_phase "$exe" "$dll" "$artifacts/$name/plan-second.tsv" "$slow"
  cat "${phase_results[@]}" >"$artifacts/$name/results-second.tsv"

  echo "=== $name ($((SECONDS - build_started)) s)"
  python3 "$here/plan.py" report "$name" "$artifacts/$name/results-trace.tsv" \
    "$artifacts/$name/results-first.tsv" "$artifacts/$name/results-second.tsv" ||
    { [[ $status -ne 0 ]] || status=1; }
done
echo "faults: $((SECONDS - started)) s with $ready sessions; results in $artifacts"
exit $status
