#!/usr/bin/env bash
# Fault injection under Wine: runs fennrake.exe of each BUILD_DIR with fault-inject.dll loaded,
# each of its calls failing in turn, and holds every run to a sound end; builds nothing.
#
#   tests/faults/win32/run.sh [--full] BUILD_DIR...
#
# Each BUILD_DIR holds fennrake.exe and tests/faults/win32/ (fault-inject.dll, and for i686
# fault-loadlibrary.exe). The driver is the x86_64 one, from the first BUILD_DIR that has it
# (or FAULTS_DRIVER). Per build: fault-free traces (no marker file, an empty one, an INI one,
# one held open with no sharing); then every call up to the second paint failing in turn, the
# first few of each after it and during the close, and the calls each marker case adds; then,
# for each kind of box reached, each call on the way to it as a second fault
# (tests/faults/win32/plan.py plans them). An i686 build, emulated and slow, fails only
# allocations, GDI, windows, files and the message loop, with one way to each box as second
# faults, and of those a sample (see plan.py), or with --full all but most allocations. The runs
# are shared by FAULTS_JOBS Wine sessions at once (default 8), each with its own prefix, Xvfb
# and virtual desktop, and a driver in each.
#
# Prints the table of outcomes per build (runs per stage, outcome counts) and PASS/FAIL per
# unsound class; exits 1 when any run ended unsoundly, 2 when it could not run. Plans, results
# and captures of failing runs go to FAULTS_ARTIFACTS (default: tests/faults/artifacts in the
# first BUILD_DIR). FAULTS_ONLY="FAULT..." (plan.py only) runs just those faults after the
# fault-free traces, each FAULTS_TIMES times: to look into a run of the table again.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
here=$repo/tests/faults/win32
source "$repo/scripts/lib.sh"

full=
[[ ${1:-} == --full ]] && { full=--full; shift; }
[[ $# -gt 0 ]] || { echo "usage: tests/faults/win32/run.sh [--full] BUILD_DIR..." >&2; exit 2; }
machine_of() { x86_64-w64-mingw32-objdump -f "$1" 2>/dev/null | sed -n 's/.*file format //p'; }
names=() exes=() dlls=() slows=()
for build in "$@"; do
  [[ $build = /* ]] || build=$repo/$build
  for file in "$build/fennrake.exe" "$build/tests/faults/win32/fault-inject.dll"; do
    [[ -f $file ]] || { echo "run.sh: missing $file" >&2; exit 2; }
  done
  names+=("$(basename "$build")")
  exes+=("$build/fennrake.exe")
  dlls+=("$build/tests/faults/win32/fault-inject.dll")
  slows+=("$([[ $(machine_of "$build/fennrake.exe") == pei-i386 ]] && echo --slow)")
  if [[ -z ${FAULTS_DRIVER:-} && $(machine_of "$build/fennrake.exe") == pei-x86-64 &&
        -f $build/tests/faults/win32/fault-driver.exe ]]; then
    FAULTS_DRIVER=$build/tests/faults/win32/fault-driver.exe
  fi
done
driver=${FAULTS_DRIVER:-}
[[ -n $driver && -f $driver ]] ||
  { echo "run.sh: no x86_64 fault-driver.exe in the builds (or FAULTS_DRIVER)" >&2; exit 2; }
jobs=${FAULTS_JOBS:-8}
artifacts=${FAULTS_ARTIFACTS:-$(dirname "${exes[0]}")/tests/faults/artifacts}
rm -rf "$artifacts" && mkdir -p "$artifacts" || exit 2
artifacts=$(cd "$artifacts" && pwd)

temp_dir root faults-win32 || exit 2
started=$SECONDS
ulimit -c 0  # an emulated program that crashes would leave a core of the emulator

# One prefix made ready once, linked for every session: a crash ends the program at once (no
# debugger, no dialog), and nothing else differs from a fresh prefix. The registry, which the
# server rewrites, is copied.
(
  source "$repo/scripts/wine-session.sh"
  wine_session_start "$root/template" || exit 1
  for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
             'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
    wine_run reg add "$key" /v Debugger /d '' /f >/dev/null 2>&1 || exit 1
  done
  wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || exit 1
  wine_session_stop
) || { echo "run.sh: the Wine prefix could not be set up" >&2; exit 2; }
for ((slot = 0; slot < jobs; slot++)); do
  cp -al "$root/template" "$root/prefix-$slot" && rm -f "$root/prefix-$slot"/*.reg &&
    cp -a "$root/template"/*.reg "$root/prefix-$slot/" && mkdir "$root/slot-$slot" || exit 2
done
for ((n = 0; n < ${#names[@]}; n++)); do mkdir "$root/build-$n" || exit 2; done
echo "faults: the Wine prefix ready after $((SECONDS - started)) s"

# A session: a driver per build in turn, over that build's phases (build-N/).
serve_slot() {
  local slot=$1 dir=$root/slot-$1 n
  unset _lib_loaded
  source "$repo/scripts/wine-session.sh"  # its own cleanup list and traps, in this subshell
  if ! wine_session_start "$root/prefix-$slot" >"$dir/session.log" 2>&1; then
    echo failed >"$dir/state"
    return 1
  fi
  echo "ready $((SECONDS - started))" >"$dir/state"
  for ((n = 0; n < ${#names[@]}; n++)); do
    [[ -e $root/build-$n/end && ! -e $root/build-$n/plan-0.tsv ]] && continue
    wine_run "$(wine_path "$driver")" --exe "$(wine_path "${exes[n]}")" \
      --dll "$(wine_path "${dlls[n]}")" --work "$(wine_path "$dir")\\work-$n" \
      --phases "$(wine_path "$root/build-$n")" --slot "$slot" \
      --artifacts "$(wine_path "$artifacts")" ${slows[n]} >"$dir/driver-$n.log" 2>&1 &
    wait $!
    echo $? >"$dir/exit-$n"
  done
}

# Told to stop (by the end of each build's phases), sessions end within a few seconds; one still
# running (the step interrupted) is ended.
slot_pids=()
stop_slots() {
  local pid i n
  for ((n = 0; n < ${#names[@]}; n++)); do touch "$root/build-$n/end"; done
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

# Whether phase K of build N is over: every run of its plan has its result, or no session will
# write more (each has worked through it, ended, or never started).
phase_done() {
  local n=$1 k=$2 dir=$root/build-$1 want have s state
  want=$(grep -c . "$dir/plan-$k.tsv")
  have=$(cat "$dir"/results-"$k"-*.tsv 2>/dev/null | grep -c .)
  [[ $have -ge $want ]] && return 0
  for ((s = 0; s < jobs; s++)); do
    state=$(cat "$root/slot-$s/state" 2>/dev/null)
    [[ $state == failed || -e $dir/done-$k-$s || -e $root/slot-$s/exit-$n ]] || return 1
  done
}

# run_phase N K PLAN RESULTS: the sessions work through PLAN as phase K of build N, or as much
# of it as FAULTS_DEADLINE leaves time for (the runs left count as failed in the table).
deadline=${FAULTS_DEADLINE:-1800}
out_of_time=
run_phase() {
  local dir=$root/build-$1
  cp "$3" "$dir/.plan-$2.tsv" && mv "$dir/.plan-$2.tsv" "$dir/plan-$2.tsv" || return 1
  while ! phase_done "$1" "$2"; do
    if ((SECONDS - started > deadline)); then
      echo "faults: out of time after $deadline s (FAULTS_DEADLINE): the runs left are not made" >&2
      out_of_time=1
      break
    fi
    sleep 0.5
  done
  cat "$dir"/results-"$2"-*.tsv >"$4" 2>/dev/null
  [[ -s $4 ]]
}

status=0
for ((n = 0; n < ${#names[@]}; n++)); do
  name=${names[n]} build_started=$SECONDS i686=
  if [[ -n $out_of_time ]]; then
    echo "FAIL $name: not run, out of time"
    status=1
    continue
  fi
  [[ -n ${slows[n]} ]] && i686="--i686 $full"
  out=$artifacts/$name
  mkdir -p "$out"
  if [[ -n ${FAULTS_ONLY:-} ]]; then
    python3 "$here/plan.py" trace >"$out/plan-trace.tsv" &&
      run_phase "$n" 0 "$out/plan-trace.tsv" "$out/results-trace.tsv" &&
      python3 "$here/plan.py" only --times "${FAULTS_TIMES:-1}" $FAULTS_ONLY \
        >"$out/plan-first.tsv" &&
      run_phase "$n" 1 "$out/plan-first.tsv" "$out/results-first.tsv" &&
      : >"$out/results-second.tsv"
  else
    python3 "$here/plan.py" trace >"$out/plan-trace.tsv" &&
      run_phase "$n" 0 "$out/plan-trace.tsv" "$out/results-trace.tsv" &&
      python3 "$here/plan.py" first $i686 "$out/results-trace.tsv" >"$out/plan-first.tsv" &&
      run_phase "$n" 1 "$out/plan-first.tsv" "$out/results-first.tsv" &&
      { [[ -n $out_of_time ]] || {
        python3 "$here/plan.py" second $i686 "$out/results-first.tsv" >"$out/plan-second.tsv" &&
          run_phase "$n" 2 "$out/plan-second.tsv" "$out/results-second.tsv"; }; }
  fi
  phases_status=$?
  touch "$root/build-$n/end"
  for ((slot = 0; slot < jobs; slot++)); do
    if [[ $(cat "$root/slot-$slot/state" 2>/dev/null) == failed ]]; then
      [[ $n -gt 0 ]] && continue
      echo "faults: session $slot did not start:" >&2
      tail -n 5 "$root/slot-$slot/session.log" | sed 's/^/  | /' >&2
    elif [[ -e $root/slot-$slot/exit-$n && $(cat "$root/slot-$slot/exit-$n") != 0 ]]; then
      echo "faults: session $slot, $name: the driver failed:" >&2
      tail -n 5 "$root/slot-$slot/driver-$n.log" | sed 's/^/  | /' >&2
    fi
  done
  echo "=== $name ($((SECONDS - build_started)) s)"
  if [[ $phases_status -ne 0 ]]; then
    echo "FAIL $name: the runs could not be made (see above)"
    status=2
    continue
  fi
  python3 "$here/plan.py" report "$name" "$out/results-trace.tsv" "$out/results-first.tsv" \
    "$out/results-second.tsv" || { [[ $status -ne 0 ]] || status=1; }
done
sessions=
for ((slot = 0; slot < jobs; slot++)); do
  sessions+=" $(cut -d' ' -f2 "$root/slot-$slot/state" 2>/dev/null || echo -)"
done
echo "faults: $((SECONDS - started)) s, $jobs sessions (ready after, s:$sessions); results in $artifacts"
exit $status
