#!/usr/bin/env bash
# The Linux program's accessibility through AT-SPI: in Xvfb under openbox, on a private D-Bus
# session with its own accessibility bus and registry, tests/linux/accessibility.py starts the
# program, reads its accessible tree and does the button's action. Then the same driver against
# the probe that stops answering (wholly, and to AT-SPI only): each case must end within the
# deadline of its calls, failing with the call it waited on, and the run must end.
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
probe=$build/tests/probe/probe
for file in "$program" "$probe"; do
  if [[ ! -x $file ]]; then
    echo "tests/linux/accessibility.sh: missing $file (build the native preset)" >&2
    exit 2
  fi
done

source "$repo/scripts/linux-session.sh"
temp_dir work fennrake-a11y

linux_session_start 1024x768 || { fail "X session" "Xvfb or openbox did not start"; summary; exit; }
xdotool mousemove 0 0

# The driver prints its own PASS/FAIL lines; each call it makes has its deadline, so the limit
# here is only for a driver that went wrong.
tally "the AT-SPI checker runs" timeout "$(scaled 240)" /usr/bin/python3 \
  "$repo/tests/linux/accessibility.py" "$program"

# ---- The deadlines, against a program that stops answering

# deadline_case MODE: the driver runs three of its cases against the probe in MODE, which stops
# answering in its first paint, with a call deadline of 2 s; the lines it prints, each after the
# time it came, are in $work/MODE.out. Every case must fail, within the deadline and the time to
# start the probe anew, naming a call the program did not answer; the run must end.
deadline=2 cases=tree,items,click
deadline_case() {
  local mode=$1 out=$work/$1.out start status problems
  start=${EPOCHREALTIME/./}
  FENNRAKE_ATSPI_DEADLINE=$deadline timeout "$(scaled 60)" /usr/bin/python3 \
    "$repo/tests/linux/accessibility.py" --cases "$cases" --title "Fennrake probe" \
    "$probe" "$mode" 2>&1 | while IFS= read -r line; do
      echo "$(((${EPOCHREALTIME/./} - start) / 1000)) $line"
    done >"$out"
  status=${PIPESTATUS[0]}
  # Each case: from its RUN line to its FAIL line, in milliseconds.
  problems=$(awk -v cases="$cases" -v limit=$(((deadline + $(scaled 3)) * 1000)) '
    $2 == "RUN" { name = $3; began = $1; runs = runs (runs ? "," : "") name; next }
    $2 == "FAIL" && name != "" {
      took = $1 - began
      if ($0 !~ /did not answer/) print name ": " substr($0, index($0, $2))
      else if (took > limit) print name ": ended after " took " ms, over " limit
      name = ""; ended++
    }
    END {
      if (runs != cases) print "cases run: " runs ", not " cases
      else if (ended != split(cases, all, ",")) print ended + 0 " of the cases ended"
    }' "$out")
  local name="probe $mode: each case fails within $deadline s of a call unanswered, the run ends"
  if [[ $status == 1 && -z $problems ]]; then
    pass "$name ($(($(tail -1 "$out" | cut -d' ' -f1) / 1000)) s)"
  else
    fail "$name" "exit $status; ${problems//$'\n'/; }; the driver said: $(cut -d' ' -f2- "$out" |
      paste -sd '|' -)"
  fi
}
deadline_case stops-answering
deadline_case stops-answering-accessibility
summary
