# Sourced by a command that runs a table of steps (scripts/test.sh): the lanes side by side, each
# its steps in order, every step in a session of its own under a time limit.
#
#   steps_table          the table, a step a line: lane, name, limit (a duration of timeout(1)),
#                        the steps it needs (comma-separated, - for none), command (bash)
#   steps_lanes=(...)    the lanes, in the order their steps are shown
#   steps_logs           where each step's log goes (NAME.log)
#   steps_before         run before the first step (a command line), when set
#   steps_usage          the usage line
#   source scripts/steps.sh "$@"     takes --list and --only NAME,...; runs the steps and exits
#                                    with 0 when every one passed
#
# A step starts once the steps it needs have passed (one whose need failed counts failed, unrun).
# Its output is shown under its name when it ends. A step still running at its limit is told why
# (the case it was in: the last "RUN CASE" line without its result; its log's tail; its
# processes, each thread with what it waits on), then ended with everything it started (its
# session, and whatever carries its mark FENNRAKE_STEP in the environment), and counts failed.

declare -A wanted=()
only=
row_name=() row_lane=() row_limit=() row_needs=() row_command=()
while read -r lane name limit needs command; do
  [[ -z $lane || $lane == \#* ]] && continue
  row_lane+=("$lane") row_name+=("$name") row_limit+=("$limit")
  [[ $needs == - ]] && needs=
  row_needs+=("$needs") row_command+=("$command")
done <<<"$steps_table"

row_index() {
  local i
  for i in "${!row_name[@]}"; do
    [[ ${row_name[i]} == "$1" ]] && { echo "$i"; return 0; }
  done
  return 1
}

case ${1:-} in
  --list)
    printf '%-8s %-15s %-6s %-36s %s\n' lane name limit needs command
    for i in "${!row_name[@]}"; do
      printf '%-8s %-15s %-6s %-36s %s\n' "${row_lane[i]}" "${row_name[i]}" "${row_limit[i]}" \
        "${row_needs[i]:--}" "${row_command[i]}"
    done
    exit 0
    ;;
  --only)
    [[ -n ${2:-} ]] || { echo "usage: $steps_usage" >&2; exit 2; }
    # The named steps and, through their needs, every step they rest on.
    only=1
    pending=(${2//,/ })
    while ((${#pending[@]})); do
      name=${pending[0]}
      pending=("${pending[@]:1}")
      [[ -n ${wanted[$name]:-} ]] && continue
      i=$(row_index "$name") || { echo "no step named $name (--list shows them)" >&2; exit 2; }
      wanted[$name]=1
      pending+=(${row_needs[i]//,/ })
    done
    ;;
  "") ;;
  *) echo "usage: $steps_usage" >&2; exit 2 ;;
esac

started=$SECONDS
[[ -z ${steps_before:-} ]] || eval "$steps_before" || exit 1

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
temp_dir results test-command
mkdir -p "$steps_logs" "$results/status" "$results/running"
logs=$(cd "$steps_logs" && pwd)
rm -f "$logs"/*.log
console_lock=$results/console.lock

# The processes of a step: its session, and whatever carries its mark in the environment (a
# daemon that made a session of its own, say).
step_processes() {
  local tag=$1 sid=$2 pids
  pids=$( {
    pgrep -s "$sid"
    grep -lsxz "FENNRAKE_STEP=$tag" /proc/[0-9]*/environ | cut -d/ -f3
  } | sort -un | paste -sd,)
  [[ -n $pids ]] && ps -o pid=,stat= -p "$pids" | awk '$2 !~ /^Z/ { print $1 }'
}
# end_step TAG SID: TERM to all its processes, which their cleanup handles; KILL a minute later.
end_step() {
  local pids i
  pids=$(step_processes "$1" "$2")
  [[ -n $pids ]] && kill -TERM $pids 2>/dev/null
  for i in $(seq 60); do
    pids=$(step_processes "$1" "$2")
    [[ -z $pids ]] && return 0
    sleep 1
  done
  kill -KILL $pids 2>/dev/null
  return 0
}

# On INT or TERM of the test command: the steps run in sessions of their own, so they are ended
# here, as at their limits.
stop_running_steps() {
  local file
  for file in "$results"/running/*; do
    [[ -f $file ]] && end_step $(<"$file") &
  done
  wait
}
at_exit stop_running_steps

# say TEXT...: one line on the console, whole among the lanes' lines.
say() {
  flock "$console_lock" printf '%s\n' "$*"
}

seconds_of() {  # a duration of timeout(1): 90, 90s, 10m, 1h
  case $1 in
    *h) echo $((${1%h} * 3600)) ;;
    *m) echo $((${1%m} * 60)) ;;
    *s) echo "${1%s}" ;;
    *) echo "$1" ;;
  esac
}

# why_still_running NAME SID LOG LIMIT: what a step at its limit was doing.
why_still_running() {
  local name=$1 sid=$2 log=$3 limit=$4 case_line
  echo "ended: still running after $limit"
  case_line=$(grep -a '^RUN ' "$log" | tail -n 1)
  if [[ -n $case_line ]]; then
    local case_name=${case_line#RUN }
    case_name=${case_name%% *}
    if grep -a -q -E "^(PASS|FAIL|SKIP) $case_name( |:|$)" <(sed -n "/^RUN $case_name/,\$p" "$log" | tail -n +2); then
      echo "in no case: the last one, $case_name, had ended"
    else
      echo "in case: $case_name"
    fi
  fi
  echo "its log's last lines:"
  tail -n 25 "$log" | sed 's/^/  | /'
  echo "its processes, each thread with what it waits on:"
  echo "  |   PID   LWP STAT     ELAPSED WCHAN                        COMMAND"
  ps -L -o pid=,lwp=,stat=,etime=,wchan:28=,args= -p "$(step_processes "$name" "$sid" | paste -sd,)" \
    2>/dev/null | head -n 100 | cut -c1-200 | sed 's/^/  | /'
}

# run_step I: runs step I in a session of its own; its status goes to $results/status/NAME.
run_step() {
  local i=$1 name=${row_name[$1]} limit=${row_limit[$1]} log="$logs/${row_name[$1]}.log"
  local need status pid sid watchdog start report=$results/$name.why
  for need in ${row_needs[i]//,/ }; do
    while [[ ! -f $results/status/$need ]]; do sleep 1; done
    if [[ $(<"$results/status/$need") != passed ]]; then
      echo "not run: it needs $need, which did not pass" >"$log"
      echo "not run" >"$results/status/$name"
      say "--- not run: $name (needs $need)"
      show_step "$name" "$log"
      return
    fi
  done
  start=$SECONDS
  say "--- started: $name (log: $log)"
  FENNRAKE_STEP=$name setsid bash -c "${row_command[i]}" </dev/null >"$log" 2>&1 &
  pid=$!
  sid=$pid  # a background job of this shell leads no group, so setsid makes no new process
  echo "$name $sid" >"$results/running/$name"
  sleep "$(seconds_of "$limit")" &
  watchdog=$!
  wait -n "$pid" "$watchdog"
  if kill -0 "$watchdog" 2>/dev/null; then
    kill "$watchdog"
  else
    why_still_running "$name" "$sid" "$log" "$limit" >"$report"
    end_step "$name" "$sid"
  fi
  wait "$pid"
  status=$?
  if [[ -f $report ]]; then
    cat "$report" >>"$log"
    status=124
  else
    # What a step that ended left running is ended too, and named in its log.
    local left
    left=$(step_processes "$name" "$sid" | paste -sd,)
    if [[ -n $left ]]; then
      { echo "left running by the step, now ended:"; ps -o pid=,args= -p "$left" | sed 's/^/  | /'; } >>"$log"
      end_step "$name" "$sid"
    fi
  fi
  rm -f "$results/running/$name"
  echo "$((SECONDS - start))" >"$results/$name.seconds"
  if ((status == 0)); then echo passed; else echo failed; fi >"$results/status/$name"
  say "--- $( ((status == 0)) && echo passed || echo FAILED) after $((SECONDS - start)) s: $name"
  show_step "$name" "$log"
}

# show_step NAME LOG: the step's output, under its name.
show_step() {
  flock "$console_lock" bash -c 'printf "=== %s\n" "$1"; tr -d "\r" <"$2"; echo' _ "$1" "$2"
}

run_lane() {
  local i
  for i in "${!row_name[@]}"; do
    [[ ${row_lane[i]} == "$1" ]] || continue
    [[ -n $only && -z ${wanted[${row_name[i]}]:-} ]] && continue
    run_step "$i"
  done
}

echo "$(nproc) cores, wait limits times $FENNRAKE_TIME_SCALE; step logs in $logs"
pids=()
for lane in "${steps_lanes[@]}"; do
  run_lane "$lane" &
  pids+=($!)
done
wait "${pids[@]}"

echo "=== times"
failed=()
for i in "${!row_name[@]}"; do
  name=${row_name[i]}
  [[ -f $results/status/$name ]] || continue
  status=$(<"$results/status/$name")
  printf '%6s s  %-8s %-15s %s\n' "$(cat "$results/$name.seconds" 2>/dev/null || echo -)" \
    "${row_lane[i]}" "$name" "$status"
  [[ $status == passed ]] || failed+=("$name")
done
echo "$((SECONDS - started)) s in all (logs: $logs)"
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
