#!/usr/bin/env bash
# The Linux program's accessibility through AT-SPI: in Xvfb under openbox, on a private D-Bus
# session with its own accessibility bus and registry, tests/linux/accessibility.py reads the
# program's accessible tree and does the button's action.
#
#   tests/linux/accessibility.sh BUILD_DIR      (BUILD_DIR: the native build, e.g. build/native)
#
# Prints one PASS/FAIL line per check and "N passed, N failed"; exits 1 when any failed.
# Needs dbus-daemon (dbus-run-session), at-spi2-core, python3-gi and gir1.2-atspi-2.0.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$repo/build/native}")

# A session bus of our own, which starts the accessibility bus when the program asks for it and
# ends with everything it started. What its daemons say goes to a log, shown on a failure; this
# script's own output goes on through descriptors 3 and 4.
if [[ -z ${FENNRAKE_A11Y_SESSION:-} ]]; then
  bus_log=$(mktemp /tmp/fennrake-a11y-bus.XXXXXX)
  FENNRAKE_A11Y_SESSION=1 dbus-run-session -- "$0" "$build" 3>&1 4>&2 >"$bus_log" 2>&1
  status=$?
  [[ $status == 0 ]] || sed 's/^/  bus | /' "$bus_log" >&2
  rm -f "$bus_log"
  exit $status
fi
exec 1>&3 2>&4 3>&- 4>&-

program=$build/fennrake
if [[ ! -x $program ]]; then
  echo "tests/linux/accessibility.sh: missing $program (build the native preset)" >&2
  exit 2
fi

source "$repo/scripts/linux-session.sh"
temp_dir work fennrake-a11y

linux_session_start 1024x768 || { fail "X session" "Xvfb or openbox did not start"; summary; exit; }
xdotool mousemove 0 0
start_program "$work" "$work/program.log" "$program"
# Framed by the window manager: the client has its place on the screen.
if ! window=$(wait_framed_window "$(layout .title)" 8); then
  fail "main window appears" "none within 8 s ($(cat "$work/program.log"))"
  summary
  exit
fi
client_origin "$window"

# The checker prints its own PASS/FAIL lines and their count.
tally "the AT-SPI checker runs" timeout 120 /usr/bin/python3 "$repo/tests/linux/accessibility.py" \
  "$PROGRAM_PID" "$window" "$client_x" "$client_y"
summary
