# A private Wayland session for the Linux program: headless sway without Xwayland. Sourced
# (sources scripts/lib.sh).
#
#   wayland_session_start [WIDTHxHEIGHT]  starts sway and sets WAYLAND_SESSION_RUN
#   "${WAYLAND_SESSION_RUN[@]}" CMD ...   runs CMD in the session: as its user, with the
#                                         session's HOME, XDG_RUNTIME_DIR, WAYLAND_DISPLAY and
#                                         SWAYSOCK and nothing of the caller's environment (no
#                                         DISPLAY); each step execs the next, so CMD keeps $!
#   wayland_session_stop                  ends the session's processes, removes its folder
#                                         (runtime dir, home) and the user it created; also
#                                         run at exit
#
# sway refuses to run as root: as root the session creates an unprivileged user of its own and
# in the end stops every process of it; otherwise it runs as the calling user. A virtual keyboard
# stays in the seat while the session runs, so that clients hold a keyboard before keys are
# sent (wtype's own keyboard would come and go with each call). Needs sway and wtype.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

WAYLAND_SESSION_RUN=()
WAYLAND_SESSION_DIR=
WAYLAND_SESSION_USER=     # set only when the session created the user
WAYLAND_SESSION_PIDS=()   # the compositor and the keyboard

wayland_session_start() {
  local size=${1:-1024x768} user run home tries
  WAYLAND_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/wayland-session.XXXXXX") || return 1
  at_exit wayland_session_stop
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
  local base_env=(env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$run")

  cat >"$WAYLAND_SESSION_DIR/config" <<EOF
xwayland disable
output HEADLESS-1 mode $size position 0 0
EOF
  (cd "$home" && exec "${as_user[@]}" "${base_env[@]}" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 sway -c "$WAYLAND_SESSION_DIR/config") \
    >"$WAYLAND_SESSION_DIR/sway.log" 2>&1 &
  WAYLAND_SESSION_PIDS+=($!)

  # Ready once both sockets are there and sway answers on its IPC socket.
  _wayland_session_up() {
    kill -0 "${WAYLAND_SESSION_PIDS[0]}" 2>/dev/null || return 0  # gone: no use waiting
    display=$(cd "$run" && ls wayland-[0-9]* 2>/dev/null | grep -v '\.lock$' | head -1)
    socket=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -1)
    [[ -n $display && -n $socket ]] &&
      "${as_user[@]}" "${base_env[@]}" swaymsg -s "$socket" -t get_outputs >/dev/null 2>&1
  }
  local display= socket=
  if ! wait_for 10 "sway to answer on its sockets" _wayland_session_up ||
    ! kill -0 "${WAYLAND_SESSION_PIDS[0]}" 2>/dev/null; then
    echo "wayland-session: sway did not start: $(tail -3 "$WAYLAND_SESSION_DIR/sway.log")" >&2
    wayland_session_stop
    return 1
  fi
  WAYLAND_SESSION_RUN=("${as_user[@]}" "${base_env[@]}" WAYLAND_DISPLAY="$display"
    SWAYSOCK="$socket")

  # wtype sleeps in steps of at most 10 minutes; an hour is far more than any run needs.
  "${WAYLAND_SESSION_RUN[@]}" wtype -s 600000 -s 600000 -s 600000 -s 600000 -s 600000 \
    -s 600000 >/dev/null 2>&1 &
  WAYLAND_SESSION_PIDS+=($!)
  _wayland_session_keyboard() {
    "${WAYLAND_SESSION_RUN[@]}" swaymsg -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"'
  }
  wait_for 5 "a keyboard in the seat" _wayland_session_keyboard && return 0
  wayland_session_stop
  return 1
}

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
  [[ -n $WAYLAND_SESSION_DIR ]] && rm -rf "$WAYLAND_SESSION_DIR"
  WAYLAND_SESSION_PIDS=() source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

WAYLAND_SESSION_RUN=() WAYLAND_SESSION_USER=
  WAYLAND_SESSION_DIR=
  return 0
}
