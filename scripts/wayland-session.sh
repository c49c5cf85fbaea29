# A private Wayland session for the Linux program: headless sway without Xwayland, or another
# compositor. Sourced (sources scripts/lib.sh).
#
#   wayland_session_start [WIDTHxHEIGHT [COMPOSITOR [SCALE]]]
#                          starts the compositor, its output at SCALE (default 1; mutter: 1
#                          only), and sets WAYLAND_SESSION_RUN. COMPOSITOR:
#                          sway (default; headless), mutter (headless, --virtual-monitor), kwin
#                          (kwin_wayland --virtual), weston (its X11 backend in an Xvfb of the
#                          session, DISPLAY: headless weston has no seat, so nothing could be
#                          typed or clicked there)
#   "${WAYLAND_SESSION_RUN[@]}" CMD ...   runs CMD in the session: as its user, with the
#                          session's HOME, XDG_RUNTIME_DIR, WAYLAND_DISPLAY (and SWAYSOCK, or
#                          the session bus of mutter and kwin) and nothing of the caller's
#                          environment but FENNRAKE_TIME_SCALE (no DISPLAY); each step execs
#                          the next, so CMD keeps $!
#   in_session CMD ...     the same, as a function
#   wayland_session_stop   ends the session's processes, removes its folder (runtime dir, home)
#                          and the user it created; also run at exit
#
# WAYLAND_SESSION_DIR is the session's folder, WAYLAND_SESSION_LOG what the compositor says.
# Compositors refuse to run as root: as root the session creates an unprivileged user of its own
# and in the end stops every process of it; otherwise it runs as the calling user. Under sway a
# virtual keyboard stays in the seat while the session runs, so that clients hold a keyboard
# before keys are sent (wtype's own keyboard would come and go with each call). mutter and kwin
# run on a D-Bus session bus of the session. kwin_wayland is run from a copy without the file
# capability Debian gives it, which a container may be unable to grant. Needs sway and wtype;
# mutter; kwin-wayland; weston and xvfb; dbus-daemon.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

WAYLAND_SESSION_RUN=()
WAYLAND_SESSION_DIR=
WAYLAND_SESSION_LOG=
WAYLAND_SESSION_USER=     # set only when the session created the user
WAYLAND_SESSION_PIDS=()   # the compositor first, then what serves it (bus, keyboard)
_wayland_session_xvfb=    # set when the session started an Xvfb (weston's)

wayland_session_start() {
  local size=${1:-1024x768} compositor=${2:-sway} scale=${3:-1} user run home tries
  case $compositor in
    sway | kwin | weston) ;;
    mutter) [[ $scale == 1 ]] ||
      { echo "wayland-session: no output scale for mutter's virtual monitor" >&2; return 1; } ;;
    *) echo "wayland-session: no compositor named \"$compositor\"" >&2; return 1 ;;
  esac
  WAYLAND_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/wayland-session.XXXXXX") || return 1
  at_exit wayland_session_stop
  WAYLAND_SESSION_LOG=$WAYLAND_SESSION_DIR/$compositor.log
  run=$WAYLAND_SESSION_DIR/runtime home=$WAYLAND_SESSION_DIR/home
  chmod 711 "$WAYLAND_SESSION_DIR"
  mkdir -m 700 "$run" "$home"
  local as_user=()
  if [[ $(id -u) -eq 0 ]]; then
    for tries in 1 2 3; do
      user=fennrake-wl-$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')
      if useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$user" 2>/dev/null; then
        WAYLAND_SESSION_USER=$user
        break
      fi
    done
    if [[ -z $WAYLAND_SESSION_USER ]]; then
      echo "wayland-session: could not create a user" >&2
      wayland_session_stop
      return 1
    fi
    chown -R "$user:$user" "$run" "$home"
    as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
  fi
  local base_env=(env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$run"
    FENNRAKE_TIME_SCALE="$FENNRAKE_TIME_SCALE")
  local in_session=("${as_user[@]}" "${base_env[@]}")

  # mutter and kwin answer on the session bus, and are driven through it.
  if [[ $compositor == mutter || $compositor == kwin ]]; then
    "${in_session[@]}" dbus-daemon --session --nofork --print-address=3 \
      3>"$WAYLAND_SESSION_DIR/bus" >/dev/null 2>&1 &
    local bus_pid=$!
    if ! wait_for "$(scaled 5)" "the session bus" test -s "$WAYLAND_SESSION_DIR/bus"; then
      _lib_stop_pid "$bus_pid"
      wayland_session_stop
      return 1
    fi
    in_session+=(DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$WAYLAND_SESSION_DIR/bus")")
  fi

  local width=${size%x*} height=${size#*x} socket=wayland-session display=wayland-session
  case $compositor in
    sway)
      cat >"$WAYLAND_SESSION_DIR/config" <<EOF
xwayland disable
output HEADLESS-1 mode $size position 0 0 scale $scale
EOF
      (cd "$home" && exec "${in_session[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman \
        WLR_HEADLESS_OUTPUTS=1 sway -c "$WAYLAND_SESSION_DIR/config") >"$WAYLAND_SESSION_LOG" 2>&1 &
      ;;
    mutter)
      # Fullscreen has no key of its own in mutter; the session gives it Super+F.
      "${in_session[@]}" gsettings set org.gnome.desktop.wm.keybindings toggle-fullscreen \
        "['<Super>f']" >/dev/null 2>&1
      (cd "$home" && exec "${in_session[@]}" mutter --headless --wayland --no-x11 \
        --virtual-monitor "$size" --wayland-display "$socket") >"$WAYLAND_SESSION_LOG" 2>&1 &
      ;;
    kwin)
      cp /usr/bin/kwin_wayland "$WAYLAND_SESSION_DIR/kwin_wayland"
      chmod 755 "$WAYLAND_SESSION_DIR/kwin_wayland"
      (cd "$home" && exec "${in_session[@]}" "$WAYLAND_SESSION_DIR/kwin_wayland" --virtual \
        --width "$width" --height "$height" --scale "$scale" --socket "$socket" --no-lockscreen \
        --no-global-shortcuts --no-kactivities) >"$WAYLAND_SESSION_LOG" 2>&1 &
      ;;
    weston)
      xvfb_start "$size" || { wayland_session_stop; return 1; }
      _wayland_session_xvfb=1
      (cd "$home" && exec "${in_session[@]}" DISPLAY="$DISPLAY" weston --backend=x11-backend.so \
        --width="$width" --height="$height" --scale="$scale" --use-pixman --socket="$socket" \
        --idle-time=0) \
        >"$WAYLAND_SESSION_LOG" 2>&1 &
      ;;
  esac
  WAYLAND_SESSION_PIDS=($! ${bus_pid:-})

  # Ready once the compositor's socket is there and it answers on its own channel.
  _wayland_session_up() {
    kill -0 "${WAYLAND_SESSION_PIDS[0]}" 2>/dev/null || return 0  # gone: no use waiting
    if [[ $compositor == sway ]]; then
      display=$(cd "$run" && ls wayland-[0-9]* 2>/dev/null | grep -v '\.lock$' | head -1)
      swaysock=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -1)
      [[ -n $display && -n $swaysock ]] &&
        "${in_session[@]}" swaymsg -s "$swaysock" -t get_outputs >/dev/null 2>&1
      return
    fi
    [[ -S $run/$socket ]] || return 1
    case $compositor in
      mutter) _wayland_session_bus_has org.gnome.Mutter.RemoteDesktop ;;
      kwin) _wayland_session_bus_has org.kde.KWin ;;
      weston) grep -q "launching '.*weston-desktop-shell'" "$WAYLAND_SESSION_LOG" ;;
    esac
  }
  _wayland_session_bus_has() {
    "${in_session[@]}" gdbus call --session --dest org.freedesktop.DBus \
      --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "$1" \
      2>/dev/null | grep -q true
  }
  local swaysock=
  if ! wait_for "$(scaled 20)" "$compositor to answer" _wayland_session_up ||
    ! kill -0 "${WAYLAND_SESSION_PIDS[0]}" 2>/dev/null; then
    echo "wayland-session: $compositor did not start: $(tail -3 "$WAYLAND_SESSION_LOG")" >&2
    wayland_session_stop
    return 1
  fi
  WAYLAND_SESSION_RUN=("${in_session[@]}" WAYLAND_DISPLAY="$display" ${swaysock:+SWAYSOCK="$swaysock"})
  [[ $compositor == sway ]] || return 0

  # wtype sleeps in steps of at most 10 minutes; an hour is far more than any run needs.
  "${WAYLAND_SESSION_RUN[@]}" wtype -s 600000 -s 600000 -s 600000 -s 600000 -s 600000 \
    -s 600000 >/dev/null 2>&1 &
  WAYLAND_SESSION_PIDS+=($!)
  _wayland_session_keyboard() {
    "${WAYLAND_SESSION_RUN[@]}" swaymsg -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"'
  }
  wait_for "$(scaled 5)" "a keyboard in the seat" _wayland_session_keyboard && return 0
  wayland_session_stop
  return 1
}

in_session() { "${WAYLAND_SESSION_RUN[@]}" "$@"; }

wayland_session_stop() {
  local pid pids tries
  for pid in "${WAYLAND_SESSION_PIDS[@]}"; do _lib_stop_pid "$pid"; done
  # The session's own user runs nothing else: whatever it still runs, the session started.
  if [[ -n $WAYLAND_SESSION_USER ]]; then
    for tries in $(seq 30); do
      pids=$(pgrep -u "$WAYLAND_SESSION_USER")
      [[ -z $pids ]] && break
      for pid in $pids; do
        if ((tries < 20)); then kill "$pid"; else kill -KILL "$pid"; fi 2>/dev/null
      done
      sleep 0.1
    done
  fi
  if [[ -n $WAYLAND_SESSION_USER ]]; then
    userdel "$WAYLAND_SESSION_USER" 2>/dev/null ||
      echo "wayland-session: could not remove the user $WAYLAND_SESSION_USER" >&2
  fi
  [[ -n $_wayland_session_xvfb ]] && xvfb_stop
  _wayland_session_xvfb=
  [[ -n $WAYLAND_SESSION_DIR ]] && rm -rf "$WAYLAND_SESSION_DIR"
  WAYLAND_SESSION_PIDS=() WAYLAND_SESSION_RUN=() WAYLAND_SESSION_USER=
  WAYLAND_SESSION_DIR= WAYLAND_SESSION_LOG=
  return 0
}
