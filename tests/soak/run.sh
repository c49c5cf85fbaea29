#!/usr/bin/env bash
# Soak: 100 start -> show -> close cycles of fennrake.exe under wine64 in Xvfb, driven by
# soak.exe; builds nothing.
#   tests/soak/run.sh [BUILD_DIR] [CYCLES]   # BUILD_DIR default build/win64, CYCLES default 100
# BUILD_DIR holds tests/soak/soak.exe and, unless FENNRAKE_EXE names another, fennrake.exe.
# Prints progress every 25 cycles and ends with "N passed, N failed"; exits with soak.exe's code.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=${1:-build/win64}
cycles=${2:-100}
[[ $build_dir = /* ]] || build_dir=$repo/$build_dir
exe=${FENNRAKE_EXE:-$build_dir/fennrake.exe}
driver=$build_dir/tests/soak/soak.exe
for file in "$exe" "$driver"; do
  [[ -f $file ]] || { echo "soak: missing $file" >&2; exit 2; }
done

source "$repo/scripts/wine-session.sh"
temp_dir work soak
wine_session_start || exit 2

wine_run "$(wine_path "$driver")" --exe "$(wine_path "$exe")" --dir "$(wine_path "$work")" \
  --cycles "$cycles" &
wait $!
