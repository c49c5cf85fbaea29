#!/usr/bin/env bash
# The Linux program under the desktops people run: X11 window managers on Xvfb and Wayland
# compositors, each first with a plain GTK window of ours as the control case.
#
#   tests/desktops/run.sh BUILD_DIR [ENVIRONMENT...]   (default: every row of the table below)
#
# Under each: the window appears, its client has the fixed size and fixed-size hints, the frame
# is centred (X11: where the manager lets clients place themselves), no maximise is offered or
# done, fullscreen and back ends at the fixed size, resizing is refused, closing through the
# desktop exits with 0, and GTK says no warning. A failed control case is a fault of the set-up,
# and the environment's program checks are not run. At a scale above 1 (openbox, sway) the
# window is also held to itself at scale 1 and to a GtkLabel at its scale (hidpi.py). Prints
# PASS/FAIL lines, each starting with its environment, and "N passed, N failed"; exits 1 when
# any failed. A screenshot of each
# desktop goes to BUILD_DIR/tests/desktops/ (not from mutter or kwin on Wayland: they have no
# screenshot that needs no helper).
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$repo/build/native}")
shift

source "$repo/scripts/linux-session.sh"
source "$repo/scripts/wayland-session.sh"
source "$repo/tests/linux/checks.sh"
source "$repo/tests/desktops/x11.sh"
source "$repo/tests/desktops/wayland.sh"

# The environments: name, display server, window manager or compositor, scale. A HiDPI case is
# one more row at scale 2 (X11: GDK_SCALE; Wayland: the output's scale). The screen is 1280 x 1024
# logical pixels, so SCALE times that in device pixels. "no-manager" is Xvfb with no manager,
# where the step itself states a frame late and forces a size; "xfwm4-csd" is xfwm4 with its
# compositor and GTK_CSD=1, where GTK draws the frame (one title bar, as on a plain GTK window).
environments=(
  "openbox       x11      openbox  1"
  "xfwm4         x11      xfwm4    1"
  "mutter-x11    x11      mutter   1"
  "kwin_x11      x11      kwin     1"
  "sway          wayland  sway     1"
  "weston        wayland  weston   1"
  "mutter        wayland  mutter   1"
  "kwin_wayland  wayland  kwin     1"
  "no-manager    x11_bare -        1"
  "xfwm4-csd     x11_csd  xfwm4-compositor 1"
  "openbox-2x    x11      openbox  2"
  "sway-2x       wayland  sway     2"
)

temp_dir work fennrake-desktops
chmod 755 "$work"
linux_checks_init "$build" || exit 2
control_title=Baseline  # bench/linux/baseline.c: a plain GTK window of the program's size
for file in "$program:fennrake" "$build/bench/linux/bench-baseline-gtk:plain-gtk-window"; do
  [[ -x ${file%:*} ]] || { echo "missing ${file%:*} (build the native preset)" >&2; exit 2; }
  cp "${file%:*}" "$work/${file#*:}"  # where a session's own user can run it
done
cp "$repo/tests/desktops/mutter_keys.py" "$repo/tests/desktops/hidpi.py" "$work/"
program=$work/fennrake control=$work/plain-gtk-window
shots=$build/tests/desktops
mkdir -p "$shots"

# verdict NAME PROBLEM: passes NAME when PROBLEM is empty, else fails it with PROBLEM.
verdict() { [[ -z $2 ]] && pass "$1" || fail "$1" "$2"; }

# settled_problem SECONDS WHAT CHECK [ARGS...]: waits up to SECONDS (scaled) for CHECK ARGS, a
# function that prints a problem, to print nothing; then prints what it prints.
prints_nothing() { [[ -z $("$@") ]]; }
settled_problem() {
  wait_for "$(scaled "$1")" "$2" prints_nothing "${@:3}" 2>/dev/null
  "${@:3}"
}

# tests/desktops/hidpi.py on the captures in $work, its lines under the environment's name.
hidpi_checks() {
  /usr/bin/python3 "$work/hidpi.py" "$work/scale-1.png" "$work/scale-$scale.png" "$work/label.png" \
    "$button_left" "$button_top" "$button_width" "$button_height" "$picture_width" \
    "$picture_height" | sed "s/^\(PASS\|FAIL\) /\1 $CHECK_PREFIX/"
  return "${PIPESTATUS[0]}"
}

no_gtk_warnings() {
  local warnings
  warnings=$(gtk_warnings "$1")
  [[ -z $warnings ]] && pass "no GTK warnings" || fail "no GTK warnings" "$(head -c 300 <<<"$warnings")"
}

wanted=" $* "
for row in "${environments[@]}"; do
  read -r environment server manager scale <<<"$row"
  [[ $# == 0 || $wanted == *" $environment "* ]] || continue
  CHECK_PREFIX="$environment: "
  echo "RUN $environment"
  start=$SECONDS screen=$((1280 * scale))x$((1024 * scale))
  "${server}_environment" "$manager" "$scale"
  echo "$environment: $((SECONDS - start)) s"
done
CHECK_PREFIX=
summary
