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

work=$(mktemp -d /tmp/fennrake-a11y.XXXXXX)
program_pid=
source "$repo/scripts/linux-session.sh"
cleanup() {
  if [[ -n $program_pid ]]; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  linux_session_stop
  rm -rf "$work"
}
trap cleanup EXIT

finish() {
  local passed failed
  passed=$(grep -c '^PASS ' "$work/results")
  failed=$(grep -c '^FAIL ' "$work/results")
  echo "$passed passed, $failed failed"
  [[ $failed == 0 ]]
  exit
}
: >"$work/results"
fail() { echo "FAIL $1: $2" | tee -a "$work/results"; }

linux_session_start 1024x768 || { fail "X session" "Xvfb or openbox did not start"; finish; }
xdotool mousemove 0 0
(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!
window_id=
for _ in $(seq 80); do
  window_id=$(xdotool search --onlyvisible --name '^Fennrake III$' 2>/dev/null | head -1)
  # Framed by the window manager: the client has its place on the screen.
  [[ -n $window_id ]] && xprop -id "$window_id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
  window_id=
  sleep 0.1
done
if [[ -z $window_id ]]; then
  fail "main window appears" "none within 8 s ($(cat "$work/program.log"))"
  finish
fi
geometry=$(xwininfo -id "$window_id")
client_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
client_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")

timeout 120 /usr/bin/python3 "$repo/tests/linux/accessibility.py" "$program_pid" "$window_id" \
  "$client_x" "$client_y" 2>"$work/checker.log" | tee -a "$work/results"
status=${PIPESTATUS[0]}
[[ $status == [01] ]] ||
  fail "the AT-SPI checker runs" "exit $status: $(tail -5 "$work/checker.log")"
finish
