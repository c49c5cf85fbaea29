#!/usr/bin/env bash
# Installs what is missing, builds the native Linux program and starts it: on the user's display
# (Wayland or X11) when there is one, otherwise in Xvfb under openbox, saving a screenshot and
# printing its path.
#
#   scripts/run-linux.sh [PNG_PATH]     (PNG_PATH defaults to build/fennrake-linux-screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh native

# A Wayland socket is named relative to XDG_RUNTIME_DIR unless the name is a path.
wayland_socket=${WAYLAND_DISPLAY:-}
[ -n "$wayland_socket" ] && [ "${wayland_socket#/}" = "$wayland_socket" ] &&
  wayland_socket=${XDG_RUNTIME_DIR:-}/$wayland_socket
if { [ -n "$wayland_socket" ] && [ -S "$wayland_socket" ]; } ||
  { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  exec build/native/fennrake
fi
echo "No display: starting it in Xvfb."
shot=$(realpath -m "${1:-build/fennrake-linux-screenshot.png}")
program=$PWD/build/native/fennrake
source scripts/linux-session.sh
linux_session_start 1024x768
work=$(mktemp -d)
pid=
finish() {
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  linux_session_stop
  rm -rf "$work"
}
trap finish EXIT
(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
pid=$!
if ! timeout 10 xdotool search --sync --onlyvisible --name '^Fennrake III$' >/dev/null; then
  echo "run-linux.sh: no window appeared" >&2
  cat "$work/program.log" >&2
  exit 1
fi
sleep "${SETTLE_SECONDS:-1}"
import -window root "$shot"
echo "$shot"
