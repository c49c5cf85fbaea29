#!/usr/bin/env bash
# Starts fennrake.exe in a headless Wine virtual desktop and saves a screenshot of the screen
# once its window shows and has painted.
#
#   scripts/screenshot-under-wine.sh [EXE] [PNG_PATH]
#
# EXE defaults to build/win64/fennrake.exe, PNG_PATH to fennrake-screenshot.png; the program runs
# in a fresh directory. Prints PNG_PATH.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=$(realpath "${1:-$repo/build/win64/fennrake.exe}") || exit 2
shot=${2:-fennrake-screenshot.png}
[[ -f $exe ]] || { echo "screenshot-under-wine.sh: missing $exe" >&2; exit 2; }
command -v import >/dev/null || { echo "screenshot-under-wine.sh: import not found" >&2; exit 2; }
shot=$(realpath -m "$shot")

source "$repo/scripts/wine-session.sh"
wine_session_start || exit 2

work_dir=$WINE_SESSION_DIR/work
mkdir -p "$work_dir"
start_program "$work_dir" "$WINE_SESSION_DIR/program.log" "$WINE64" "$exe"
# The first program in a fresh prefix takes a while.
if ! wait_window "Fennrake III" 30 >/dev/null; then
  cat "$WINE_SESSION_DIR/program.log" >&2
  exit 1
fi
capture_settled root "$shot" || exit 1
echo "$shot"
