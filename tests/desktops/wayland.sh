# The window checks under a Wayland compositor (wayland_session_start). Sourced by
# tests/desktops/run.sh, which sets the program, the control and the window's measures.
#
#   wayland_environment COMPOSITOR SCALE    the control case, then the program's checks
#
# What the window is, every compositor alike, is read from the client's side of the protocol
# (WAYLAND_DEBUG=client in its log): the window geometry it commits and its minimum and maximum
# size, in logical pixels at any scale. Each compositor is driven its own way: sway through
# swaymsg, kwin through scripts loaded over D-Bus, mutter by keys typed through its
# remote-desktop interface, weston by keys and clicks in the Xvfb its output is a window of.

# ---- The client's side: "WxH" of the last geometry, minimum and maximum size in LOG

wl_last() { sed -n "s/.*-> xdg_[a-z]*@[0-9]*\.$2(\(.*\))$/\1/p" "$1" | tail -1; }
wl_geometry() { wl_last "$1" set_window_geometry | awk -F', ' '{print $3 "x" $4}'; }
wl_min() { wl_last "$1" set_min_size | sed 's/, /x/'; }
wl_max() { wl_last "$1" set_max_size | sed 's/, /x/'; }
wl_has_geometry() { [[ -n $(wl_geometry "$1") ]]; }
# wl_configured LOG LINE: the sizes the compositor configured after LINE of the log, or "none"
# ("0x0": the client's own choice).
wl_configured() {
  local sizes
  sizes=$(tail -n +"$(($2 + 1))" "$1" |
    sed -n 's/.*\] xdg_toplevel@[0-9]*\.configure(\([0-9]*\), \([0-9]*\), .*/\1x\2/p' | uniq |
    tr '\n' ' ')
  echo "${sizes% }" | sed 's/^$/none/'
}
wl_lines() { wc -l <"$1"; }

# Empty when the client of LOG still commits GEOMETRY with it as minimum and maximum size.
wl_size_problem() {
  local geometry min max
  geometry=$(wl_geometry "$1") min=$(wl_min "$1") max=$(wl_max "$1")
  [[ $geometry == "$2" && $min == "$2" && $max == "$2" ]] ||
    echo -n "geometry ${geometry:-none}, min ${min:-none}, max ${max:-none}"
  kill -0 "$PROGRAM_PID" 2>/dev/null || echo -n " (the program has ended: $(tail -1 "$1"))"
  return 0
}

# ---- Each compositor's ways: <compositor>_fullscreen on|off, _maximise, _resize, _close.
# A way a compositor does not have returns 2.

sway_window() { in_session swaymsg "[pid=$PROGRAM_PID] $1" >/dev/null; }
sway_fullscreen() { sway_window "fullscreen $([[ $1 == on ]] && echo enable || echo disable)"; }
sway_maximise() { return 2; }
sway_resize() { sway_window "resize set width 800 px height 600 px"; }
sway_close() { sway_window kill; }
sway_screenshot() { in_session grim - >"$1" 2>/dev/null; }
# sway_capture PID OUT: the client of PID's window in the output's device pixels.
sway_capture() {
  local rect
  rect=$(in_session swaymsg -t get_tree | jq -r --argjson pid "$1" \
    '.. | objects | select(.pid? == $pid) | "\(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y) \(.window_rect.width)x\(.window_rect.height)"' |
    head -1)
  [[ -n $rect ]] && in_session grim -g "$rect" - >"$2" 2>/dev/null
}
sway_scale() { in_session swaymsg output '*' scale "$1" >/dev/null; }

# kwin_script JS: runs JS in kwin with c, the program's window; what it says with say() comes
# back (kwin prints it in its log).
kwin_script() {
  local name=fennrake$RANDOM file marker
  file=$WAYLAND_SESSION_DIR/$name.js marker="$name:"
  printf 'const c = workspace.clientList().filter(w => w.pid == %s)[0];\nfunction say(s) { print("%s " + s); }\nif (c) { %s }\nsay("done");\n' \
    "$PROGRAM_PID" "$marker" "$1" >"$file"
  chmod 644 "$file"
  local call=(gdbus call --session --dest org.kde.KWin --object-path /Scripting --method)
  in_session "${call[@]}" org.kde.kwin.Scripting.loadScript "$file" "$name" >/dev/null &&
    in_session "${call[@]}" org.kde.kwin.Scripting.start >/dev/null
  wait_for "$(scaled 5)" "kwin to run a script" grep -q "js: $marker done" "$WAYLAND_SESSION_LOG"
  in_session "${call[@]}" org.kde.kwin.Scripting.unloadScript "$name" >/dev/null
  sed -n "s/^js: $marker //p" "$WAYLAND_SESSION_LOG" | grep -v '^done$'
}
kwin_fullscreen() { kwin_script "c.fullScreen = $([[ $1 == on ]] && echo true || echo false);" >/dev/null; }
kwin_maximise() { kwin_script "c.setMaximize(true, true);" >/dev/null; }
kwin_resize() { kwin_script "c.frameGeometry = {x: 10, y: 10, width: 800, height: 600};" >/dev/null; }
kwin_close() { kwin_script "c.closeWindow();" >/dev/null; }

mutter_keys() { in_session /usr/bin/python3 "$work/mutter_keys.py" "$@"; }
mutter_fullscreen() { mutter_keys super+f; }  # the session's binding, a toggle
mutter_maximise() { mutter_keys super+Up; }
# The keyboard resize: Alt+F8, then the arrows, then Return.
mutter_resize() { mutter_keys alt+F8 Right Right Right Down Down Down Return; }
mutter_close() { mutter_keys alt+F4; }

weston_fullscreen() { xdotool key super+shift+f; }  # a toggle
weston_maximise() { xdotool key super+shift+m; }
weston_resize() {
  xdotool mousemove 640 500 keydown super mousedown 3 mousemove 760 620 mousemove 880 740 \
    mouseup 3 keyup super
}
# weston_locate LOG: where the surface of the program whose protocol LOG traces lies on the
# screen: the pointer's entry into it tells (surface-local coordinates of a known point); weston
# places windows at random. Sets surface_x, surface_y and its window geometry gx gy gw gh; false
# when the pointer finds it nowhere.
weston_locate() {
  local log=$1 point surface enter sx sy
  surface=$(sed -n 's/.*-> xdg_wm_base@[0-9]*\.get_xdg_surface(new id xdg_surface@[0-9]*, \(wl_surface@[0-9]*\))$/\1/p' \
    "$log" | tail -1)
  for point in "640 500" "300 500" "980 500" "640 300" "640 700"; do
    xdotool mousemove $point
    sleep 0.3
    enter=$(grep -E "wl_pointer@[0-9]+\.enter\([0-9]+, $surface, " "$log" | tail -1)
    [[ -n $enter ]] && break
    xdotool mousemove 0 0
  done
  [[ -n $enter ]] || return 1
  read -r sx sy < <(sed 's/.*, \([0-9.-]*\), \([0-9.-]*\))$/\1 \2/' <<<"$enter")
  read -r gx gy gw gh < <(wl_last "$log" set_window_geometry | tr -d ,)
  surface_x=$((${point% *} - ${sx%.*})) surface_y=$((${point#* } - ${sy%.*}))
}
# Clicks the close button of GTK's header bar.
weston_close() {
  weston_locate "$1" || return 1
  # Adwaita's close button: 20 pixels in from the right edge, in the middle of the title bar.
  xdotool mousemove $((surface_x + gx + gw - 20)) $((surface_y + gy + 18)) click 1
}
weston_screenshot() { import -window root "png:$1" 2>/dev/null; }

# Under weston, driven through its Xvfb: captures of the client taken at once after each hover,
# press, release and leave, a few in a row, must each show the state before the step or the one
# after, pixel for pixel (the whole states captured settled first), never a part of one over the
# other. (weston's shell has no minimise.) The pointer weston draws is left out of them.
weston_whole_states() {
  local client_x client_y crop hot pressed mixed= round
  xdotool mousemove 0 0
  if ! weston_locate "$work/program.log"; then
    fail "only whole states on screen" "the pointer found the window nowhere"
    return
  fi
  xdotool mousemove 0 0
  # The client lies below GTK's title bar, at the bottom of the window's geometry.
  client_x=$((surface_x + gx)) client_y=$((surface_y + gy + gh - client_height))
  crop=${client_width}x$client_height+$client_x+$client_y
  # client_shot OUT: the client as weston shows it now, without the pointer that weston draws
  # into its output where the steps put it, on the button's middle.
  local cursor_x=$((button_left + button_width / 2 - 4)) cursor_y=$((button_top + button_height / 2 - 4))
  local cursor_bottom=$((button_top + button_height - 2))
  client_shot() {
    import -window root -crop "$crop" +repage png:- 2>/dev/null | convert - -fill black \
      -draw "rectangle $cursor_x,$cursor_y $((cursor_x + 32)),$cursor_bottom" "png:$1"
  }
  # client_settled OUT [BEFORE]: once it no longer shows BEFORE and two shots in a row agree.
  client_settled() {
    local i
    for i in $(seq "$(scaled 30)"); do
      client_shot "$1"
      [[ -z ${2:-} || $(differing_pixels "$1" "$2") != 0 ]] && break
      sleep 0.1
    done
    for i in $(seq "$(scaled 30)"); do
      sleep 0.15
      client_shot "$1.b"
      [[ $(differing_pixels "$1" "$1.b") == 0 ]] && return 0
      mv "$1.b" "$1"
    done
  }
  client_settled "$work/weston-normal.png"
  without_button "$work/expected.ppm" "$work/expected-masked.png"
  CHECK_PREFIX="$environment: whole states, " check_pixels "$work/weston-normal.png" \
    "$work/expected-masked.png"
  local button_x=$((client_x + button_left + button_width / 2))
  local button_y=$((client_y + button_top + button_height / 2))
  xdotool mousemove "$button_x" "$button_y"
  client_settled "$work/weston-hot.png" "$work/weston-normal.png"
  xdotool mousedown 1
  client_settled "$work/weston-pressed.png" "$work/weston-hot.png"
  xdotool mouseup 1 mousemove 0 0
  hot=$(differing_pixels "$work/weston-hot.png" "$work/weston-normal.png")
  pressed=$(differing_pixels "$work/weston-pressed.png" "$work/weston-hot.png")
  if [[ $hot == 0 || $pressed == 0 || -z $hot || -z $pressed ]]; then
    fail "set-up: the pointer lights and presses the button" \
      "hot differs from normal by ${hot:-?} pixels, pressed from hot by ${pressed:-?}"
    return
  fi
  pass "set-up: the pointer lights and presses the button"
  local states=(normal="$work/weston-normal.png" hot="$work/weston-hot.png"
    pressed="$work/weston-pressed.png")
  # step_shows NAME BEFORE AFTER
  step_shows() {
    local i state
    for i in 1 2 3; do
      client_shot "$work/step.png"
      state=$(state_of "$work/step.png" "${states[@]}")
      [[ $state == "$2" || $state == "$3" ]] && continue
      cp "$work/step.png" "$shots/$environment-mixed-$1-$i.png"
      mixed+=" $1: capture $i shows ${state:-no whole state};"
    done
  }
  for round in 1 2 3; do
    xdotool mousemove "$button_x" "$button_y"
    step_shows "hover-$round" normal hot
    xdotool mousedown 1
    step_shows "press-$round" hot pressed
    xdotool mouseup 1
    step_shows "release-$round" pressed hot
    xdotool mousemove 0 0
    step_shows "leave-$round" hot normal
  done
  [[ -z $mixed ]] && pass "hover, press, release and leave, 3 times: only whole states on screen" ||
    fail "hover, press, release and leave: only whole states on screen" "$mixed"
}

# ---- The environment

# wayland_run PROGRAM LOG: starts it in the session with its protocol traced; true once it has
# committed a window geometry.
wayland_run() {
  start_program "$work" "$2" "${WAYLAND_SESSION_RUN[@]}" GDK_BACKEND=wayland WAYLAND_DEBUG=client \
    "$1"
  wait_for "$(scaled 10)" "a window geometry" wl_has_geometry "$2" || return 1
  sleep 0.5  # the compositor's first configure after the map
}

# At a scale above 1, under sway: the window as drawn against itself once the output's scale is
# 1 and a GtkLabel at this scale (tests/desktops/hidpi.py); and the scale changed back while
# it runs, the window is drawn as before.
wayland_hidpi() {
  local program_pid=$PROGRAM_PID
  # capture_of PID OUT: the window of PID as sway shows it, once it can be captured.
  capture_of() { wait_for "$(scaled 3)" "a capture of the window" sway_capture "$1" "$2" && sleep 0.5 &&
    sway_capture "$1" "$2"; }
  capture_of "$program_pid" "$work/scale-$scale.png"
  sway_scale 1
  sleep 1
  capture_of "$program_pid" "$work/scale-1.png"
  sway_scale "$scale"
  sleep 1
  capture_of "$program_pid" "$work/scale-$scale-again.png"
  [[ $(differing_pixels "$work/scale-$scale.png" "$work/scale-$scale-again.png") == 0 ]] &&
    pass "HiDPI: the output's scale changed to 1 and back, drawn again at each" ||
    fail "HiDPI: the output's scale changed to 1 and back, drawn again at each" \
      "not the same pixels as before"
  start_program "$work" "$work/label.log" "${WAYLAND_SESSION_RUN[@]}" GDK_BACKEND=wayland \
    /usr/bin/python3 "$work/hidpi.py" --label "$font_face" "$font_height" "$caption"
  capture_of "$PROGRAM_PID" "$work/label.png"
  stop_program
  PROGRAM_PID=$program_pid
  tally "HiDPI" hidpi_checks
}

wayland_close() {
  "${compositor}_close" "$1"
  wait_exit
  stop_program
}

wayland_environment() {
  local problem fixed status
  compositor=$1 scale=$2
  wayland_session_start "$screen" "$compositor" "$scale" ||
    { fail "session" "$compositor did not start"; return; }

  # The control: a plain GTK window shows and closes through the compositor with 0. Its geometry
  # is what the program's must be: the client, with GTK's title bar where the compositor draws
  # no frame.
  code=
  wayland_run "$control" "$work/control.log" && wayland_close "$work/control.log"
  fixed=$(wl_geometry "$work/control.log")
  if [[ $code != 0 || ${fixed%x*} != "$client_width" ]]; then
    fail "set-up: a plain GTK window shows and closes with 0" \
      "geometry ${fixed:-none}, exit ${code:-none} ($(grep -v '^\[' "$work/control.log" | head -c 200))"
    stop_program
    wayland_session_stop
    return
  fi
  pass "set-up: a plain GTK window shows and closes with 0"

  if ! wayland_run "$program" "$work/program.log"; then
    fail "window appears" "no window geometry within $(scaled 10) s ($(grep -v '^\[' "$work/program.log" | head -c 300))"
    stop_program
    wayland_session_stop
    return
  fi
  pass "window appears"
  if declare -F "${compositor}_screenshot" >/dev/null; then
    "${compositor}_screenshot" "$shots/$environment.png"
  fi

  [[ $compositor == weston ]] && weston_whole_states
  local title_bar=$((${fixed#*x} - client_height))
  problem=$(wl_size_problem "$work/program.log" "$fixed")
  [[ -z $problem ]] && pass "client ${client_size}$( ((title_bar)) && echo " under a $title_bar-pixel title bar"), minimum = maximum" ||
    fail "client ${client_size}, minimum = maximum" "$problem (the plain window: $fixed)"
  skip "frame centred" "the compositor places windows"
  ((scale > 1)) && [[ $compositor == sway ]] && wayland_hidpi
  if [[ $compositor == kwin ]]; then
    local offered
    offered=$(kwin_script 'say(c.maximizable + " " + c.resizeable);')
    [[ $offered == "false false" ]] && pass "kwin offers no maximise or resize" ||
      fail "kwin offers no maximise or resize" "maximizable, resizeable: ${offered:-unknown}"
  fi
  local before
  before=$(wl_lines "$work/program.log")
  "${compositor}_maximise"
  status=$?
  if [[ $status == 2 ]]; then
    skip "maximise refused" "$compositor has no maximise"
  else
    sleep 1
    problem=$(wl_size_problem "$work/program.log" "$fixed")
    [[ -z $problem ]] &&
      pass "maximise refused (configured: $(wl_configured "$work/program.log" "$before"))" ||
      fail "maximise refused" "$problem"
  fi

  before=$(wl_lines "$work/program.log")
  "${compositor}_fullscreen" on
  sleep 1
  "${compositor}_fullscreen" off
  problem=$(settled_problem 3 "the fixed size back" wl_size_problem "$work/program.log" "$fixed")
  local configured
  configured=$(wl_configured "$work/program.log" "$before")
  [[ -z $problem ]] && pass "fullscreen and back: $fixed (configured: $configured)" ||
    fail "fullscreen and back: $fixed" "$problem (configured: $configured)"

  before=$(wl_lines "$work/program.log")
  "${compositor}_resize"
  sleep 1
  problem=$(wl_size_problem "$work/program.log" "$fixed")
  configured=$(wl_configured "$work/program.log" "$before")
  [[ -z $problem ]] && pass "resizing refused (configured: $configured)" ||
    fail "resizing refused" "$problem (configured: $configured)"

  wayland_close "$work/program.log"
  [[ $code == 0 ]] && pass "closing through the compositor exits with 0" ||
    fail "closing through the compositor exits with 0" "exit: $code"
  no_gtk_warnings "$work/program.log"
  cp "$work/program.log" "$shots/$environment.log"
  wayland_session_stop
}
