#!/usr/bin/env bash
# Where start-up time above the minimal window goes, two ways, under wine64 in Xvfb:
#  1. bench-handmade.exe, the window written by hand, against builds of it that each leave one
#     piece out (decoding, scaling, icons, font, theme, glyph, the drawing of the first paint):
#     what a piece saves is what it costs any program;
#  2. fennrake.exe, the hand-written and the minimal window built with their start-up calls
#     timed from inside (bench/stamped/): CPU milliseconds by piece, side by side.
# All start interleaved (bench.exe --startup-only); bench/breakdown.py prints the tables and
# writes build/bench/breakdown.json. Builds nothing; not part of scripts/test.sh's pass or fail.
#   bench/breakdown.sh [WIN64_BUILD_DIR]          # default build/win64
# Overrides: BENCH_RUNS (start-ups each, default 25), BENCH_OUT (default build/bench/breakdown.json).
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win64=${1:-build/win64}
[[ $win64 = /* ]] || win64=$repo/$win64
out=${BENCH_OUT:-$repo/build/bench/breakdown.json}
pieces=(decode scale icons font theme glyph paint)
programs=("fennrake=$win64/fennrake.exe" "handmade=$win64/bench/bench-handmade.exe"
          "fennrake-stamped=$win64/bench/bench-fennrake-stamped.exe"
          "handmade-stamped=$win64/bench/bench-handmade-stamped.exe"
          "minimal-stamped=$win64/bench/bench-baseline-stamped.exe")
for piece in "${pieces[@]}"; do
  programs+=("without-$piece=$win64/bench/bench-handmade-without-$piece.exe")
done
programs+=("minimal=$win64/bench/bench-baseline.exe")
arguments=()
for program in "${programs[@]}"; do
  [[ -f ${program#*=} ]] || { echo "bench: missing ${program#*=}" >&2; exit 2; }
done
mkdir -p "$(dirname "$out")" || exit 2

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
source "$repo/scripts/wine-session.sh"
temp_dir work bench
wine_session_start || exit 2
for program in "${programs[@]}"; do
  arguments+=(--program "${program%%=*}=$(wine_path "${program#*=}")")
done
wine_run "$(wine_path "$win64/bench/bench.exe")" --dir "$(wine_path "$work")" --startup-only \
  --runs "${BENCH_RUNS:-25}" "${arguments[@]}" >"$work/measured.json" &
wait $!
status=$?
wine_session_stop
[[ $status -eq 0 ]] || { echo "bench: bench.exe failed ($status)" >&2; exit 1; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 "$repo/bench/breakdown.py" "$work/measured.json" "$work" "$out" "$load_before" \
  "$load_after" "$(nproc)"
