#!/usr/bin/env bash
# End-to-end tests of the Linux program in Xvfb under openbox, its installed files and its .deb.
#
#   tests/linux/run.sh BUILD_DIR      (BUILD_DIR: the native build, e.g. build/native)
#
# Prints one PASS/FAIL line per check and "N passed, N failed"; exits 1 when any failed. The
# unreadable marker file and the package installation need root; without it they are skipped.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$repo/build/native}")

source "$repo/scripts/linux-session.sh"
source "$repo/tests/linux/checks.sh"
temp_dir work fennrake-linux
chmod 755 "$work"
linux_checks_init "$build" || exit 2
package_installed=
remove_package() { [[ -z $package_installed ]] || dpkg -r fennrake >/dev/null 2>&1; }
at_exit remove_package

# ---- Driving the program

# run_program DIR [USER]: runs the program (a copy of it, so any user can) with DIR as its
# working directory.
run_program() {
  local dir=$1 user=${2:-}
  cp "$program" "$dir/fennrake"
  chmod 755 "$dir/fennrake"
  if [[ -n $user ]]; then
    start_program "$dir" "$dir/program.log" setpriv --reuid="$user" --regid=nogroup \
      --clear-groups env -i DISPLAY="$DISPLAY" HOME="$dir" PATH=/usr/bin:/bin ./fennrake
  else
    start_program "$dir" "$dir/program.log" ./fennrake
  fi
}

map_state() { xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: //p'; }

# capture ID OUT: the window's pixels once painting is done; a capture that never settles is a
# failed check of its own.
capture() {
  capture_settled "$1" "$2" 2>/dev/null || fail "capture $(basename "$2") settles" "still changing after 5 s"
}

# ---- The main window

linux_session_start 1024x768 || { fail "X session" "Xvfb and openbox did not start"; summary; exit 1; }
screen_w=$LINUX_SESSION_WIDTH screen_h=$LINUX_SESSION_HEIGHT

# Without a display no box can be shown: the reason goes to standard error, and the exit code
# says that start-up failed.
no_display=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>&1 >/dev/null)
status=$?
[[ $status == 1 && $no_display == "fennrake: ws::Initialize: cannot open the display (DISPLAY is not set)" ]] &&
  pass "no display: the reason on standard error, exit 1" ||
  fail "no display: the reason on standard error, exit 1" "exit $status, stderr: $no_display"
# The same for an error the application-wide handler is given before the application is
# initialised (the probe): the box cannot be shown, so the error goes there, and why.
no_display=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$build/tests/probe/probe" \
  error-before-initialize 2>&1 >/dev/null)
status=$?
[[ $status == 1 && $no_display == "probe: an error before the application is initialised
probe: no error box could be shown: ws::Initialize: cannot open the display (DISPLAY is not set)" ]] &&
  pass "no display, an error before initialisation: it and why no box, exit 1" ||
  fail "no display, an error before initialisation: it and why no box, exit 1" \
    "exit $status, stderr: $no_display"

mkdir -p "$work/main"
xdotool mousemove 0 0
run_program "$work/main"
main_id=$(wait_framed NORMAL)
if [[ -z $main_id ]]; then
  fail "main window appears" "no window titled \"$title\" within $(scaled 8) s ($(cat "$work/main/program.log"))"
  summary
  exit 1
fi
pass "main window appears"

props=$(xprop -id "$main_id" WM_NAME _NET_WM_NAME WM_CLASS)
x11_read "$main_id"
wm_name=$(sed -n 's/^WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p' <<<"$props")
net_wm_name=$(sed -n 's/^_NET_WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p' <<<"$props")
[[ $wm_name == "$title" && $net_wm_name == "$title" ]] && pass "title" ||
  fail "title" "WM_NAME \"$wm_name\", _NET_WM_NAME \"$net_wm_name\""

wm_class=$(sed -n 's/^WM_CLASS([A-Z0-9_]*) = //p' <<<"$props")
[[ $wm_class == "\"$app_id\", \"$app_id\"" ]] && pass "WM_CLASS names the desktop entry" ||
  fail "WM_CLASS names the desktop entry" "WM_CLASS = $wm_class"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$repo/resources/linux/$app_id.desktop")
[[ $wm_class == "\"$startup_class\", \"$startup_class\"" ]] &&
  pass "StartupWMClass matches WM_CLASS" || fail "StartupWMClass matches WM_CLASS" "$startup_class"

fixed="$client_width by $client_height"
[[ $hint_min == "$fixed" && $hint_max == "$fixed" && $client_w == "$client_width" &&
  $client_h == "$client_height" ]] && pass "fixed client size ${client_width}x$client_height" ||
  fail "fixed client size ${client_width}x$client_height" \
    "min '$hint_min', max '$hint_max', client ${client_w}x${client_h}"

icon_sizes=$(window_icon_sizes "$main_id")
want_icons="16x16 24x24 32x32 48x48 64x64 128x128 256x256"  # smallest first
[[ $icon_sizes == "$want_icons" ]] && pass "window icon at every size a desktop asks for" ||
  fail "window icon at every size a desktop asks for" "_NET_WM_ICON holds: ${icon_sizes:-nothing}"

if [[ -z $allowed ]]; then
  fail "no maximise offered" "no _NET_WM_ALLOWED_ACTIONS"
elif offers_resize "$allowed"; then
  fail "no maximise offered" "$allowed"
elif ! offers_minimise_close "$allowed"; then
  fail "no maximise offered" "minimise or close missing: $allowed"
else
  pass "no maximise offered (minimise and close are)"
fi

# The frame (client plus the extents the window manager added) is centred on the screen.
dx=$((2 * frame_x + frame_w - screen_w)) dy=$((2 * frame_y + frame_h - screen_h))
if ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)); then
  pass "centred on the screen"
else
  fail "centred on the screen" "frame ${frame_w}x${frame_h} at $frame_x,$frame_y on ${screen_w}x${screen_h}"
fi

# ---- Pixels

capture "$main_id" "$work/initial.png"
without_button "$work/expected.ppm" "$work/expected-masked.png"
check_pixels "$work/initial.png" "$work/expected-masked.png"

# The button is opaque: it paints its whole rectangle, so even where the theme rounds the face's
# corners they show the form colour, not the picture.
problem=$(corners_problem "$work/initial.png")
[[ -z $problem ]] && pass "button corners are the form colour" ||
  fail "button corners are the form colour" "form colour $form_colour:$problem"

# The button: pressed while held, back to the very same pixels after a release elsewhere.
button_x=$((client_x + button_left + button_width / 2)) button_y=$((client_y + button_top + button_height / 2))
without_button "$work/initial.png" "$work/initial-masked.png"
xdotool mousemove "$button_x" "$button_y"
capture "$main_id" "$work/hot.png"
# The theme lights the button under the pointer, and only the button.
n=$(differing_pixels "$work/hot.png" "$work/initial.png")
without_button "$work/hot.png" "$work/hot-masked.png"
outside=$(differing_pixels "$work/hot-masked.png" "$work/initial-masked.png")
problem=$(corners_problem "$work/hot.png")
[[ $n != 0 && $n != "" && $outside == 0 && -z $problem ]] &&
  pass "button looks hot under the pointer ($n pixels change)" ||
  fail "button looks hot under the pointer" "$n pixels differ from the normal look, $outside outside the button; corners:${problem:- ok}"
xdotool mousedown 1
capture "$main_id" "$work/pressed.png"
n=$(differing_pixels "$work/pressed.png" "$work/hot.png")
without_button "$work/pressed.png" "$work/pressed-masked.png"
outside=$(differing_pixels "$work/pressed-masked.png" "$work/initial-masked.png")
problem=$(corners_problem "$work/pressed.png")
[[ $n != 0 && $n != "" && $outside == 0 && -z $problem ]] && pass "button looks pressed while held ($n pixels change)" ||
  fail "button looks pressed while held" "$n pixels differ from hot, $outside outside the button; corners:${problem:- ok}"
xdotool mousemove 5 5
sleep 0.2
xdotool mouseup 1
capture "$main_id" "$work/released.png"
n=$(differing_pixels "$work/released.png" "$work/initial.png")
[[ $n == 0 ]] && pass "released away from the button: pixels as before" ||
  fail "released away from the button: pixels as before" "$n pixels differ"

# Minimise and restore.
xdotool windowminimize "$main_id"
wait_for "$(scaled 5)" "the window unmapped" eval '[[ $(map_state "$main_id") == IsUnMapped ]]'
state_min=$(map_state "$main_id")
xdotool windowactivate "$main_id" 2>/dev/null
wait_for "$(scaled 5)" "the window mapped" eval '[[ $(map_state "$main_id") == IsViewable ]]'
capture "$main_id" "$work/restored.png"
n=$(differing_pixels "$work/restored.png" "$work/initial.png")
[[ $state_min == IsUnMapped && $n == 0 ]] && pass "minimise and restore: pixels as before" ||
  fail "minimise and restore: pixels as before" "minimised state $state_min, $n pixels differ"

# Nothing between the whole states is ever on screen: captures taken at once after each step
# (no waiting for the paint to settle), a few in a row, each show the state before the step or
# the one after, pixel for pixel, never a part of one over the other. Between a map and the
# first draw after it the server shows the window empty, black, as it does any window's.
convert -size "${client_width}x$client_height" xc:black "$work/unpainted.png"
whole_states=(normal="$work/initial.png" hot="$work/hot.png" pressed="$work/pressed.png"
  unpainted="$work/unpainted.png")
# step_shows NAME BEFORE AFTER: the captures after the step NAME, into $mixed when not whole.
step_shows() {
  local name=$1 i state
  for i in 1 2 3; do
    import -window "$main_id" "png:$work/step.png" 2>/dev/null
    state=$(state_of "$work/step.png" "${whole_states[@]}")
    [[ $state == "$2" || $state == "$3" ]] && continue
    mkdir -p "$build/tests/linux" && cp "$work/step.png" "$build/tests/linux/mixed-$((++mixed_count)).png"
    mixed+=" $name: capture $i shows ${state:-no whole state};"
  done
}
mixed= mixed_count=0
rm -f "$build"/tests/linux/mixed-*.png
for round in 1 2 3; do
  xdotool mousemove "$button_x" "$button_y"
  step_shows "hover $round" normal hot
  xdotool mousedown 1
  step_shows "press $round" hot pressed
  xdotool mouseup 1
  step_shows "release $round" pressed hot
  xdotool mousemove 5 5
  step_shows "leave $round" hot normal
  xdotool windowminimize "$main_id"
  wait_for "$(scaled 5)" "the window unmapped" eval '[[ $(map_state "$main_id") == IsUnMapped ]]'
  xdotool windowactivate "$main_id" 2>/dev/null
  wait_for "$(scaled 5)" "the window mapped" eval '[[ $(map_state "$main_id") == IsViewable ]]'
  step_shows "minimise and restore $round" unpainted normal
done
[[ -z $mixed ]] && pass "hover, press, release, leave, minimise and restore, 3 times: only whole states on screen" ||
  fail "hover, press, release, leave, minimise and restore: only whole states on screen" "$mixed"

# Closing through the window manager (_NET_CLOSE_WINDOW, which openbox turns into
# WM_DELETE_WINDOW) ends the program with 0.
wmctrl -i -c "$main_id"
wait_exit
[[ $code == 0 ]] && pass "closing through the window manager exits with 0" ||
  fail "closing through the window manager exits with 0" "exit: $code"
stop_program

# ---- The marker file in the working directory

# marker_case NAME SETUP: SETUP prepares aprilfools.txt in the current directory.
marker_case() {
  local name=$1 setup=$2 dir=$work/marker-$1
  mkdir -p "$dir"
  (cd "$dir" && eval "$setup")
  run_program "$dir"
  local id boxes
  id=$(wait_framed NORMAL)
  boxes=$(windows_of_type DIALOG | wc -l)
  if [[ -z $id ]]; then
    fail "marker file $name: window, no box" "no main window; $boxes boxes"
  else
    capture "$id" "$dir/shot.png"
    local n
    n=$(differing_pixels "$dir/shot.png" "$work/initial.png")
    wmctrl -i -c "$id"
    wait_exit
    [[ $boxes == 0 && $n == 0 && $code == 0 ]] && pass "marker file $name: window, no box, same pixels" ||
      fail "marker file $name: window, no box, same pixels" "$boxes boxes, $n pixels differ, exit $code"
  fi
  stop_program
}
marker_case absent ":"
marker_case empty ": > aprilfools.txt"
marker_case directory "mkdir aprilfools.txt"

# bad_marker_case NAME ANSWER KEY SETUP REASON [USER]: SETUP makes an aprilfools.txt that can't
# be read in the current directory; the program (run as USER) shows one box naming REASON
# within 10 s (scaled), with little memory, and OK (KEY alt+o) leads to the window, Cancel
# (alt+c) ends it.
bad_marker_case() {
  local name=$1 answer=$2 key=$3 setup=$4 reason=$5 user=${6:-} dir=$work/bad-marker-${1//[^A-Za-z0-9]/_}-$2
  mkdir -p "$dir"
  chmod 755 "$dir"
  (cd "$dir" && eval "$setup")
  run_program "$dir" "$user"
  local box boxes mains text peak_kb
  box=$(wait_framed DIALOG "$(scaled 10)")
  boxes=$(windows_of_type DIALOG | wc -l)
  mains=$(windows_of_type NORMAL | wc -l)
  peak_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$PROGRAM_PID/status" 2>/dev/null)
  if [[ -z $box ]]; then
    fail "$name marker ($answer): one box within $(scaled 10) s" "no box ($(head -c 300 "$dir/program.log"))"
    stop_program
    return
  fi
  [[ $boxes == 1 && $mains == 0 && -n $peak_kb && $peak_kb -lt 307200 ]] &&
    pass "$name marker ($answer): one box, no main window yet, peak RSS $((peak_kb / 1024)) MB" ||
    fail "$name marker ($answer): one box, no main window yet, peak RSS under 300 MB" \
      "$boxes boxes, $mains main windows, peak ${peak_kb:-?} kB"
  text=$(copied_box_text "$box")
  [[ $text == "$(box_text "$reason")" ]] && pass "$name marker ($answer): the box's text" ||
    fail "$name marker ($answer): the box's text" "$(printf %q "$text")"
  xdotool key "$key"
  if [[ $answer == ok ]]; then
    local id n
    id=$(wait_framed NORMAL)
    if [[ -z $id ]]; then
      fail "$name marker, OK: the window follows"
    else
      capture "$id" "$dir/shot.png"
      n=$(differing_pixels "$dir/shot.png" "$work/initial.png")
      wmctrl -i -c "$id"
      wait_exit
      [[ $n == 0 && $code == 0 ]] && pass "$name marker, OK: the window follows, closes with 0" ||
        fail "$name marker, OK: the window follows, closes with 0" "$n pixels differ, exit $code"
    fi
  else
    wait_exit
    mains=$(windows_of_type NORMAL | wc -l)
    [[ $code == 0 && $mains == 0 ]] && pass "$name marker, Cancel: exits with 0, no window" ||
      fail "$name marker, Cancel: exits with 0, no window" "exit $code, $mains main windows"
  fi
  stop_program
}
for answer in ok:alt+o cancel:alt+c; do
  # A FIFO: opening it for reading would wait for a writer forever.
  bad_marker_case FIFO "${answer%:*}" "${answer#*:}" "mkfifo aprilfools.txt" "not a regular file"
  # A link to /dev/zero: reading it would never end.
  bad_marker_case "/dev/zero link" "${answer%:*}" "${answer#*:}" "ln -s /dev/zero aprilfools.txt" \
    "not a regular file"
done
if [[ $(id -u) -eq 0 ]]; then
  for answer in ok:alt+o cancel:alt+c; do
    # A root-owned file of mode 000, the program run as nobody.
    bad_marker_case unreadable "${answer%:*}" "${answer#*:}" \
      ": > aprilfools.txt; chmod 000 aprilfools.txt" "Permission denied" nobody
  done
else
  skip "unreadable marker" "needs root to run the program as nobody"
fi

# ---- A failure under a box: the probe's window fails to paint behind the creation guard's box

# The box waits for its answer and is taken at its word: Cancel ends with 0; after OK the
# paint's own failure comes in the fatal box (OK only), which waits too, and the exit is 1.
probe_box_case() {
  local answer=$1 key=$2 dir=$work/probe-under-box-$1 title="Fennrake probe" box text
  local guard_text=$'an error shown while the window\'s paints fail.\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.'
  mkdir -p "$dir"
  start_program "$dir" "$dir/probe.log" "$build/tests/probe/probe" paint-fails-under-box
  box=$(wait_framed DIALOG "$(scaled 10)")
  text=$([[ -n $box ]] && copied_box_text "$box")
  sleep 1.5  # the failing paints run in the box's loop meanwhile
  [[ $text == "$guard_text" && $(windows_of_type DIALOG | wc -l) == 1 ]] &&
    pass "paint failing under a box ($answer): the box waits" ||
    fail "paint failing under a box ($answer): the box waits" \
      "$(windows_of_type DIALOG | wc -l) boxes, text $(printf %q "$text")"
  xdotool key "$key"
  if [[ $answer == cancel ]]; then
    wait_exit
    [[ $code == 0 ]] && pass "paint failing under a box, Cancel: exits with 0" ||
      fail "paint failing under a box, Cancel: exits with 0" "exit $code"
  else
    # The first box gone, the second comes.
    wait_for "$(scaled 5)" "the first box to go" eval '[[ $(windows_of_type DIALOG) != *"$box"* ]]'
    box=$(wait_framed DIALOG "$(scaled 10)")
    text=$([[ -n $box ]] && copied_box_text "$box" "$text")
    sleep 1.5
    [[ $text == "paint failed: under a message box." && -n $(windows_of_type DIALOG) ]] &&
      pass "paint failing under a box, OK: the paint's failure follows and waits" ||
      fail "paint failing under a box, OK: the paint's failure follows and waits" \
        "text $(printf %q "$text")"
    xdotool key alt+o
    wait_exit
    [[ $code == 1 ]] && pass "paint failing under a box, OK: then exits with 1" ||
      fail "paint failing under a box, OK: then exits with 1" "exit $code"
  fi
  stop_program
}
probe_box_case ok alt+o
probe_box_case cancel alt+c

# ---- What fonts and colours mean, on screen

# The probe paints a table of colours and fonts; GTK's own widgets are the reference for each.
mkdir -p "$work/table"
probe=$build/tests/probe/probe
if "$probe" fonts-and-colours --describe >"$work/table/rows"; then
  start_program "$work/table" "$work/table/probe.log" "$probe" fonts-and-colours
  if table_id=$(wait_window "Fennrake probe"); then
    capture "$table_id" "$work/table/probe.png"
    tally "fonts and colours" /usr/bin/python3 "$repo/tests/linux/fonts_and_colours.py" \
      "$work/table/rows" "$work/table/probe.png"
  else
    fail "fonts and colours" "the probe's window did not show ($(cat "$work/table/probe.log"))"
  fi
  stop_program
else
  fail "fonts and colours" "probe fonts-and-colours --describe failed"
fi

# ---- Text as the desktop renders it

# A settings manager of the test's own (xsettingsd) states the font rendering; the caption must
# follow it as a GtkLabel of the same font does, at start and when it changes while the program
# runs (font_options.py). A GtkLabel keeps the rendering it started with until its style
# changes, so the control for a change is a label started after it.
xsettings_conf=$work/xsettings.conf
xsettings_pid=
# xsettings SETTING: states it (grey, no-antialias, rgb), starting the manager if need be.
xsettings() {
  case $1 in
    grey) printf 'Xft/Antialias 1\nXft/RGBA "none"\n' ;;
    no-antialias) printf 'Xft/Antialias 0\nXft/RGBA "none"\n' ;;
    rgb) printf 'Xft/Antialias 1\nXft/RGBA "rgb"\n' ;;
  esac >"$xsettings_conf"
  if [[ -z $xsettings_pid ]]; then
    xsettingsd -c "$xsettings_conf" >"$work/xsettingsd.log" 2>&1 &
    xsettings_pid=$!
    at_exit _lib_stop_pid "$xsettings_pid"
    wait_for "$(scaled 5)" "the settings manager" grep -q "Took ownership" "$work/xsettingsd.log"
  else
    local loaded
    loaded=$(grep -c Loaded "$work/xsettingsd.log")
    kill -HUP "$xsettings_pid"
    wait_for "$(scaled 5)" "the settings reloaded" eval '(($(grep -c Loaded "$work/xsettingsd.log") > loaded))'
  fi
}
# capture_changed ID BEFORE OUT: the window once it no longer shows BEFORE, settled.
capture_changed() {
  local i
  for i in $(seq "$(scaled 30)"); do
    import -window "$1" "png:$3" 2>/dev/null
    [[ $(differing_pixels "$3" "$2") != 0 ]] && break
    sleep 0.1
  done
  capture "$1" "$3"
}
# label_shot OUT: a GtkLabel of the caption's font started now, captured.
label_shot() {
  local label label_pid
  /usr/bin/python3 "$repo/tests/desktops/hidpi.py" --label "$font_face" "$font_height" "$caption" \
    >"$work/fonts/label.log" 2>&1 &
  label_pid=$!
  at_exit _lib_stop_pid "$label_pid"
  if label=$(wait_window "Fennrake label"); then
    xdotool windowmove "$label" 0 $((screen_h - 80))  # clear of the main window
    capture "$label" "$1"
  fi
  _lib_stop_pid "$label_pid"
}
# font_check SETTING WHEN SHOTS: the captures SHOTS-program.png and SHOTS-label.png.
font_check() {
  tally "font options, $1, $2" /usr/bin/python3 "$repo/tests/linux/font_options.py" "$1" "$2" \
    "$work/fonts/$3-program.png" "$work/fonts/$3-label.png" \
    "$button_left" "$button_top" "$button_width" "$button_height"
}
# font_run FIRST THEN...: the program started under FIRST, then each of THEN stated while it
# runs.
font_run() {
  local first=$1 id before setting
  shift
  xsettings "$first"
  run_program "$work/fonts"
  if ! id=$(wait_framed NORMAL); then
    fail "font options, $first, at start" "no window ($(head -c 300 "$work/fonts/program.log"))"
    stop_program
    return
  fi
  xdotool mousemove 0 0
  capture "$id" "$work/fonts/$first-start-program.png"
  label_shot "$work/fonts/$first-start-label.png"
  font_check "$first" "at start" "$first-start"
  before=$first-start
  for setting in "$@"; do
    xsettings "$setting"
    capture_changed "$id" "$work/fonts/$before-program.png" "$work/fonts/$setting-changed-program.png"
    label_shot "$work/fonts/$setting-changed-label.png"
    font_check "$setting" "changed while running" "$setting-changed"
    before=$setting-changed
  done
  stop_program
}
mkdir -p "$work/fonts"
font_run no-antialias rgb grey
font_run rgb no-antialias
_lib_stop_pid "$xsettings_pid"

# ---- Installed files

destdir=$work/destdir
if DESTDIR=$destdir cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  missing=()
  for f in games/fennrake share/man/man6/fennrake.6.gz share/applications/$app_id.desktop \
    share/metainfo/$app_id.metainfo.xml share/doc/fennrake/{copyright,changelog.gz} \
    share/icons/hicolor/{16x16,32x32,48x48,128x128,256x256}/apps/$app_id.png; do
    [[ -f $destdir/usr/$f ]] || missing+=("$f")
  done
  [[ ${#missing[@]} == 0 ]] && pass "cmake --install lays out the files" ||
    fail "cmake --install lays out the files" "missing: ${missing[*]}"
  for size in 16 32 48 128 256; do
    got=$(identify -format '%wx%h' "$destdir/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" 2>/dev/null)
    [[ $got == "${size}x$size" ]] || fail "hicolor icon $size" "is $got"
  done
  out=$(desktop-file-validate "$destdir/usr/share/applications/$app_id.desktop" 2>&1)
  [[ $? == 0 ]] && ! grep -q error <<<"$out" && pass "desktop-file-validate" ||
    fail "desktop-file-validate" "$out"
  out=$(appstreamcli validate --no-net "$destdir/usr/share/metainfo/$app_id.metainfo.xml" 2>&1)
  [[ $? == 0 ]] && pass "appstreamcli validate --no-net" || fail "appstreamcli validate --no-net" "$out"
else
  fail "cmake --install lays out the files" "$(tail -3 "$work/install.log")"
fi

# ---- The Debian package

# verdicts FILE: hardening-check's lines on FILE as "test: verdict".
verdicts() { hardening-check "$1" | sed -n 's/^ \([^:]*\): /\1: /p'; }
verdict_of() { sed -n "s/^$2: //p" <<<"$1"; }
# The C library's start files linked into every program: without the IBT and SHSTK marks (as
# in Debian 12) no program has them, whatever it is compiled with.
start_files_unmarked() {
  local file
  for file in Scrt1.o crti.o crtn.o; do
    readelf -n "$(gcc -print-file-name="$file")" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK' ||
      return 0
  done
  return 1
}

# hardening_checks PROGRAM CONTROL: every test of hardening-check on PROGRAM says yes. CONTROL,
# built with the same flags, has something for each test to find, and must be found protected
# by each: then a "no" or "unknown" of PROGRAM's that says it has nothing of the kind stands.
hardening_checks() {
  local program=$1 control=$2 ours theirs name verdict
  ours=$(verdicts "$program") theirs=$(verdicts "$control")
  if [[ $(wc -l <<<"$theirs") -lt 7 ]]; then
    fail "hardening control case" "hardening-check: $(hardening-check "$control" 2>&1 | head -3)"
    return
  fi
  local cfi_reason="the C library's start files (Scrt1.o, crti.o, crtn.o) carry no IBT and SHSTK marks"
  while IFS= read -r line; do
    name=${line%%: *} verdict=${line#*: }
    if [[ $verdict == yes* ]]; then
      pass "hardening control case: $name: $verdict"
    elif [[ $name == "Control flow integrity" ]] && start_files_unmarked; then
      pass "hardening control case: $name: $verdict ($cfi_reason)"
    else
      fail "hardening control case: $name" "$verdict"
    fi
  done <<<"$theirs"
  while IFS= read -r line; do
    name=${line%%: *} verdict=${line#*: }
    case $name:$verdict in
      *:yes*) pass "hardening of the packaged program: $name: $verdict" ;;
      "Fortify Source functions:no, only unprotected functions found!")
        [[ $(verdict_of "$theirs" "$name") == yes* ]] &&
          pass "hardening of the packaged program: $name: the compiler left none of its calls to check as it runs (the same flags check the control's)" ||
          fail "hardening of the packaged program: $name" "$verdict" ;;
      "Stack clash protection:unknown, no -fstack-clash-protection instructions found")
        [[ $(verdict_of "$theirs" "$name") == yes* ]] &&
          pass "hardening of the packaged program: $name: no frame of its own needs probing (the same flags probe the control's)" ||
          fail "hardening of the packaged program: $name" "$verdict" ;;
      "Control flow integrity:no, not found!")
        start_files_unmarked &&
          pass "hardening of the packaged program: $name: $verdict ($cfi_reason)" ||
          fail "hardening of the packaged program: $name" "$verdict" ;;
      *) fail "hardening of the packaged program: $name" "$verdict" ;;
    esac
  done <<<"$ours"
}

deb=
if (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1; then
  deb=$(ls "$work"/package/fennrake_*.deb 2>/dev/null | head -1)
fi
if [[ -z $deb ]]; then
  fail "cpack builds the .deb" "$(tail -5 "$work/cpack.log")"
else
  pass "cpack builds $(basename "$deb")"
  info=$(dpkg-deb -I "$deb")
  depends=$(sed -n 's/^ Depends: //p' <<<"$info")
  grep -q 'libgtk-3-0' <<<"$depends" && grep -q 'libc6' <<<"$depends" &&
    pass "package depends on what the program links (computed)" ||
    fail "package depends on what the program links (computed)" "Depends: $depends"
  contents=$(dpkg-deb -c "$deb")
  grep -q "./usr/games/fennrake$" <<<"$contents" &&
    grep -q "./usr/share/applications/$app_id.desktop$" <<<"$contents" &&
    pass "package contents" || fail "package contents" "$contents"
  if ! command -v hardening-check >/dev/null; then
    skip "hardening of the packaged program" "hardening-check is not installed (scripts/install-deps.sh --test-command)"
  elif mkdir -p "$work/unpacked" && dpkg-deb -x "$deb" "$work/unpacked"; then
    hardening_checks "$work/unpacked/usr/games/fennrake" "$build/tests/linux/hardening_control"
  else
    fail "hardening of the packaged program" "dpkg-deb -x failed"
  fi
  lintian_check "lintian: no error, no warning" "$deb"

  if [[ $(id -u) -ne 0 ]]; then
    skip "package installs and runs" "needs root"
  elif dpkg-query -W -f='${Status}' fennrake 2>/dev/null | grep -q "install ok installed"; then
    skip "package installs and runs" "a fennrake package is installed already"
  else
    if DEBIAN_FRONTEND=noninteractive timeout 120 apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; then
      package_installed=yes
      mkdir -p "$work/installed"
      start_program "$work/installed" "$work/installed/program.log" /usr/games/fennrake
      id=$(wait_framed NORMAL)
      if [[ -n $id ]]; then
        wmctrl -i -c "$id"
        wait_exit
        [[ $code == 0 ]] && pass "installed /usr/games/fennrake shows its window, closes with 0" ||
          fail "installed /usr/games/fennrake shows its window, closes with 0" "exit $code"
      else
        fail "installed /usr/games/fennrake shows its window" "$(head -c 300 "$work/installed/program.log")"
      fi
      stop_program
      if dpkg -r fennrake >"$work/remove.log" 2>&1; then
        package_installed=
        [[ ! -e /usr/games/fennrake ]] && pass "package removes cleanly" ||
          fail "package removes cleanly" "/usr/games/fennrake is still there"
      else
        fail "package removes cleanly" "$(tail -3 "$work/remove.log")"
      fi
    else
      fail "package installs with apt-get" "$(tail -3 "$work/apt.log")"
    fi
  fi
fi

summary
