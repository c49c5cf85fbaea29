# A private X session for the Linux program: Xvfb with a window manager, openbox unless another
# is named. Sourced (sources scripts/lib.sh).
#
#   linux_session_start [WIDTHxHEIGHT [WM]]   WM: openbox (default), xfwm4, xfwm4-compositor
#                                             (xfwm4 with its compositor), mutter, kwin; sets
#                                             DISPLAY, LINUX_SESSION_WIDTH, LINUX_SESSION_HEIGHT
#   linux_session_stop                        stops the manager (and its bus) and Xvfb; also run
#                                             at exit
#
# The managers other than openbox keep settings in a home folder of their own, made for the
# session, and run on a D-Bus session bus of their own, which the session exports for the
# programs it runs (as a desktop does), unless DBUS_SESSION_BUS_ADDRESS names one already.
# Needs xvfb, x11-utils and the manager (openbox; xfwm4; mutter; kwin-x11), dbus-daemon.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

_linux_session_wm_pid=
_linux_session_bus_pid=

_linux_session_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The manager's command line, by name.
_linux_session_wm_command() {
  case $1 in
    openbox) echo "openbox --sm-disable" ;;
    xfwm4) echo "xfwm4 --compositor=off --sm-client-disable" ;;
    xfwm4-compositor) echo "xfwm4 --compositor=on --sm-client-disable" ;;
    mutter) echo "mutter --x11 --sm-disable" ;;
    kwin) echo "kwin_x11" ;;
    *) return 1 ;;
  esac
}

linux_session_start() {
  local size=${1:-1024x768} wm=${2:-openbox} command home log
  command=$(_linux_session_wm_command "$wm") ||
    { echo "linux-session: no window manager named \"$wm\"" >&2; return 1; }
  xvfb_start "$size" || { echo "linux-session: Xvfb did not start" >&2; return 1; }
  LINUX_SESSION_WIDTH=${size%x*}
  LINUX_SESSION_HEIGHT=${size#*x}
  at_exit linux_session_stop
  local wm_env=()
  if [[ $wm != openbox ]]; then
    temp_dir home linux-session-home || return 1
    mkdir -m 700 "$home/runtime"
    wm_env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
      XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime")
    if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
      dbus-daemon --session --nofork --print-address=3 3>"$home/bus" >/dev/null 2>&1 &
      _linux_session_bus_pid=$!
      wait_for "$(scaled 5)" "the session bus" test -s "$home/bus" ||
        { linux_session_stop; return 1; }
      DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$home/bus")
      export DBUS_SESSION_BUS_ADDRESS
    fi
  fi
  log=$(mktemp "${TMPDIR:-/tmp}/linux-session-wm.XXXXXX")
  at_exit rm -f "$log"
  "${wm_env[@]}" $command >"$log" 2>&1 &
  _linux_session_wm_pid=$!
  # The window manager is ready once it names itself on the root window.
  if ! wait_for "$(scaled 20)" "$wm to name itself on the root window" _linux_session_wm_ready; then
    echo "linux-session: $wm did not start: $(tail -3 "$log")" >&2
    linux_session_stop
    return 1
  fi
}

linux_session_stop() {
  _lib_stop_pid "$_linux_session_wm_pid"
  _linux_session_wm_pid=
  if [[ -n $_linux_session_bus_pid ]]; then
    _lib_stop_pid "$_linux_session_bus_pid"
    _linux_session_bus_pid=
    unset DBUS_SESSION_BUS_ADDRESS
  fi
  xvfb_stop
}
