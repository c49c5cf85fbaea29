#!/usr/bin/env bash
# One session of the fault step (tests/faults/linux/run.sh): Xvfb and openbox of its own, in
# which it runs the program for one case of the step's queue after another and notes what the
# program showed and how it ended.
#
#   worker.sh WORK INDEX
#
# WORK holds what the runner prepared: env (the program's copy, the interposer, the window's
# measures), queue (lines "ID SCENARIO FAULTS", replaced by a longer one while the step runs;
# FAULTS "-" for none), claims (where a worker takes a line), runs/ID (each case's folder) and,
# once nothing more will come, stop. The worker first runs the program with no interposer, as
# the control case and the reference the runs are held to: its window's digests (refs/INDEX:
# normal, hot; the pictures beside them). For each case, printing "RUN ID", it writes in
# runs/ID/: output (the program's standard output and error), log (the interposer's), boxN.txt
# (each box's text as copied from it) and, last, facts:
#   box N marker|fatal           a box, in order, with its kind
#   title window|boxN ok|gone|WHAT
#                                the window's or box's title and type, or what is wrong
#   window WIDTHxHEIGHT CENTRED  the main window: client size, frame centred (yes or dx,dy)
#   pixels STEP ok|differs|cut   the client at the step (normal: first shown, hot: pointer
#                                on the button, away: pointer gone) against the reference;
#                                cut: a box or the end came first
#   end exit CODE | end hang WHAT
#   time MS                      how long the case took
#
# A process costs much here (a fork of a page-table-heavy shell under a paravirtualised MMU):
# a run starts the program and nothing else but what a box needs. The X server is asked through
# one helper for the whole session (window_pixels serve), and the rest is the shell's own.
set -u
work=$1 index=$2
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
source "$repo/scripts/linux-session.sh"
source "$repo/tests/linux/checks.sh"
source "$work/env"
plain_ok_key=$ok_key plain_cancel_key=$cancel_key

linux_session_start 1024x768 || { echo "worker $index: Xvfb and openbox did not start" >&2; exit 1; }
umask 022

# ask WORDS...: the X helper's answer to the command WORDS, in reply. It asks the X server only,
# which is ours; one that does not answer within 30 s (scaled) ends the worker.
coproc XQ { exec "$window_pixels" serve; }
at_exit _lib_stop_pid "$XQ_PID"
ask() {
  printf '%s\n' "$*" >&"${XQ[1]}"
  IFS= read -r -t $((30 * FENNRAKE_TIME_SCALE)) reply <&"${XQ[0]}" && return
  echo "worker $index: the X helper did not answer \"$*\"" >&2
  exit 1
}
ask pointer 0 0
button_x=$((button_left + button_width / 2)) button_y=$((button_top + button_height / 2))

# In microseconds, without a subshell: the loops below ask often. SECONDS are an idle machine's,
# times FENNRAKE_TIME_SCALE.
deadline_in() { deadline=$((${EPOCHREALTIME/./} + $1 * FENNRAKE_TIME_SCALE * 1000000)); }
past_deadline() { ((${EPOCHREALTIME/./} > deadline)); }

# ---- Looking at the program
#
# The interposer's log tells what the program does (a box about to run, the first paint, a
# window or box on the screen and its X window, a box answered) without asking the X server,
# which is asked about a window once the log has named it.

# A pause without a process: a read that times out on a pipe nothing writes to.
exec {pause_fd}<> <(:)
pause() { read -rt "$1" -u "$pause_fd" || :; }

# Reads the log's new events (boxes_run, boxes_answered, painted, main: the main window, and
# box_ids: each box shown) and, once the program has ended, sets exited and code.
look() {
  local events event
  mapfile -t -s "$log_lines" events <"$dir/log"
  for event in "${events[@]}"; do
    case $event in
      "box "* | box) ((++boxes_run)) ;;
      "answered "* | answered) ((++boxes_answered)) ;;
      "stage paint1"*) painted=1 ;;
      "mapped window "*) event=${event#mapped window } main=${event%% *} ;;
      "mapped box "*) event=${event#mapped box } box_ids+=("${event%% *}") ;;
    esac
  done
  ((log_lines += ${#events[@]}))
  if [[ -z $exited ]] && ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
    wait "$PROGRAM_PID"
    code=$?
    exited=1
    PROGRAM_PID=
  fi
}

# Something to look at before going on: a box coming, or the end.
interrupted() { look; ((boxes_run > boxes)) || [[ -n $exited ]]; }

# titled WINDOW TYPE: sets wrong to what is wrong with the X window's title and type (NORMAL,
# DIALOG): nothing when they are the program's, "gone" when the window is (the program ended:
# its end tells what happened).
titled() {
  ask titled "$1" "$2" "$title"
  wrong=$reply
  [[ $wrong == ok ]] && wrong=
}

# pixels_step STEP DIGEST: waits up to 10 s (scaled) for the main window to show DIGEST; returns
# 2 when a box or the end comes first.
pixels_step() {
  local step=$1 digest=$2
  deadline_in 10
  until ask wait "$main" "$digest" 0.25; [[ $reply == ok ]]; do
    if interrupted; then
      echo "pixels $step cut" >>"$facts"
      return 2
    fi
    if past_deadline; then
      ask save "$main" "$dir/$step.ppm"
      echo "pixels $step differs" >>"$facts"
      return 1
    fi
  done
  echo "pixels $step ok" >>"$facts"
}

# The main window: its size and place, its pixels as first shown, with the pointer on the
# button (the second paint) and after (the third); then the close, through the manager.
check_window() {
  local dx dy centred client_x client_y client_w client_h ext_l ext_r ext_t ext_b
  pixels_step normal "$ref_normal"
  (($? == 2)) && return
  # Once it has shown itself: a window the end cuts short may be going meanwhile.
  titled "$main" NORMAL
  echo "title window ${wrong:-ok}" >>"$facts"
  # Measured after the first paint (the program may still be moving the frame to the centre),
  # once the manager has framed it. A window gone meanwhile: the end tells.
  ask framed "$main" $((10 * FENNRAKE_TIME_SCALE))
  [[ $reply == gone ]] && return
  read -r client_x client_y client_w client_h ext_l ext_r ext_t ext_b <<<"$reply"
  dx=$((2 * (client_x - ext_l) + client_w + ext_l + ext_r - LINUX_SESSION_WIDTH))
  dy=$((2 * (client_y - ext_t) + client_h + ext_t + ext_b - LINUX_SESSION_HEIGHT))
  centred=yes
  ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) || centred="$dx,$dy"
  echo "window ${client_w}x$client_h $centred" >>"$facts"
  ask pointer "$((client_x + button_x))" "$((client_y + button_y))"
  pixels_step hot "$ref_hot"
  (($? == 2)) && return
  ask pointer 0 0
  pixels_step away "$ref_normal"
  (($? == 2)) && return
  ask close "$main"
}

# Copies the box's text, answers it (Cancel for a marker box where the case says so, else OK:
# the buttons' mnemonics in the run's language) and waits for it to go; returns 1 when it
# stays.
answer_box() {
  local box=$1 kind=fatal key=alt+$ok_key
  ((++boxes))
  titled "$box" DIALOG
  box_text=$(copied_box_text "$box" "$box_text")
  printf '%s' "$box_text" >"$dir/box$boxes.txt"
  if [[ $box_text == *"Press Cancel to kill the program." ]]; then
    kind=marker
    [[ $answer == cancel ]] && key=alt+$cancel_key
  fi
  echo "box $boxes $kind" >>"$facts"
  echo "title box$boxes ${wrong:-ok}" >>"$facts"
  xdotool key "$key"
  deadline_in 10
  until look; ((boxes_answered >= boxes)) || [[ -n $exited ]]; do
    past_deadline && return 1
    pause 0.05
  done
}

# Runs the program until it ends, answering its boxes and checking its window; a program that
# shows nothing new for 20 s (10 s after the close; both scaled) hangs, and is ended. The times
# are long: on a loaded machine a fault-free run has taken 25 s.
drive() {
  local window_done= closing=
  boxes=0 boxes_run=0 boxes_answered=0 painted= log_lines=0 exited= code= box_text= main=
  box_ids=()
  deadline_in 20
  while :; do
    look
    if ((boxes_run > boxes)); then
      if ((${#box_ids[@]} > boxes)); then
        if ((boxes >= 4)); then
          echo "end hang box after box ($boxes)" >>"$facts"
          return
        fi
        answer_box "${box_ids[boxes]}" ||
          { echo "end hang the box stays after its answer" >>"$facts"; return; }
        deadline_in 20
        continue
      fi
      if [[ -z $exited ]] && past_deadline; then
        echo "end hang a box runs but none is shown" >>"$facts"
        return
      fi
    fi
    if [[ -n $exited ]]; then
      echo "end exit $code" >>"$facts"
      return
    fi
    if [[ -n $painted && -n $main && -z $window_done ]]; then
      window_done=1
      check_window
      ((boxes_run == boxes)) && [[ -z $exited ]] && closing=1 && deadline_in 10
      continue
    fi
    if past_deadline; then
      if [[ -n $closing ]]; then
        echo "end hang still running $(scaled 10) s after the close" >>"$facts"
      elif [[ -n $window_done ]]; then
        echo "end hang the window stays, nothing follows" >>"$facts"
      else
        echo "end hang no window, box or end within $(scaled 20) s" >>"$facts"
      fi
      return
    fi
    pause 0.05
  done
}

# ---- One case

# The marker file of a scenario, in the folder DIR; umask makes an unreadable one mode 000.
make_marker() {
  local marker=$2/aprilfools.txt
  case $1 in
    none*) ;;
    empty*) : >"$marker" ;;
    ini* | latin1-ini*) printf '[Game]\nLevel=3\nName=Fennrake III\n\n[Sound]\nVolume=7\n' >"$marker" ;;
    unreadable* | latin1-unreadable*) umask 777 && : >"$marker" && umask 022 ;;
  esac
}

# The program of the case, started in DIR and ended at exit if still running; it, not
# start_program, which would add to the cleanup at each run.
PROGRAM_PID=
start_run() {
  (cd "$1" && exec "${@:3}") >"$2" 2>&1 &
  PROGRAM_PID=$!
}
end_run() {
  [[ -n $PROGRAM_PID ]] || return 0
  kill "$PROGRAM_PID" 2>/dev/null
  wait "$PROGRAM_PID" 2>/dev/null
  PROGRAM_PID=
}
at_exit end_run

run_case() {
  local id=$1 scenario=$2 faults=$3 preload=${4:-yes} lines
  echo "RUN $id"
  # The folder is the runner's, mode 777: the program may run as nobody.
  dir=$work/runs/$id facts=$work/runs/$id/facts.part
  umask 000 && : >"$dir/log" && umask 022
  : >"$facts"
  make_marker "$scenario" "$dir"
  answer=ok
  [[ $scenario == *-cancel ]] && answer=cancel
  local environment=(DISPLAY="$DISPLAY" HOME="$dir" PATH=/usr/bin:/bin NO_AT_BRIDGE=1)
  ok_key=$plain_ok_key cancel_key=$plain_cancel_key
  if [[ $scenario == latin1* ]]; then
    environment+=(LANG=fr_FR.ISO-8859-1 LC_ALL=fr_FR.ISO-8859-1 LOCPATH="$locale_dir")
    ok_key=$latin1_ok_key cancel_key=$latin1_cancel_key
  fi
  [[ $preload == yes ]] &&
    environment+=(LD_PRELOAD="$interposer" FENNRAKE_FAULTS_LOG="$dir/log" FENNRAKE_FAULTS="$faults")
  local as=()
  # An unreadable marker is one the program's user may not read: root's, of mode 000.
  [[ $scenario == *unreadable* ]] &&
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  local began=${EPOCHREALTIME/./}
  start_run "$dir" "$dir/output" "${as[@]}" env -i "${environment[@]}" "$program"
  drive
  end_run
  ask pointer 0 0
  echo "time $(((${EPOCHREALTIME/./} - began) / 1000))" >>"$facts"
  # Written whole at once: the runner takes a case as done when its facts are not empty.
  mapfile -t lines <"$facts"
  printf '%s\n' "${lines[@]}" >"$dir/facts"
}

# ---- The control case: the reference digests of this session

# settled_digest WINDOW [NOT]: sets digest to the window's once two in a row, 0.15 s apart,
# agree and differ from NOT; false when none did within 6 s (scaled).
settled_digest() {
  local a i
  ask digest "$1"
  a=$reply
  for ((i = 0; i < 40 * FENNRAKE_TIME_SCALE; i++)); do
    pause 0.15
    ask digest "$1"
    [[ $a == "$reply" && $a != none && $a != "${2:-}" ]] && { digest=$a; return 0; }
    a=$reply
  done
  digest=
  return 1
}

control=$work/runs/control-$index
mkdir -p "$control" "$work/refs"
start_program "$control" "$control/output" env -i DISPLAY="$DISPLAY" HOME="$control" \
  PATH=/usr/bin:/bin NO_AT_BRIDGE=1 "$program"
# A session's first program starts cold, while the other sessions start theirs.
if ! main=$(wait_framed NORMAL "$(scaled 30)"); then
  echo "worker $index: the control run showed no window ($(head -c 300 "$control/output"))" >&2
  exit 1
fi
client_origin "$main"
settled_digest "$main"
ref_normal=$digest
ask save "$main" "$work/refs/$index-normal.ppm"
ask pointer "$((client_x + button_x))" "$((client_y + button_y))"
settled_digest "$main" "$ref_normal"
ref_hot=$digest
ask save "$main" "$work/refs/$index-hot.ppm"
ask pointer 0 0
ask wait "$main" "$ref_normal" 3
back=1
[[ $reply == ok ]] && back=0
ask close "$main"
wait_exit
printf 'normal %s\nhot %s\nback %s\nexit %s\n' "$ref_normal" "$ref_hot" "$back" "$code" \
  >"$work/refs/$index"

# ---- The queue

# The queue's lines, read again as the file grows (the runner replaces it whole, so it is never
# read half written); line N (from 0) is taken by the worker that first makes claims/N, which
# only one can (noclobber opens with O_EXCL).
queue_lines=() claim=0
# Takes the next line of the queue: sets item, or returns 1 when there is none yet.
next_item() {
  local taken
  mapfile -t -s ${#queue_lines[@]} -O ${#queue_lines[@]} queue_lines <"$work/queue"
  while ((claim < ${#queue_lines[@]})); do
    set -C
    { true >"$work/claims/$claim"; } 2>/dev/null
    taken=$?
    set +C
    item=${queue_lines[claim++]}
    ((taken == 0)) && return 0
  done
  return 1
}

while :; do
  if next_item; then
    read -r id scenario faults <<<"$item"
    run_case "$id" "$scenario" "$faults"
  elif [[ -e $work/stop ]]; then
    break
  else
    pause 0.2
  fi
done
