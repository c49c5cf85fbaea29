#!/usr/bin/env bash
# End-to-end tests of the Linux program as a native Wayland client, under headless sway.
#
#   tests/wayland/run.sh BUILD_DIR      (BUILD_DIR: the native build, e.g. build/native)
#
# Prints one PASS/FAIL line per check and "N passed, N failed"; exits 1 when any failed. No X
# server is reachable: sway runs without Xwayland and the program gets no DISPLAY.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$repo/build/native}")

source "$repo/scripts/wayland-session.sh"
source "$repo/tests/linux/checks.sh"
temp_dir work fennrake-wayland
chmod 755 "$work"
linux_checks_init "$build" || exit 2
cp "$program" "$work/fennrake"  # where the session's user can run it
chmod 755 "$work/fennrake"

# press MODIFIER KEY: types MODIFIER+KEY on the session's virtual keyboard. GTK 3 on Wayland never
# looks at a keymap's highest keycode for mnemonics and key bindings, and wtype's keymap holds
# just the keys it sends, the last on that code: the release of a key never pressed (F24) keeps
# KEY off it.
press() { in_session wtype -M "$1" -k "$2" -m "$1" -p F24; }

# ---- Driving the program

# run_program DIR: runs the program natively on Wayland with DIR as its working directory.
run_program() {
  chmod 755 "$1"
  start_program "$1" "$1/program.log" "${WAYLAND_SESSION_RUN[@]}" GDK_BACKEND=wayland \
    "$work/fennrake"
}

close_window() { in_session swaymsg "[app_id=\"$app_id\"] kill" >/dev/null; }

# The program's windows as sway sees them, one JSON object a line: con id, container type,
# title, app_id, shell, focus, where the client starts on the output, its size (the surface's)
# and the size of the space sway gives it.
windows() {
  in_session swaymsg -t get_tree 2>/dev/null | jq -c --argjson pid "${PROGRAM_PID:-0}" '
    .. | objects | select(.pid? == $pid) | {
      id, type, name, app_id, shell, focused,
      x: (.rect.x + .window_rect.x), y: (.rect.y + .window_rect.y),
      size: "\(.geometry.width)x\(.geometry.height)",
      space: "\(.window_rect.width)x\(.window_rect.height)"}'
}

# The first window of the program (of surface SIZE, when given); fails once the program is gone.
program_window() {
  local found
  found=$(windows | jq -c --arg size "${1:-}" 'select($size == "" or .size == $size)' | head -1)
  [[ -n $found ]] && echo "$found"
}
program_window_or_gone() { program_window "$@" || ! kill -0 "$PROGRAM_PID" 2>/dev/null; }

# wait_program_window [SIZE] [TIMEOUT]: prints the first window of the program (of surface SIZE).
wait_program_window() {
  wait_for "${2:-$(scaled 8)}" "a window of the program${1:+ of $1}" program_window_or_gone "${1:-}" &&
    program_window "${1:-}"
}

field() { jq -r ".$2" <<<"$1"; }

# capture WINDOW OUT: the client's pixels, once two screenshots in a row agree (painting is done)
# and were taken where sway has the client then (it places a new window after mapping it).
capture() {
  local id geometry now i
  id=$(field "$1" id)
  geometry=$(client_geometry "$id")
  in_session grim -g "$geometry" - >"$2.a" 2>/dev/null
  for i in $(seq "$(scaled 33)"); do
    sleep 0.15
    now=$(client_geometry "$id")
    in_session grim -g "$now" - >"$2.b" 2>/dev/null
    if [[ $now == "$geometry" && $(differing_pixels "$2.a" "$2.b") == 0 ]]; then
      mv "$2.b" "$2"
      rm -f "$2.a"
      return 0
    fi
    geometry=$now
    mv "$2.b" "$2.a"
  done
  mv "$2.a" "$2"
  fail "capture $(basename "$2") settles" "still changing after $(scaled 5) s"
}

# The client's rectangle on the output, as grim takes it: "X,Y WxH".
client_geometry() {
  windows | jq -r --argjson id "$1" 'select(.id == $id) | "\(.x),\(.y) \(.size)"'
}

# ---- The session

wayland_session_start 1024x768 || { fail "Wayland session" "sway did not start"; summary; exit 1; }
compositor_pid=${WAYLAND_SESSION_PIDS[0]}

without_button "$work/expected.ppm" "$work/expected-masked.png"

# Without a compositor to talk to, the reason names the Wayland display it tried.
no_display=$(cd "$work" && in_session GDK_BACKEND=wayland WAYLAND_DISPLAY=fennrake-no-such-display \
  ./fennrake 2>&1 >/dev/null)
status=$?
[[ $status == 1 &&
  $no_display == 'fennrake: ws::Initialize: cannot open the display "fennrake-no-such-display"' ]] &&
  pass "no compositor: the display on standard error, exit 1" ||
  fail "no compositor: the display on standard error, exit 1" "exit $status, stderr: $no_display"

# ---- The main window

mkdir -p "$work/main"
run_program "$work/main"
main=$(wait_program_window)
if [[ -z $main ]]; then
  fail "main window appears" "no window within $(scaled 8) s ($(head -c 300 "$work/main/program.log"))"
  summary
  exit 1
fi
pass "main window appears"
# Once its pixels hold still, sway has placed and framed it.
capture "$main" "$work/initial.png"
main=$(windows | head -1)

displays=$(cat "/proc/$PROGRAM_PID/environ" "/proc/$compositor_pid/environ" | tr '\0' '\n' |
  grep -c '^DISPLAY=')
[[ $(field "$main" shell) == xdg_shell && $displays == 0 ]] &&
  pass "a native Wayland client (xdg_shell), no X server" ||
  fail "a native Wayland client (xdg_shell), no X server" \
    "shell $(field "$main" shell), DISPLAY set for $displays of program and compositor"

[[ $(field "$main" app_id) == "$app_id" ]] && pass "app_id names the desktop entry ($app_id)" ||
  fail "app_id names the desktop entry" "app_id $(field "$main" app_id), entry $app_id.desktop"
[[ $(field "$main" name) == "$title" ]] && pass "title" || fail "title" "$(field "$main" name)"

# sway floats a window whose minimum size is its maximum; one it tiles would get the tile's size.
[[ $(field "$main" type) == floating_con && $(field "$main" size) == "$client_size" &&
  $(field "$main" space) == "$client_size" ]] && pass "fixed client size $client_size, floating" ||
  fail "fixed client size $client_size, floating" \
    "$(field "$main" type), surface $(field "$main" size) in $(field "$main" space)"

# ---- Pixels

check_pixels "$work/initial.png" "$work/expected-masked.png"
problem=$(corners_problem "$work/initial.png")
[[ -z $problem ]] && pass "button corners are the form colour" ||
  fail "button corners are the form colour" "form colour $form_colour:$problem"

# Away to another workspace and back (sway has no minimise), three times: captures taken at
# once after each return, a few in a row, show the whole window as before, pixel for pixel.
# (Hover and press: under weston, in tests/desktops, where a pointer can be driven.)
mixed=
for round in 1 2 3; do
  in_session swaymsg workspace 2 >/dev/null
  sleep 0.3
  in_session swaymsg workspace 1 >/dev/null
  geometry=$(client_geometry "$(field "$main" id)")
  for i in 1 2 3; do
    in_session grim -g "$geometry" - >"$work/step.png" 2>/dev/null
    n=$(differing_pixels "$work/step.png" "$work/initial.png")
    [[ $n == 0 ]] || mixed+=" round $round, capture $i: $n pixels differ;"
  done
done
[[ -z $mixed ]] && pass "another workspace and back, 3 times: the whole window at once" ||
  fail "another workspace and back: the whole window at once" "$mixed"

# A resize by the compositor leaves the client as it is.
in_session swaymsg "[con_id=$(field "$main" id)] resize set width 800 px height 600 px" >/dev/null
sleep 0.5
resized=$(windows | head -1)
[[ $(field "$resized" size) == "$client_size" ]] &&
  pass "resized by the compositor, the client stays $client_size" ||
  fail "resized by the compositor, the client stays $client_size" \
    "surface $(field "$resized" size) in $(field "$resized" space)"

# ---- Closing

close_window
wait_exit
[[ $code == 0 ]] && pass "closing through the compositor exits with 0" ||
  fail "closing through the compositor exits with 0" "exit: $code"
stop_program
warnings=$(gtk_warnings "$work/main/program.log")
[[ -z $warnings ]] && pass "no GTK warnings on standard error" ||
  fail "no GTK warnings on standard error" "$(head -c 300 <<<"$warnings")"

# ---- The error box for a marker file that can't be read

# bad_marker_case ANSWER KEY: a FIFO named aprilfools.txt (reading it would wait for a writer
# forever) gives one box, the program's only window, focused, with the reason; OK (alt+o) leads
# to the window, Cancel (alt+c) ends the program (within 5 s, scaled).
bad_marker_case() {
  local answer=$1 key=$2 dir=$work/bad-marker-$1 box count text status
  mkdir -p "$dir"
  mkfifo "$dir/aprilfools.txt"
  run_program "$dir"
  box=$(wait_program_window "" "$(scaled 10)")
  count=$(windows | wc -l)
  if [[ -z $box ]]; then
    fail "FIFO marker ($answer): one box within $(scaled 10) s" "no window ($(head -c 300 "$dir/program.log"))"
    stop_program
    return
  fi
  if [[ $count == 1 && $(field "$box" size) != "$client_size" && $(field "$box" focused) == true &&
    $(field "$box" app_id) == "$app_id" && $(field "$box" name) == "$title" ]]; then
    pass "FIFO marker ($answer): one box, no main window yet, focused, titled, with the app_id"
  else
    fail "FIFO marker ($answer): one box, no main window yet, focused, titled, with the app_id" \
      "$count windows; $box"
  fi
  in_session wl-copy --clear 2>/dev/null
  press ctrl c
  # The box answers for the clipboard it holds.
  text=$(in_session timeout "$(scaled 3)" wl-paste --no-newline 2>/dev/null)
  status=$?
  [[ $text == "$(box_text "not a regular file")" ]] && pass "FIFO marker ($answer): the box's text" ||
    fail "FIFO marker ($answer): the box's text" "$( ((status == 124)) &&
      echo "the box did not answer wl-paste within $(scaled 3) s" || printf %q "$text")"
  press alt "$key"
  if [[ $answer == ok ]]; then
    local main n
    main=$(wait_program_window "$client_size")
    if [[ -z $main ]]; then
      fail "FIFO marker, OK: the window follows" "$(windows)"
    else
      capture "$main" "$dir/shot.png"
      n=$(differing_pixels "$dir/shot.png" "$work/initial.png")
      close_window
      wait_exit
      [[ $n == 0 && $code == 0 ]] && pass "FIFO marker, OK: the window follows, closes with 0" ||
        fail "FIFO marker, OK: the window follows, closes with 0" "$n pixels differ, exit $code"
    fi
  else
    local i shown=
    code=running
    for i in $(seq "$(scaled 50)"); do
      windows | grep -q "\"size\":\"$client_size\"" && shown=yes
      kill -0 "$PROGRAM_PID" 2>/dev/null || { wait_exit 1; break; }
      sleep 0.1
    done
    [[ $code == 0 && -z $shown ]] && pass "FIFO marker, Cancel: exits with 0, no window" ||
      fail "FIFO marker, Cancel: exits with 0, no window" "exit $code${shown:+, the window was shown}"
  fi
  stop_program
}
bad_marker_case ok o
bad_marker_case cancel c

summary
