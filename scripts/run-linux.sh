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
source scripts/linux-session.sh
linux_session_start 1024x768
temp_dir work
start_program "$work" "$work/program.log" "$PWD/build/native/fennrake"
wait_window "Fennrake III" >/dev/null || { cat "$work/program.log" >&2; exit 1; }
capture_settled root "$shot"
echo "$shot"
