# Sourced by the scripts that start things or count checks: one cleanup list, waits for a
# condition, an X display, programs in the background, and PASS/FAIL counting.
#
#   source "$repo/scripts/lib.sh"
#   at_exit COMMAND [ARGS...]    runs it at exit, or on INT/TERM (then exits 130/143); last
#                                added first. The only EXIT/INT/TERM traps are the ones set here.
#   temp_dir VAR [NAME]          a new directory in $TMPDIR, in VAR, removed at exit
#   wait_for SECONDS WHAT CMD... polls CMD until it succeeds, for SECONDS of the clock; on
#                                time-out says "timed out after SECONDS s waiting for WHAT" on
#                                stderr and returns 1
#   scaled SECONDS               SECONDS times FENNRAKE_TIME_SCALE, rounded up: the limit of a
#                                wait whose length depends on the machine's speed
#   xvfb_start [WIDTHxHEIGHT]    Xvfb on a free display: exports DISPLAY; stopped at exit
#   xvfb_stop                    stops it sooner
#   start_program DIR LOG CMD... CMD in the background in DIR, output to LOG; sets PROGRAM_PID;
#                                ended at exit if it still runs
#   stop_program [PID]           ends it (default PROGRAM_PID) and waits for it
#   window_id TITLE              the first visible X window titled exactly TITLE
#   wait_window TITLE [SECONDS]  waits for such a window (default 10 s, scaled), prints its id
#   framed_window_titled TITLE   such a window once the window manager has framed it
#                                (_NET_FRAME_EXTENTS set)
#   wait_framed_window TITLE [SECONDS]
#                                waits for a framed one (default 10 s, scaled), prints its id
#   client_origin ID             sets client_x, client_y: where the X window ID's client lies
#                                on the screen
#   capture_settled WINDOW OUT   a PNG of the X window (an id, or root) in OUT once two captures
#                                in a row agree (painting is done); returns 1, and says so, when
#                                they still differ after 5 s, scaled (OUT then holds the last
#                                one)
#   differing_pixels A B         how many pixels of two pictures differ
#   layout FILTER                the jq FILTER's answer, raw, on the window's layout as the tests
#                                hold it (tests/window_layout.json): layout .client.width
#   pass NAME | fail NAME [WHY] | skip NAME WHY
#                                "PASS NAME", "FAIL NAME: WHY", "SKIP NAME: WHY", counted
#   tally NAME COMMAND...        runs a command that prints PASS/FAIL lines and its own
#                                "N passed, M failed"; shows its lines and adds its counts (a
#                                command that fails with no FAIL line counts as one: NAME's)
#   summary                      prints "N passed, M failed"; returns 1 when any failed
#
# CHECK_PREFIX, when set, starts every PASS/FAIL/SKIP name.

[[ -n ${_lib_loaded:-} ]] && return 0
_lib_loaded=1
_lib_cleanup=()
CHECKS_PASSED=0
CHECKS_FAILED=0
CHECK_PREFIX=${CHECK_PREFIX:-}

# How much longer than on an idle machine of eight cores a wait may take here: 8 / nproc, at
# least 1. Exported, so that the drivers the scripts start (under Wine too) scale their own limits
# alike. A limit is a ceiling on a wait for an event, so a large one costs nothing when all is well.
FENNRAKE_TIME_SCALE=${FENNRAKE_TIME_SCALE:-$(( (8 + $(nproc) - 1) / $(nproc) ))}
export FENNRAKE_TIME_SCALE

_lib_run_cleanup() {
  local i
  for ((i = ${#_lib_cleanup[@]} - 1; i >= 0; i--)); do
    eval "${_lib_cleanup[i]}" || true  # a caller's `set -e` must not cut the cleanup short
  done
  _lib_cleanup=()
}
trap '_lib_run_cleanup' EXIT
trap '_lib_run_cleanup; trap - EXIT; exit 130' INT
trap '_lib_run_cleanup; trap - EXIT; exit 143' TERM

at_exit() {
  _lib_cleanup+=("$(printf '%q ' "$@")")
}

temp_dir() {
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/${2:-fennrake}.XXXXXX") || return 1
  at_exit rm -rf "$dir"
  printf -v "$1" '%s' "$dir"
}

scaled() {
  echo $(( $1 * FENNRAKE_TIME_SCALE ))
}

wait_for() {
  local seconds=$1 what=$2 end
  shift 2
  end=$((${EPOCHREALTIME/./} + seconds * 1000000))
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    ((${EPOCHREALTIME/./} < end)) || break
    sleep 0.1
  done
  echo "timed out after $seconds s waiting for $what" >&2
  return 1
}

# Stops a background process of this shell, if it is still one (not yet reaped: so the number
# can't have gone to another process meanwhile), and reaps it.
_lib_stop_pid() {
  [[ -n ${1:-} ]] && jobs -p | grep -qx "$1" || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

_lib_xvfb_pid=
xvfb_start() {
  local size=${1:-1024x768} display_file
  command -v Xvfb >/dev/null || { echo "xvfb_start: Xvfb not found" >&2; return 1; }
  [[ -z $_lib_xvfb_pid ]] || { echo "xvfb_start: already started" >&2; return 1; }
  display_file=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX") || return 1
  # Xvfb picks a free display itself and writes its number to the file.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$display_file" \
    >/dev/null 2>&1 &
  _lib_xvfb_pid=$!
  at_exit xvfb_stop
  # Slow to come on a loaded machine, where it runs xkbcomp for its keymap first.
  if ! wait_for "$(scaled 30)" "Xvfb to name its display" test -s "$display_file"; then
    rm -f "$display_file"
    xvfb_stop
    return 1
  fi
  DISPLAY=:$(head -n1 "$display_file")
  export DISPLAY
  rm -f "$display_file"
}

xvfb_stop() {
  _lib_stop_pid "$_lib_xvfb_pid"
  _lib_xvfb_pid=
}

start_program() {
  local dir=$1 log=$2
  shift 2
  (cd "$dir" && exec "$@") >"$log" 2>&1 &
  PROGRAM_PID=$!
  at_exit _lib_stop_pid "$PROGRAM_PID"
}

stop_program() {
  local pid=${1:-${PROGRAM_PID:-}}
  _lib_stop_pid "$pid"
  [[ $pid == "${PROGRAM_PID:-}" ]] && PROGRAM_PID=
  return 0
}

window_id() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [[ -n $id ]] && echo "$id"
}

wait_window() {
  wait_for "${2:-$(scaled 10)}" "a window titled \"$1\"" window_id "$1" && window_id "$1"
}

framed_window_titled() {
  local id
  id=$(window_id "$1") && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && echo "$id"
}

wait_framed_window() {
  wait_for "${2:-$(scaled 10)}" "a framed window titled \"$1\"" framed_window_titled "$1" &&
    framed_window_titled "$1"
}

client_origin() {
  local geometry
  geometry=$(xwininfo -id "$1" 2>/dev/null)
  client_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
  client_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
}

differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 | sed 's/ .*//'  # compare prints it on stderr
}

capture_settled() {
  local id=$1 out=$2 i
  import -window "$id" "png:$out.a" 2>/dev/null
  for i in $(seq $(scaled 33)); do
    sleep 0.15
    import -window "$id" "png:$out.b" 2>/dev/null
    if [[ $(differing_pixels "$out.a" "$out.b") == 0 ]]; then
      mv "$out.b" "$out"
      rm -f "$out.a"
      return 0
    fi
    mv "$out.b" "$out.a"
  done
  mv "$out.a" "$out"
  echo "capture_settled: window $id still changed after $(scaled 5) s" >&2
  return 1
}

_lib_layout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/window_layout.json
layout() {
  jq -er "$1" "$_lib_layout" || { echo "layout: no answer to $1 in $_lib_layout" >&2; return 1; }
}

pass() {
  echo "PASS $CHECK_PREFIX$1"
  CHECKS_PASSED=$((CHECKS_PASSED + 1))
}
fail() {
  echo "FAIL $CHECK_PREFIX$1${2:+: $2}"
  CHECKS_FAILED=$((CHECKS_FAILED + 1))
}
skip() { echo "SKIP $CHECK_PREFIX$1: $2"; }

# lintian_check NAME DEB: Debian's checks of the package DEB find no error and no warning
# (informational tags may stay).
lintian_check() {
  local report
  if ! command -v lintian >/dev/null; then
    skip "$1" "lintian is not installed (scripts/install-deps.sh --test-command)"
    return
  fi
  report=$(timeout 600 lintian --fail-on error,warning "$2" 2>&1)
  [[ $? == 0 ]] && pass "$1" ||
    fail "$1" "$(grep -E '^[EW]: ' <<<"$report" || tail -n 3 <<<"$report")"
}

tally() {
  local name=$1 output status passed failed
  shift
  output=$( { "$@" 2>&1; echo "exit status $?"; } | tr -d '\r')
  status=${output##*exit status }
  output=${output%exit status *}
  grep -v '^[0-9]* passed, [0-9]* failed$' <<<"${output%$'\n'}"
  passed=$(grep -c '^PASS ' <<<"$output")
  failed=$(grep -c '^FAIL ' <<<"$output")
  if [[ $status -ne 0 && $failed -eq 0 ]]; then
    echo "FAIL $CHECK_PREFIX$name: exited with status $status"
    failed=1
  fi
  CHECKS_PASSED=$((CHECKS_PASSED + passed))
  CHECKS_FAILED=$((CHECKS_FAILED + failed))
}

summary() {
  echo "$CHECKS_PASSED passed, $CHECKS_FAILED failed"
  [[ $CHECKS_FAILED -eq 0 ]]
}
