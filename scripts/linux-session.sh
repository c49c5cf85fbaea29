# A private X session for the Linux program: Xvfb with openbox as window manager. Sourced.
#
#   linux_session_start [WIDTHxHEIGHT]   sets DISPLAY, LINUX_SESSION_WIDTH, LINUX_SESSION_HEIGHT
#   linux_session_stop                   stops openbox and Xvfb (only the ones started here)
#
# Needs xvfb, openbox and x11-utils.

LINUX_SESSION_XVFB_PID=
LINUX_SESSION_WM_PID=

linux_session_start() {
  local size=${1:-1024x768} display_file tries
  # Xvfb picks a free display itself and writes its number to the file.
  display_file=$(mktemp "${TMPDIR:-/tmp}/linux-session.XXXXXX") || return 1
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$display_file" \
    >/dev/null 2>&1 &
  LINUX_SESSION_XVFB_PID=$!
  for tries in $(seq 100); do
    [[ -s $display_file ]] && break
    kill -0 "$LINUX_SESSION_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  local display=
  [[ -s $display_file ]] && display=:$(head -n1 "$display_file")
  rm -f "$display_file"
  if [[ -z $display ]]; then
    echo "linux-session: Xvfb did not start" >&2
    linux_session_stop
    return 1
  fi
  export DISPLAY=$display
  LINUX_SESSION_WIDTH=${size%x*}
  LINUX_SESSION_HEIGHT=${size#*x}
  openbox --sm-disable >/dev/null 2>&1 &
  LINUX_SESSION_WM_PID=$!
  # The window manager is ready once it names itself on the root window.
  for tries in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "linux-session: openbox did not start" >&2
  linux_session_stop
  return 1
}

linux_session_stop() {
  local pid
  for pid in $LINUX_SESSION_WM_PID $LINUX_SESSION_XVFB_PID; do
    if kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
  LINUX_SESSION_WM_PID=
  LINUX_SESSION_XVFB_PID=
}
