# Sourced by test scripts: an Xvfb display, a fresh Wine prefix and a Wine virtual desktop.
#
#   source scripts/wine-session.sh    (sources scripts/lib.sh)
#   wine_session_start [PREFIX_DIR]   # reuse or create PREFIX_DIR instead of a temp prefix
#   wine_run prog.exe args...         # runs inside the virtual desktop; returns its exit code
#   wine_path UNIX_PATH               # prints the path as the Windows programs see it
#   wine_session_stop                 # also run at exit, through the cleanup list of lib.sh
#
# Exports DISPLAY, WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES and WINE_SESSION_DIR (logs live there;
# removed on stop unless WINE_SESSION_KEEP is set). The prefix's default desktop is the virtual
# one, so a plain wine64 run lands in it with its stdout and exit code intact. A 32-bit program
# runs through wine64 too: Wine hands it to its 32-bit side, which tests/i686/setup.sh sets up.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

WINE64=${WINE64:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
WINE_DESKTOP_NAME=${WINE_DESKTOP_NAME:-fennrake}
WINE_DESKTOP_SIZE=${WINE_DESKTOP_SIZE:-1024x768}

_wine_session_desktop_pid=
_wine_session_own_dir=
_wine_session_active=
_wine_session_desktop_error=

# Reports what failed with the end of its log ($2, optional), then tears down.
_wine_session_fail() {
  echo "wine-session: $1" >&2
  [[ -n ${2:-} && -f $2 ]] && tail -n 20 "$2" | sed 's/^/  | /' >&2
  wine_session_stop
  return 1
}

_wine_session_desktop_up() {
  xwininfo -root -tree | grep -q "\"$WINE_DESKTOP_NAME - Wine desktop\""
}

wine_session_start() {
  local prefix=${1:-}
  local tool
  for tool in xwininfo "$WINE64" "$WINESERVER"; do
    command -v "$tool" >/dev/null || { echo "wine-session: $tool not found" >&2; return 1; }
  done
  [[ -z $_wine_session_active ]] || { echo "wine-session: already started" >&2; return 1; }
  _wine_session_active=1
  at_exit wine_session_stop

  WINE_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/wine-session.XXXXXX")
  _wine_session_own_dir=$WINE_SESSION_DIR
  export WINE_SESSION_DIR

  xvfb_start "$WINE_DESKTOP_SIZE" || { _wine_session_fail "Xvfb did not start"; return 1; }

  if [[ -n $prefix ]]; then
    mkdir -p "$prefix" || { _wine_session_fail "cannot create prefix $prefix"; return 1; }
    WINEPREFIX=$(cd "$prefix" && pwd)
  else
    WINEPREFIX=$WINE_SESSION_DIR/prefix
  fi
  export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

  "$WINE64" wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1 ||
    { _wine_session_fail "wineboot -i failed" "$WINE_SESSION_DIR/wineboot.log"; return 1; }
  # Wine would otherwise update the prefix again on a later start when it thinks it stale.
  echo disable >"$WINEPREFIX/.update-timestamp"
  # wineboot can return before the prefix is complete, and the first programs then fail to
  # start: on a failure, wait until the server has nothing left to run and try once more.
  _wine_session_desktop_start || {
    _wine_session_desktop_kill
    timeout 120 "$WINESERVER" -w >/dev/null 2>&1
    _wine_session_desktop_start
  } || { _wine_session_fail "$_wine_session_desktop_error" "$WINE_SESSION_DIR/desktop.log"
         return 1; }
}

# The virtual desktop: every process started without a desktop of its own joins this one; it
# has a task bar. A program that crashes leaves its backtrace on standard error instead of a
# dialog that would wait for a click; a 32-bit one (whose debugger takes minutes under
# emulation) just Wine's line saying where it crashed.
_wine_session_desktop_start() {
  local explorer_key='HKCU\Software\Wine\Explorer'
  local wow64_debugger_key='HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'
  { "$WINE64" reg add "$explorer_key" /v Desktop /d "$WINE_DESKTOP_NAME" /f &&
    "$WINE64" reg add "$explorer_key\\Desktops" /v "$WINE_DESKTOP_NAME" \
      /d "$WINE_DESKTOP_SIZE" /f &&
    "$WINE64" reg add "$explorer_key\\Desktops\\$WINE_DESKTOP_NAME" /v EnableShell \
      /t REG_DWORD /d 1 /f &&
    "$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
    "$WINE64" reg add "$wow64_debugger_key" /v Debugger /d '' /f
  } >>"$WINE_SESSION_DIR/desktop.log" 2>&1 ||
    { _wine_session_desktop_error="cannot set the desktop in the registry"; return 1; }
  "$WINE64" explorer "/desktop=$WINE_DESKTOP_NAME,$WINE_DESKTOP_SIZE" \
    >>"$WINE_SESSION_DIR/desktop.log" 2>&1 &
  _wine_session_desktop_pid=$!
  wait_for 20 "the virtual desktop on $DISPLAY" _wine_session_desktop_up ||
    { _wine_session_desktop_error="the virtual desktop did not appear on $DISPLAY"; return 1; }
}

_wine_session_desktop_kill() {
  _lib_stop_pid "$_wine_session_desktop_pid"
  _wine_session_desktop_pid=
}

wine_run() {
  [[ -n $_wine_session_active ]] || { echo "wine-session: not started" >&2; return 1; }
  "$WINE64" "$@"
}

# Prints the Windows form (Z:\...) of a Unix path: Z:\ is the Unix root in every prefix.
wine_path() {
  local path
  path=$(realpath "$1") && printf 'Z:%s' "${path//\//\\}"
}

# Ends the Wine server, the desktop and the display of this session; does nothing once done.
wine_session_stop() {
  [[ -n $_wine_session_active ]] || return 0
  _wine_session_active=
  if [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]]; then
    "$WINESERVER" -k >/dev/null 2>&1
    # -k returns before the server is gone; -w waits for that.
    timeout 10 "$WINESERVER" -w >/dev/null 2>&1
  fi
  _wine_session_desktop_kill
  xvfb_stop
  if [[ -n $_wine_session_own_dir && -z ${WINE_SESSION_KEEP:-} ]]; then
    rm -rf "$_wine_session_own_dir"
  fi
  _wine_session_own_dir=
  return 0
}
