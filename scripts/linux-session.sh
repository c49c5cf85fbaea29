# A private X session for the Linux program: Xvfb with openbox as window manager. Sourced
# (sources scripts/lib.sh).
#
#   linux_session_start [WIDTHxHEIGHT]   sets DISPLAY, LINUX_SESSION_WIDTH, LINUX_SESSION_HEIGHT
#   linux_session_stop                   stops openbox and Xvfb; also run at exit
#
# Needs xvfb, openbox and x11-utils.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

_linux_session_wm_pid=

_linux_session_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

linux_session_start() {
  local size=${1:-1024x768}
  xvfb_start "$size" || { echo "linux-session: Xvfb did not start" >&2; return 1; }
  LINUX_SESSION_WIDTH=${size%x*}
  LINUX_SESSION_HEIGHT=${size#*x}
  openbox --sm-disable >/dev/null 2>&1 &
  _linux_session_wm_pid=$!
  at_exit linux_session_stop
  # The window manager is ready once it names itself on the root window.
  wait_for 10 "openbox to name itself on the root window" _linux_session_wm_ready ||
    { linux_session_stop; return 1; }
}

linux_session_stop() {
  _lib_stop_pid "$_linux_session_wm_pid"
  _linux_session_wm_pid=
  xvfb_stop
}
