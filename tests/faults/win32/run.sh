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
# are shared by FAULTS_JOBS Wine sessions at once (default: three quarters of the cores, rounded
# up: the test command runs the Linux program's steps beside it), each with its own prefix, Xvfb
# and virtual desktop, and a driver in each.
#
# Under the emulation a run that crashes or hangs is made twice more at once (the driver); one
# whose crash or hang came again is confirmed after the build's other runs: once more alone,
# no other run going, and with the same fault on the x86_64 build natively (FAULTS_X86_64: a
# build dir; default the one of the BUILD_DIRs, else the driver's). It stands when either
# crashes or hangs too; else the run is judged as it ended alone (plan.py, "confirm").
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
builds=${#names[@]}
# The x86_64 build the emulated builds' crashes are confirmed on: a last entry, with no plan of
# its own but the runs to confirm.
check=
if [[ " ${slows[*]} " == *" --slow "* ]]; then
  native=${FAULTS_X86_64:-}
  if [[ -z $native ]]; then
    for ((n = 0; n < builds; n++)); do
      [[ -z ${slows[n]} && -z $native ]] && native=$(dirname "${exes[n]}")
    done
  fi
  native=${native:-$(cd "$(dirname "$driver")/../../.." && pwd)}
  [[ $native = /* ]] || native=$repo/$native
  if [[ $(machine_of "$native/fennrake.exe") == pei-x86-64 &&
        -f $native/tests/faults/win32/fault-inject.dll ]]; then
    check=$builds
    names+=("x86_64-confirm") exes+=("$native/fennrake.exe") slows+=("")
    dlls+=("$native/tests/faults/win32/fault-inject.dll")
  else
    echo "faults: no x86_64 build in $native: the emulation's crashes are confirmed alone only" >&2
  fi
fi
cores=$(nproc)
jobs=${FAULTS_JOBS:-$(((3 * cores + 3) / 4))}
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

# Says which sessions did not start (for the first build) or whose driver for build N failed.
sessions_failed() {
  local n=$1 slot
  for ((slot = 0; slot < jobs; slot++)); do
    if [[ $(cat "$root/slot-$slot/state" 2>/dev/null) == failed ]]; then
      [[ $n -gt 0 ]] && continue
      echo "faults: session $slot did not start:" >&2
      tail -n 5 "$root/slot-$slot/session.log" | sed 's/^/  | /' >&2
    elif [[ -e $root/slot-$slot/exit-$n && $(cat "$root/slot-$slot/exit-$n") != 0 ]]; then
      echo "faults: session $slot, ${names[n]}: the driver failed:" >&2
      tail -n 5 "$root/slot-$slot/driver-$n.log" | sed 's/^/  | /' >&2
    fi
  done
}

# The runs of each build; the tables once the emulated builds' crashes are confirmed.
status=0
phases_status=() took=() to_confirm=()
for ((n = 0; n < builds; n++)); do
  name=${names[n]} build_started=$SECONDS i686=
  [[ -n $out_of_time ]] && continue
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
  phases_status[n]=$?
  : >"$out/results-alone.tsv"
  rm -f "$out/results-x86_64.tsv"
  if [[ -n ${slows[n]} && ${phases_status[n]} -eq 0 && -z $out_of_time ]]; then
    # Each run to confirm alone: a phase of its own, which one session takes.
    phase=$(ls "$root/build-$n"/plan-*.tsv | wc -l)
    python3 "$here/plan.py" confirm a "$out/results-trace.tsv" "$out/results-first.tsv" \
      "$out/results-second.tsv" >"$out/confirm-alone.tsv"
    while IFS= read -r line && [[ -z $out_of_time ]]; do
      printf '%s\n' "$line" >"$out/confirm-alone-$phase.tsv"
      run_phase "$n" "$phase" "$out/confirm-alone-$phase.tsv" "$out/confirm-alone-$phase.out" \
        </dev/null &&
        cat "$out/confirm-alone-$phase.out" >>"$out/results-alone.tsv"
      rm -f "$out/confirm-alone-$phase.tsv" "$out/confirm-alone-$phase.out"
      phase=$((phase + 1))
    done <"$out/confirm-alone.tsv"
    [[ -s $out/confirm-alone.tsv && -n $check ]] && to_confirm+=("$n")
  fi
  # The x86_64 build's sessions start only if there is something to confirm.
  ((n == builds - 1 && ${#to_confirm[@]} == 0)) && [[ -n $check ]] && touch "$root/build-$check/end"
  touch "$root/build-$n/end"
  sessions_failed "$n"
  took[n]=$((SECONDS - build_started))
done
# On the x86_64 build: its fault-free trace, for where its main starts, then the same faults.
if [[ -n $check && ${#to_confirm[@]} -gt 0 ]]; then
  out=$artifacts/${names[check]}
  mkdir -p "$out"
  python3 "$here/plan.py" trace | awk -F'\t' '$1 == "trace-none"' >"$out/plan-trace.tsv"
  run_phase "$check" 0 "$out/plan-trace.tsv" "$out/results-trace.tsv"
  phase=1
  for n in "${to_confirm[@]}"; do
    python3 "$here/plan.py" confirm --on "$out/results-trace.tsv" x \
      "$artifacts/${names[n]}"/results-{trace,first,second}.tsv >"$out/confirm-${names[n]}.tsv"
    run_phase "$check" "$phase" "$out/confirm-${names[n]}.tsv" \
      "$artifacts/${names[n]}/results-x86_64.tsv" ||
      echo "faults: the runs to confirm on x86_64 for ${names[n]} were not made" >&2
    phase=$((phase + 1))
  done
fi
if [[ -n $check ]]; then
  touch "$root/build-$check/end"
  sessions_failed "$check"
fi
for ((n = 0; n < builds; n++)); do
  name=${names[n]} out=$artifacts/${names[n]}
  if [[ -z ${phases_status[n]:-} ]]; then
    echo "FAIL $name: not run, out of time"
    status=1
    continue
  fi
  echo "=== $name (${took[n]} s)"
  if [[ ${phases_status[n]} -ne 0 ]]; then
    echo "FAIL $name: the runs could not be made (see above)"
    status=2
    continue
  fi
  python3 "$here/plan.py" report "$name" "$out/results-trace.tsv" "$out/results-first.tsv" \
    "$out/results-second.tsv" "$out/results-alone.tsv" "$out"/results-x86_64.tsv ||
    { [[ $status -ne 0 ]] || status=1; }
done
sessions=
for ((slot = 0; slot < jobs; slot++)); do
  sessions+=" $(cut -d' ' -f2 "$root/slot-$slot/state" 2>/dev/null || echo -)"
done
echo "faults: $((SECONDS - started)) s, $jobs sessions (ready after, s:$sessions); results in $artifacts"
exit $status
