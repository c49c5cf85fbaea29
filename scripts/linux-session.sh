# A private X session for the Linux program: Xvfb with openbox as window manager. Sourced.
#
#   linux_session_start [WIDTHxHEIGHT]   sets DISPLAY, LINUX_SESSION_WIDTH, LINUX_SESSION_HEIGHT
#   linux_session_stop                   stops openbox and Xvfb (only the ones started here)
#
# Needs xvfb, openbox and x11-utils.

LINUX_SESSION_XVFB_PID=
LINUX_SESSION_WM_PID=

linux_session_start() {
  local size=${1:-1024x768} display=
  local n
  for n in $(seq 90 140); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
  done
  [[ -n $display ]] || { echo "linux-session: no free display number" >&2; return 1; }
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  LINUX_SESSION_XVFB_PID=$!
  local tries
  for tries in $(seq 100); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$LINUX_SESSION_XVFB_PID" 2>/dev/null || { echo "linux-session: Xvfb failed" >&2; return 1; }
    sleep 0.1
  done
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
