# The window checks under an X11 window manager on Xvfb (linux_session_start). Sourced by
# tests/desktops/run.sh, which sets the program, the control and the window's measures.
#
#   x11_environment WM SCALE    the control case, then the program's checks
#   x11_bare_environment - SCALE
#                               Xvfb with no manager, the test acting as one that states the
#                               frame late and forces a size
#   x11_csd_environment WM SCALE
#                               GTK_CSD=1 under a compositing manager: GTK's frame only, on the
#                               control and on the program
#
# A window's size is its client's in device pixels: the logical size times SCALE (GDK_SCALE).

# Empty when the window ID has its fixed size, hints and normal state; else what is wrong.
x11_size_problem() {
  x11_read "$1"
  local fixed="$device_w by $device_h"
  [[ $client_w == "$device_w" && $client_h == "$device_h" && $hint_min == "$fixed" &&
    $hint_max == "$fixed" ]] || echo -n "client ${client_w}x$client_h, min '$hint_min', max '$hint_max'"
  grep -qE 'MAXIMIZED|FULLSCREEN' <<<"$wm_state" && echo -n " state $wm_state"
  return 0
}

# Empty when the frame of the window ID lies centred on the screen (within a pixel), its
# top-left kept on the screen.
x11_centring_problem() {
  x11_read "$1"
  local x=$(((screen_w - frame_w) / 2)) y=$(((screen_h - frame_h) / 2))
  ((x < 0)) && x=0
  ((y < 0)) && y=0
  ((frame_x - x >= -1 && frame_x - x <= 1 && frame_y - y >= -1 && frame_y - y <= 1)) ||
    echo "frame ${frame_w}x$frame_h at $frame_x,$frame_y on ${screen_w}x$screen_h"
}

# The ways to resize a window, each a function of the window's id; after each the window must
# still have its size. The modifier drag is the manager's own (its default binding).
resize_by_windowsize() { xdotool windowsize "$1" 800 600; }
resize_by_moveresize() { wmctrl -i -r "$1" -e 0,-1,-1,800,600; }
resize_by_maximise_request() { wmctrl -i -r "$1" -b add,maximized_vert,maximized_horz; }
resize_by_title_double_click() {
  x11_read "$1"
  xdotool mousemove $((frame_x + frame_w / 2)) $((frame_y + ext_t / 2)) click --repeat 2 1
}
resize_by_edge_drag() {
  x11_read "$1"
  local x=$((frame_x + frame_w - 1)) y=$((frame_y + frame_h - 1))
  xdotool mousemove "$x" "$y" mousedown 1 mousemove $((x + 60)) $((y + 60)) \
    mousemove $((x + 120)) $((y + 120)) mouseup 1
}
resize_by_modifier_drag() {
  x11_read "$1"
  local x=$((client_x + client_w - 20)) y=$((client_y + client_h - 20))
  xdotool mousemove "$x" "$y" keydown "$modifier" mousedown "$modifier_button" \
    mousemove $((x + 60)) $((y + 60)) mousemove $((x + 120)) $((y + 120)) \
    mouseup "$modifier_button" keyup "$modifier"
}
resize_ways=(windowsize moveresize maximise_request title_double_click edge_drag modifier_drag)

# x11_run PROGRAM TITLE LOG: starts it in $work with the session's scale; sets window to its
# framed window, or empty.
x11_run() {
  start_program "$work" "$3" env GDK_SCALE="$scale" "$1"
  window=$(wait_framed_window "$2")
}

# Passes "window appears" when the program's window was found; else fails, ends the program.
x11_appeared() {
  [[ -n $window ]] && { pass "window appears"; return 0; }
  fail "window appears" "none within $(scaled 10) s ($(head -c 300 "$work/program.log"))"
  stop_program
  return 1
}

# x11_close: closes the window through the manager (_NET_CLOSE_WINDOW); sets code.
x11_close() {
  wmctrl -i -c "$window"
  wait_exit
  stop_program
}

# At a scale above 1, the window as drawn (captured before it closes) against the program at
# scale 1 and a GtkLabel at this scale, both in the same session: tests/desktops/hidpi.py.
x11_hidpi() {
  local label
  scale=1 x11_run "$program" "$title" "$work/scale-1.log"
  if [[ -z $window ]]; then
    fail "HiDPI" "the program at scale 1 did not show"
    stop_program
    return
  fi
  capture_settled "$window" "$work/scale-1.png"
  x11_close
  start_program "$work" "$work/label.log" env GDK_SCALE="$scale" /usr/bin/python3 "$work/hidpi.py" --label \
    "$font_face" "$font_height" "$caption"
  label=$(wait_window "Fennrake label") && capture_settled "$label" "$work/label.png"
  stop_program
  tally "HiDPI" hidpi_checks
}

x11_environment() {
  local wm=$1 problem problems way
  scale=$2 device_w=$((client_width * $2)) device_h=$((client_height * $2))
  linux_session_start "$screen" "$wm" || { fail "session" "$wm did not start"; return; }
  screen_w=$LINUX_SESSION_WIDTH screen_h=$LINUX_SESSION_HEIGHT
  case $wm in
    mutter) modifier=super modifier_button=2 ;;
    *) modifier=alt modifier_button=3 ;;
  esac
  xdotool mousemove 0 0

  # The control: a plain GTK window shows, framed, and closes through the manager with 0.
  x11_run "$control" "$control_title" "$work/control.log"
  [[ -n $window ]] && x11_close
  if [[ -z $window || $code != 0 ]]; then
    fail "set-up: a plain GTK window shows and closes with 0" \
      "${window:-no window}, exit $code ($(head -c 200 "$work/control.log"))"
    linux_session_stop
    return
  fi
  pass "set-up: a plain GTK window shows and closes with 0"

  x11_run "$program" "$title" "$work/program.log"
  x11_appeared || { linux_session_stop; return; }
  import -window root "png:$shots/$environment.png" 2>/dev/null

  problem=$(x11_size_problem "$window")
  verdict "client ${device_w}x$device_h, fixed-size hints" "$problem"
  problem=$(x11_centring_problem "$window")
  verdict "frame centred" "$problem"
  x11_read "$window"
  if offers_resize "$allowed" || ! offers_minimise_close "$allowed"; then
    fail "no maximise or resize offered, minimise and close are" "${allowed:-no _NET_WM_ALLOWED_ACTIONS}"
  else
    pass "no maximise or resize offered, minimise and close are"
  fi

  # Fullscreen, then back: the fixed size, its hints and the centred frame again.
  wmctrl -i -r "$window" -b add,fullscreen
  wait_for "$(scaled 1)" "fullscreen" eval 'xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN' 2>/dev/null
  x11_read "$window"
  local fullscreen="${client_w}x$client_h"
  grep -q FULLSCREEN <<<"$wm_state" || fullscreen="refused"
  wmctrl -i -r "$window" -b remove,fullscreen
  problem=$(settled_problem 3 "the fixed size back" x11_size_problem "$window")
  problem+=${problem:+; }$(x11_centring_problem "$window")
  problem=${problem%; }
  verdict "fullscreen ($fullscreen) and back: ${device_w}x$device_h, centred" "$problem"

  problems=
  for way in "${resize_ways[@]}"; do
    "resize_by_$way" "$window"
    sleep 0.4
    problem=$(x11_size_problem "$window")
    [[ -z $problem ]] || problems+=" $way: $problem;"
    xdotool mousemove 0 0
  done
  [[ -z $problems ]] && pass "resizing refused (${resize_ways[*]})" ||
    fail "resizing refused" "$problems"

  ((scale > 1)) && capture_settled "$window" "$work/scale-$scale.png"
  x11_close
  [[ $code == 0 ]] && pass "closing through the window manager exits with 0" ||
    fail "closing through the window manager exits with 0" "exit: $code"
  no_gtk_warnings "$work/program.log"
  ((scale > 1)) && x11_hidpi
  linux_session_stop
}

# With no manager the program's window is mapped where it asked, as a centred client. The test
# then does what a manager may do late: states a frame (_NET_FRAME_EXTENTS on the client), which
# the program centres, and forces a size, which the program asks back.
x11_bare_environment() {
  local problem
  scale=$2 device_w=$((client_width * $2)) device_h=$((client_height * $2))
  xvfb_start "$screen" || { fail "session" "Xvfb did not start"; return; }
  screen_w=${screen%x*} screen_h=${screen#*x}
  start_program "$work" "$work/program.log" env GDK_SCALE="$scale" "$program"
  window=$(wait_window "$title")
  x11_appeared || { xvfb_stop; return; }
  problem=$(settled_problem 3 "the client centred" x11_centring_problem "$window")
  verdict "no frame: the client centred" "$problem"

  xprop -id "$window" -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS "$((4 * scale)), $((8 * scale)), $((40 * scale)), $((6 * scale))"
  problem=$(settled_problem 3 "the frame centred" x11_centring_problem "$window")
  verdict "frame extents stated late: the frame centred" "$problem"

  xdotool windowsize "$window" $((2 * device_w)) $((2 * device_h))
  problem=$(settled_problem 3 "the fixed size back" x11_size_problem "$window")
  verdict "a size forced on it: ${device_w}x$device_h again" "$problem"
  stop_program
  no_gtk_warnings "$work/program.log"
  xvfb_stop
}

# csd_read ID: the window's frame as the manager states it (_NET_FRAME_EXTENTS), as GTK states
# its own (_GTK_FRAME_EXTENTS: the shadow around it), and its X window's size.
csd_read() {
  local props
  props=$(xprop -id "$1" _NET_FRAME_EXTENTS _GTK_FRAME_EXTENTS 2>/dev/null)
  net_frame=$(sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p' <<<"$props")
  gtk_frame=$(sed -n 's/^_GTK_FRAME_EXTENTS(CARDINAL) = //p' <<<"$props")
  x11_read "$1"
  size=${client_w}x$client_h
}

# Empty when what is seen of the window ID, its X window less GTK's shadow (_GTK_FRAME_EXTENTS),
# lies centred on the screen (within a pixel); else where it is.
csd_centring_problem() {
  local l r t b x y w h want_x want_y
  csd_read "$1"
  read -r l r t b <<<"${gtk_frame//,/}"
  x=$((client_x + ${l:-0})) y=$((client_y + ${t:-0}))
  w=$((client_w - ${l:-0} - ${r:-0})) h=$((client_h - ${t:-0} - ${b:-0}))
  want_x=$(((screen_w - w) / 2)) want_y=$(((screen_h - h) / 2))
  ((x - want_x >= -1 && x - want_x <= 1 && y - want_y >= -1 && y - want_y <= 1)) ||
    echo "${w}x$h seen at +$x+$y on ${screen_w}x$screen_h, centred at +$want_x+$want_y"
}

# With its compositor, xfwm4 leaves the frame to GTK where GTK_CSD=1 asks for it: one title bar,
# GTK's, on a plain GTK window (the control) and on the program alike. The program's client is
# where the control's is: below GTK's title bar, inside its shadow. What is seen of the window
# is centred, as under the managers' own frames.
x11_csd_environment() {
  local wm=$1 control_net control_gtk control_size shadow_l shadow_t header problem
  scale=$2 device_w=$((client_width * $2)) device_h=$((client_height * $2))
  [[ -f $work/expected-masked.png ]] || without_button "$work/expected.ppm" "$work/expected-masked.png"
  linux_session_start "$screen" "$wm" || { fail "session" "$wm did not start"; return; }
  screen_w=$LINUX_SESSION_WIDTH screen_h=$LINUX_SESSION_HEIGHT
  xdotool mousemove 0 0
  start_program "$work" "$work/control.log" env GTK_CSD=1 "$control"
  window=$(wait_framed_window "$control_title")
  [[ -n $window ]] && csd_read "$window"
  control_net=$net_frame control_gtk=$gtk_frame control_size=$size
  [[ -n $window ]] && import -window root "png:$work/csd-control.png" 2>/dev/null && x11_close
  if [[ -z $window || $code != 0 || -z $control_gtk || $control_net != "0, 0, 0, 0" ]]; then
    fail "set-up: a plain GTK window with GTK_CSD=1 has GTK's frame only, closes with 0" \
      "${window:-no window}, _NET_FRAME_EXTENTS ${control_net:-none}, _GTK_FRAME_EXTENTS ${control_gtk:-none}, exit $code"
    linux_session_stop
    return
  fi
  pass "set-up: a plain GTK window with GTK_CSD=1 has GTK's frame only (_GTK_FRAME_EXTENTS $control_gtk)"

  start_program "$work" "$work/program.log" env GTK_CSD=1 "$program"
  window=$(wait_framed_window "$title")
  x11_appeared || { linux_session_stop; return; }
  csd_read "$window"
  [[ $net_frame == "$control_net" && $gtk_frame == "$control_gtk" ]] &&
    pass "one title bar, GTK's: _NET_FRAME_EXTENTS $net_frame, _GTK_FRAME_EXTENTS as the control's" ||
    fail "one title bar, GTK's" \
      "_NET_FRAME_EXTENTS $net_frame (control: $control_net), _GTK_FRAME_EXTENTS ${gtk_frame:-none} (control: $control_gtk)"
  verdict "the window ${control_size} as the control's" \
    "$([[ $size == "$control_size" ]] || echo "it is $size")"
  problem=$(settled_problem 3 "what is seen centred" csd_centring_problem "$window")
  verdict "what is seen (the X window less GTK's shadow) centred" "$problem"
  csd_read "$window"
  # The client: inside the shadow, below the title bar (what the window has above its client).
  read -r shadow_l _ shadow_t _ <<<"${gtk_frame//,/}"
  header=$((client_h - device_h - shadow_t - ${gtk_frame##*, }))
  capture_settled "$window" "$work/csd-window.png" 2>/dev/null
  import -window root "png:$work/csd-program.png" 2>/dev/null
  convert "$work/csd-window.png" -crop "${client_width}x$client_height+$shadow_l+$((shadow_t + header))" \
    +repage "$work/csd-client.png"
  CHECK_PREFIX="$environment: client: " check_pixels "$work/csd-client.png" "$work/expected-masked.png"
  x11_close
  [[ $code == 0 ]] && pass "closing through the window manager exits with 0" ||
    fail "closing through the window manager exits with 0" "exit: $code"
  no_gtk_warnings "$work/program.log"
  convert "$work/csd-control.png" "$work/csd-program.png" +append "png:$shots/$environment.png"
  linux_session_stop
}
