#!/usr/bin/env bash
# The Wine drivers' deadlines at work: the e2e driver and the fault driver against test programs
# that stop answering (tests/e2e/unanswering.cpp): wholly, in WM_GETOBJECT, in every call of
# their client object. Each case must fail within its deadline, naming the call the program did
# not answer, and each driver must end. A few cases stand for the rest: a window message, the
# client object from the window and from an event, IAccessible calls. Builds nothing.
#
#   tests/e2e/deadlines.sh [WIN64_DIR [WIN32_DIR]]
#
# WIN64_DIR (default build/win64) holds both drivers, fault-inject.dll and the test programs.
# WIN32_DIR, when given, holds the i686 test programs, run emulated (tests/i686/setup.sh): there
# a case that hung runs once more, and must fail the same way again. The parts (a driver against
# a program) run side by side, each in a Wine session of its own. Prints "PASS name" or
# "FAIL name: why" per check, then "N passed, N failed"; exits 1 when a check failed.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$repo/scripts/lib.sh"
win64=${1:-build/win64} win32=${2:-}
[[ $win64 = /* ]] || win64=$repo/$win64
[[ -z $win32 || $win32 = /* ]] || win32=$repo/$win32
for file in "$win64"/tests/e2e/{e2e-driver,unanswering-{whole,getobject,accessible}}.exe \
            "$win64"/tests/faults/win32/{fault-driver.exe,fault-inject.dll} \
            ${win32:+"$win32/tests/e2e/unanswering-getobject.exe"}; do
  [[ -f $file ]] || { echo "deadlines.sh: missing $file" >&2; exit 2; }
done
temp_dir work e2e-deadlines

# PROGRAM|CASE|CALL: the e2e case, run against unanswering-PROGRAM.exe, fails naming CALL.
e2e_cases=(
  "whole|picture|WM_NULL"
  "whole|accessibility-client|AccessibleObjectFromWindow (WM_GETOBJECT)"
  "getobject|accessibility-client|AccessibleObjectFromWindow (WM_GETOBJECT)"
  "getobject|accessibility-message-at-front|AccessibleObjectFromEvent (WM_GETOBJECT)"
  "accessible|accessibility-client|IAccessible::get_accRole"
  "accessible|accessibility-hit-test|IAccessible::accHitTest"
)
# The same, emulated: the first try's failure and the second's.
i686_cases=("getobject|accessibility-client|AccessibleObjectFromWindow (WM_GETOBJECT)")
# PROGRAM|CALL: the fault driver's fault-free run of unanswering-PROGRAM.exe ends naming CALL.
fault_runs=(
  "whole|WM_NULL"
  "getobject|AccessibleObjectFromWindow (WM_GETOBJECT)"
  "accessible|IAccessible::get_accChildCount"
)
# What a case may take beyond its deadline: its program's start (the first in a fresh prefix is
# slow, an emulated one more so) and what the case does before the call. A driver still running
# after `driver_limit` hangs.
allowance=$(scaled 40)
driver_limit=$(scaled 300)

# in_session NAME [FUNCTION ARGS...]: the function in a Wine session of its own, in the
# background, on a copy of the prefix made first (linked; the registry, which the server
# rewrites, copied).
session_pids=()
in_session() {
  local name=$1
  shift
  (
    unset _lib_loaded
    source "$repo/scripts/wine-session.sh"  # its own cleanup list and traps, in this subshell
    if [[ -d $work/prefix ]]; then
      cp -al "$work/prefix" "$work/prefix-$name" && rm -f "$work/prefix-$name"/*.reg &&
        cp -a "$work/prefix"/*.reg "$work/prefix-$name/" || exit 2
    fi
    wine_session_start "$work/prefix-$name" >"$work/$name-session.log" 2>&1 || exit 2
    "$@"
  ) &
  session_pids+=($!)
}
in_session prefix
wait "${session_pids[0]}" || { echo "deadlines.sh: the Wine prefix could not be made" >&2; exit 2; }
mv "$work/prefix-prefix" "$work/prefix" || exit 2
session_pids=()

# bounded_run OUT COMMAND...: the command's output in OUT, its exit status in OUT.status and
# its seconds in OUT.seconds; ended after driver_limit.
bounded_run() {
  local out=$1 start=$SECONDS
  shift
  timeout --kill-after=10 "$driver_limit" "$@" >"$out" 2>&1
  echo $? >"$out.status"
  echo $((SECONDS - start)) >"$out.seconds"
}

programs_of() { local row; for row in "$@"; do echo "${row%%|*}"; done | uniq; }

# run_e2e BUILD_DIR TAG ROWS...: the e2e driver against the program of the rows, with their cases.
run_e2e() {
  local build=$1 tag=$2 program=${3%%|*} row only=
  shift 2
  for row in "$@"; do
    row=${row#*|}
    only+=${only:+,}${row%%|*}
  done
  mkdir -p "$work/artifacts-$tag-$program"
  bounded_run "$work/$tag-$program.out" "$WINE64" \
    "$(wine_path "$win64/tests/e2e/e2e-driver.exe")" \
    --exe "$(wine_path "$build/tests/e2e/unanswering-$program.exe")" \
    --picture "$(wine_path "$repo/ui/art/title.png")" \
    --artifacts "$(wine_path "$work/artifacts-$tag-$program")" --only "$only"
}

# run_fault PROGRAM: the fault driver's fault-free run of the program.
run_fault() {
  mkdir -p "$work/fault-$1/phases"
  bounded_run "$work/fault-$1.out" "$WINE64" \
    "$(wine_path "$win64/tests/faults/win32/fault-driver.exe")" \
    --exe "$(wine_path "$win64/tests/e2e/unanswering-$1.exe")" \
    --dll "$(wine_path "$win64/tests/faults/win32/fault-inject.dll")" \
    --work "$(wine_path "$work/fault-$1")\\work" \
    --phases "$(wine_path "$work/fault-$1/phases")" --slot 0
}

# rows_of PROGRAM ROWS...: the rows of that program.
rows_of() {
  local program=$1 row
  shift
  for row in "$@"; do [[ ${row%%|*} == "$program" ]] && echo "$row"; done
}
for program in $(programs_of "${e2e_cases[@]}"); do
  mapfile -t rows < <(rows_of "$program" "${e2e_cases[@]}")
  in_session "e2e-$program" run_e2e "$win64" x86_64 "${rows[@]}"
done
[[ -n $win32 ]] && in_session i686 run_e2e "$win32" i686 "${i686_cases[@]}"
for row in "${fault_runs[@]}"; do in_session "fault-${row%%|*}" run_fault "${row%%|*}"; done
for pid in "${session_pids[@]}"; do wait "$pid"; done

# The seconds of a result line "... NAME (S s): ...", whole.
line_seconds() { local s=${1#*(}; s=${s%% s)*}; echo "${s%.*}"; }
# The deadline a failure names, "... within D s".
line_deadline() { local d=${1##*within }; echo "${d%% s*}"; }

# check_line NAME LINE CALL: LINE says the program did not answer CALL, in time.
check_line() {
  local name=$1 line=$2 call=$3 deadline
  if [[ $line != *"did not answer $call within "* ]]; then
    fail "$name" "not the call $call: ${line:-no result}"
    return 1
  fi
  deadline=$(line_deadline "$line")
  if (($(line_seconds "$line") > deadline + allowance)); then
    fail "$name" "took longer than its deadline of $deadline s and $allowance s more: $line"
    return 1
  fi
}

# The driver behind OUT ended by itself, with failures (status 1).
check_ended() {
  local name=$1 out=$2 status
  status=$(cat "$out.status" 2>/dev/null || echo "none (no Wine session)")
  if [[ $status == 1 ]]; then
    pass "$name: ended in $(cat "$out.seconds") s"
  else
    fail "$name" "exit status $status after $(cat "$out.seconds" 2>/dev/null || echo -) s$(
      [[ $status == 124 || $status == 137 ]] && echo ": still running after $driver_limit s")"
    [[ -f $out ]] && tail -n 5 "$out" | sed 's/^/  | /'
  fi
}

check_e2e() {
  local tag=$1 rerun=$2 row program case call line out
  shift 2
  for program in $(programs_of "$@"); do
    check_ended "e2e driver ($tag) against unanswering-$program" "$work/$tag-$program.out"
  done
  for row in "$@"; do
    IFS='|' read -r program case call <<<"$row"
    out=$work/$tag-$program.out
    line=$(tr -d '\r' <"$out" 2>/dev/null | grep -m1 "^FAIL $case (")
    if [[ -n $rerun ]]; then
      check_line "$tag $case against unanswering-$program, first try" \
        "$(tr -d '\r' <"$out" 2>/dev/null | grep -m1 "^RERUN $case (")" "$call" || continue
    fi
    check_line "$tag $case against unanswering-$program" "$line" "$call" &&
      pass "$tag $case against unanswering-$program${rerun:+, both tries}: $(line_seconds "$line") s, ${line#*: }"
  done
}

check_e2e x86_64 "" "${e2e_cases[@]}"
[[ -n $win32 ]] && check_e2e i686 rerun "${i686_cases[@]}"
for row in "${fault_runs[@]}"; do
  IFS='|' read -r program call <<<"$row"
  out=$work/fault-$program.out
  name="fault driver against unanswering-$program"
  check_ended "$name" "$out"
  line=$(tr -d '\r' <"$out" 2>/dev/null | grep -m1 "did not end well")
  if [[ $line != *"did not answer $call within "* ]]; then
    fail "$name" "not the call $call: ${line:-no such line}"
  elif (($(cat "$out.seconds") > $(line_deadline "$line") + allowance)); then
    fail "$name" "took longer than its deadline and $allowance s more: $line"
  else
    pass "$name: its fault-free run ${line#*did not end well: }"
  fi
done
summary
