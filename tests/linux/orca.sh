#!/usr/bin/env bash
# The Linux program as the Orca screen reader speaks it. In Xvfb under openbox, on a private
# D-Bus session, Orca runs with mouse review and tutorial messages on. A control case first, a
# plain GTK 3 window with one GtkButton (tests/linux/orca_control.c), shows that Orca speaks in
# this set-up at all; then the program, phase by phase: the window opening, mouse review over the
# picture and over the button, flat review of the line and of the item, and Orca's click of the
# review item. Each phase prints what Orca said.
#
#   tests/linux/orca.sh BUILD_DIR      (BUILD_DIR: the native build, e.g. build/native)
#
# Prints one PASS/FAIL line per check and "N passed, N failed"; exits 1 when any failed.
# FENNRAKE_ORCA_LOG=PATH keeps Orca's debug log there. Needs orca (scripts/install-deps.sh
# --test-command), dbus-daemon, at-spi2-core, xdotool, openbox, ImageMagick, unshare and script.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$repo/build/native}")

# Orca will not start while another Orca of the same user runs (and its -r would end that one):
# in a PID namespace of its own it sees only itself, and whatever the step started ends with it.
# Then a session bus of our own, which starts the accessibility bus; what its daemons say goes
# to a log, shown on a failure, while this script's output goes on through descriptors 3 and 4.
case ${FENNRAKE_ORCA_STAGE:-} in
  "")
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
    FENNRAKE_ORCA_STAGE=namespace exec unshare "${as_root[@]}" --pid --fork --mount-proc -- \
      "$0" "$build"
    ;;
  namespace)
    bus_log=$(mktemp /tmp/fennrake-orca-bus.XXXXXX)
    FENNRAKE_ORCA_STAGE=session dbus-run-session -- "$0" "$build" 3>&1 4>&2 >"$bus_log" 2>&1
    status=$?
    [[ $status == 0 ]] || sed 's/^/  bus | /' "$bus_log" >&2
    rm -f "$bus_log"
    exit $status
    ;;
esac
exec 1>&3 2>&4 3>&- 4>&-

program=$build/fennrake
control=$build/tests/linux/orca_control
missing() { echo "tests/linux/orca.sh: $1" >&2; exit 2; }
for file in "$program" "$control"; do
  [[ -x $file ]] || missing "missing $file (build the native preset)"
done
command -v orca >/dev/null || missing "orca not found (scripts/install-deps.sh --test-command)"

source "$repo/scripts/linux-session.sh"
temp_dir work fennrake-orca
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_DATA_HOME/orca" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_DATA_HOME/orca/user-settings.conf" <<'SETTINGS'
{"general": {"firstStart": false, "enableMouseReview": true, "enableTutorialMessages": true},
 "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                          "keybindings": {}}},
 "pronunciations": {}, "keybindings": {}}
SETTINGS

linux_session_start 1024x768 || { fail "X session" "Xvfb or openbox did not start"; summary; exit; }
xdotool mousemove 0 0
# The bus starts the accessibility registry when first asked; without the display it never
# sees the pointer, and mouse review stays silent.
dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME XDG_DATA_HOME XDG_CONFIG_HOME \
  GSETTINGS_BACKEND

# Orca writes what it speaks to its debug file as "SPEECH OUTPUT: '...'" lines; on a terminal
# (script's) the file is written a line at a time, not held in a buffer.
orca_log=$work/orca.log
script -qfec "orca --debug-file=/dev/tty" "$orca_log" </dev/null >/dev/null 2>&1 &
orca_pid=$!
at_exit _lib_stop_pid "$orca_pid"
[[ -n ${FENNRAKE_ORCA_LOG:-} ]] && at_exit cp "$orca_log" "$FENNRAKE_ORCA_LOG"

log_lines() { wc -l <"$orca_log"; }
orca_log_since() { tail -n +"$(($1 + 1))" "$orca_log" | tr -d '\r'; }
# Orca's utterances from log line FROM on, one a line.
utterances() { orca_log_since "$1" | sed -n "s/^.* - SPEECH OUTPUT: '\(.*\)'[ ]*[[{].*$/\1/p"; }
heard_since() { utterances "$1" | grep -qE -- "$2"; }

if ! wait_for "$(scaled 90)" "Orca to start" heard_since 0 '^Screen reader on'; then
  fail "Orca starts" "it said no \"Screen reader on.\" within $(scaled 90) s"
  summary
  exit
fi

heard_all() {
  local from=$1 regex
  shift
  for regex; do heard_since "$from" "$regex" || return 1; done
}
# Until Orca's log has not grown for a second (times FENNRAKE_TIME_SCALE): it has said what it
# says after what a phase waits for. At most 10 s (scaled) of a log that keeps growing.
log_settled() {
  local quiet=$(($(scaled 1) * 1000000)) end=$((${EPOCHREALTIME/./} + $(scaled 10) * 1000000))
  local size changed now
  size=$(stat -c %s "$orca_log") changed=${EPOCHREALTIME/./}
  while now=${EPOCHREALTIME/./} && ((now - changed < quiet && now < end)); do
    sleep 0.1
    [[ $(stat -c %s "$orca_log") == "$size" ]] && continue
    size=$(stat -c %s "$orca_log") changed=${EPOCHREALTIME/./}
  done
}

# phase NAME EXPECTED... -- COMMAND...: runs COMMAND and waits (up to 10 s, scaled) until Orca
# has said an utterance matching each extended regular expression EXPECTED, then until its log
# settles; said holds the phase's utterances, phase_from the log line the phase began at, heard
# is empty when not every EXPECTED was said.
said=
phase() {
  local name=$1 expected=()
  shift
  while [[ $1 != -- ]]; do expected+=("$1"); shift; done
  shift
  phase_from=$(log_lines)
  "$@"
  heard=1
  wait_for "$(scaled 10)" "Orca to say /${expected[*]}/ ($name)" heard_all "$phase_from" \
    "${expected[@]}" || heard=
  log_settled
  said=$(utterances "$phase_from")
  printf '  %s: %s\n' "$name" "$(sed "s/.*/\"&\"/" <<<"$said" | paste -sd ' ' -)"
}
# said_line REGEX: an utterance of the phase matches.
said_line() { grep -qE -- "$1" <<<"$said"; }

# start_window PROGRAM TITLE: starts it and waits until the window manager has framed its window;
# sets window, client_x, client_y and PROGRAM_PID.
start_window() {
  start_program "$work" "$work/$(basename "$1").log" "$1"
  window=$(wait_framed_window "$2") || return 1
  client_origin "$window"
}
# The X server gives a new client the lowest free slot, and with it the ids of the windows it
# makes: a window made after another program ended could get that one's id, which Orca's window
# list (for mouse review) takes for the old window. A client of our own holds the slot.
hold_client_slot() {
  xprop -root -spy _NET_ACTIVE_WINDOW >/dev/null 2>&1 &
  at_exit _lib_stop_pid $!
}
# open_window PROGRAM TITLE EXPECTED...: the opening phase. A GTK program's accessibility bridge
# passes events on only once the registry has told it that somebody listens; a window that
# becomes active sooner is announced to nobody. When Orca's log shows no activation of the
# window, the program is started once more.
open_window() {
  local program=$1 title=$2
  shift 2
  phase "opening" "$@" -- start_window "$program" "$title"
  [[ -n $heard ]] && return
  orca_log_since "$phase_from" | grep -qF "window:activate for [frame | $title]" && return
  echo "  (no activation of the window reached Orca: it came before the program's accessibility" \
    "bridge knew of Orca; starting it once more)"
  stop_program
  hold_client_slot
  phase "opening, started once more" "$@" -- start_window "$program" "$title"
}
point_at() { xdotool mousemove "$((client_x + $1))" "$((client_y + $2))"; }
# Orca's click of the review item: Orca clicks, looks whether the pointer moved, and tries again
# or does the item's action, all in its handler of the key, whose end the log tells. The
# registry sends the click it makes to the display only with its next request there, which a
# key brings about; a key other than Orca's own also keeps Orca from taking a window's
# activation next for a side effect of its key grab, and from saying nothing of it.
click_review_item() {
  xdotool key KP_Divide
  wait_for "$(scaled 10)" "Orca to handle KP_Divide" eval \
    'orca_log_since "$phase_from" | grep -qF "^^^^^ CONSUME ATSPI_KEY_PRESSED_EVENT: '"'/'"'"'
  xdotool key shift
}

# ---- The control case: a real GtkButton, which fills its window.

echo "control case: $(basename "$control")"
setup_fault() {
  fail "the control case is spoken: $1" "set-up fault, Orca said: $said"
  summary
  exit
}
open_window "$control" "Control Window" '^Control Window frame' '^Control Button push button' \
  '^To activate press space'
said_line '^Control Window frame' && said_line '^Control Button push button' ||
  setup_fault "on opening, the window and its focused button"
said_line '^To activate press space' ||
  setup_fault "the focused button's tutorial message, \"To activate press space\""
pass "control case: on opening Orca speaks the window, the focused button and its tutorial"
phase "mouse review over the button" '^Control Button push button' -- point_at 150 100
said_line '^Control Button push button' || setup_fault "mouse review over the button"
pass "control case: mouse review speaks the button"
phase "flat review, current line (KP_8)" '^Control Button' -- xdotool key KP_Up
phase "flat review, current item (Insert+KP_5)" '^Control Button push button' -- \
  xdotool key Insert+KP_Begin
phase "click the review item (KP_Divide)" '^slash' '^left shift' -- click_review_item
xdotool mousemove 0 0  # where the program's window will not be
stop_program
hold_client_slot

# ---- The program.

echo "program: $(basename "$program")"
# What Orca must say: the names and the message of the window's layout, and the roles as ATK
# names them, which the layout's are.
window_name=$(layout .name) message=$(layout .message)
picture=$(layout '.items[] | select(.id == "picture") | "\(.name) \(.role)"')
eval "$(layout '.items[] | select(.id == "button") | @sh "button_name=\(.name)
  button_role=\(.role) caption=\(.caption) button_left=\(.bounds.x) button_top=\(.bounds.y)
  button_width=\(.bounds.width) button_height=\(.bounds.height)"')"
button="$button_name $button_role"
button_x=$((button_left + button_width / 2)) button_y=$((button_top + button_height / 2))
program_said=
# expect NAME REGEX...: the phase said a line matching each REGEX, and none matching a !REGEX.
expect() {
  local name=$1 regex ok=1
  shift
  program_said+=$said$'\n'
  for regex in "$@"; do
    if [[ $regex == !* ]]; then
      said_line "${regex#!}" && ok=
    else
      said_line "$regex" || ok=
    fi
  done
  [[ -n $ok ]] && pass "$name" || fail "$name" "Orca said: $(paste -sd '|' - <<<"$said")"
}

open_window "$program" "$window_name" "^$window_name frame" "^$message"
expect "on opening Orca speaks the window and its message" "^$window_name frame" "^$message"
phase "mouse review over the picture" 'image' -- point_at 40 40
expect "mouse review over the picture speaks its name" "^$picture" '!^image'
phase "mouse review over the button" 'push button' -- point_at "$button_x" "$button_y"
expect "mouse review over the button speaks the button, named by its caption" "^$button"
phase "flat review, current line (KP_8)" "^$caption" -- xdotool key KP_Up
expect "flat review reads the message as the line" "^$caption"
phase "flat review, current item (Insert+KP_5)" "^$button" -- xdotool key Insert+KP_Begin
expect "flat review names the button as the item" "^$button"

# Orca clicks where the item is, and does its "click" action when the pointer seems not to move.
capture_settled "$window" "$work/before-click.png"
phase "click the review item (KP_Divide)" '^slash' '^left shift' -- click_review_item
program_said+=$said$'\n'
clicks=$(orca_log_since "$phase_from" |
  sed -n -e "s/^.*EVENT SYNTHESIZER: click on \[$button_role | $button_name\] result: True.*$/action/p" \
    -e 's/^.*EVENT SYNTHESIZER: Generating b1c mouse event at \([0-9]*\),\([0-9]*\).*$/\1 \2/p')
on_button=$(while read -r x y; do
  [[ $x == action ]] && echo action && continue
  ((x >= client_x + button_left && x < client_x + button_left + button_width &&
    y >= client_y + button_top && y < client_y + button_top + button_height)) && echo click
done <<<"$clicks")
[[ -n $on_button ]] &&
  pass "Orca's click of the review item clicks the button ($(paste -sd ' ' - <<<"$on_button"))" ||
  fail "Orca's click of the review item clicks the button" "Orca's clicks: ${clicks:-none}"
capture_settled "$window" "$work/after-click.png"
changed=$(differing_pixels "$work/before-click.png" "$work/after-click.png")
kill -0 "$PROGRAM_PID" 2>/dev/null && [[ $changed == 0 ]] &&
  pass "after the click the program runs on, no pixel changed" ||
  fail "after the click the program runs on, no pixel changed" "$changed pixels changed"

! grep -qi 'To activate press space' <<<"$program_said" &&
  pass "Orca is never told that Space would press the button" ||
  fail "Orca is never told that Space would press the button" "it said: $program_said"
summary
