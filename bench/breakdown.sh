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
programs=("fennrake=$win64/fennrake.exe" "handmade=$win64/bench/bench-handmade.exe"
          "fennrake-stamped=$win64/bench/bench-fennrake-stamped.exe"
          "handmade-stamped=$win64/bench/bench-handmade-stamped.exe"
          "minimal-stamped=$win64/bench/bench-baseline-stamped.exe")
# The pieces: those the build made a bench-handmade-without-<piece>.exe for.
for exe in "$win64"/bench/bench-handmade-without-*.exe; do
  piece=${exe##*/bench-handmade-without-}
  programs+=("without-${piece%.exe}=$exe")
done
programs+=("minimal=$win64/bench/bench-baseline.exe")
arguments=()
for program in "${programs[@]}"; do
  [[ -f ${program#*=} ]] || { echo "bench: missing ${program#*=}" >&2; exit 2; }
done
mkdir -p "$(dirname "$out")" || exit 2

source "$repo/scripts/wine-session.sh"
source "$repo/bench/lib.sh"
temp_dir work bench
for program in "${programs[@]}"; do
  arguments+=(--program "${program%%=*}=$(wine_path "${program#*=}")")
done
run_bench_exe "$win64" "$work/measured.json" --startup-only --runs "${BENCH_RUNS:-25}" \
  "${arguments[@]}" || exit

python3 "$repo/bench/breakdown.py" "$work/measured.json" "$work" "$out" "$load_before" \
  "$load_after" "$(nproc)"
