#!/usr/bin/env bash
# Benchmarks fennrake.exe against bench-baseline.exe under wine64 in Xvfb (bench.exe measures;
# see bench/bench.cpp), adds the i686 executable's size, prints a table and writes
# build/bench/results.json. Builds nothing; not part of scripts/test.sh's pass or fail.
#   bench/run.sh [WIN64_BUILD_DIR] [WIN32_BUILD_DIR]   # defaults build/win64 build/win32
# Overrides: BENCH_RUNS (start-up runs each, default 15), BENCH_IDLE_SECONDS (10),
# BENCH_REPAINTS (200).
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win64=${1:-build/win64}
win32=${2:-build/win32}
[[ $win64 = /* ]] || win64=$repo/$win64
[[ $win32 = /* ]] || win32=$repo/$win32
out_dir=$repo/build/bench
for file in "$win64/fennrake.exe" "$win64/bench/bench.exe" "$win64/bench/bench-baseline.exe" \
  "$win32/fennrake.exe"; do
  [[ -f $file ]] || { echo "bench: missing $file" >&2; exit 2; }
done
mkdir -p "$out_dir" || exit 2

# The product's size, stripped, and the art it embeds.
stripped=$out_dir/fennrake-i686-stripped.exe
i686-w64-mingw32-strip -o "$stripped" "$win32/fennrake.exe" || exit 2
exe_bytes=$(stat -c %s "$stripped")
art_bytes=$(cat "$repo"/ui/art/* "$repo/resources/fennrake.ico" | wc -c)

source "$repo/scripts/wine-session.sh"
temp_dir work bench
wine_session_start || exit 2
wine_run "$(wine_path "$win64/bench/bench.exe")" --exe "$(wine_path "$win64/fennrake.exe")" \
  --baseline "$(wine_path "$win64/bench/bench-baseline.exe")" --dir "$(wine_path "$work")" \
  --runs "${BENCH_RUNS:-15}" --idle-seconds "${BENCH_IDLE_SECONDS:-10}" \
  --repaints "${BENCH_REPAINTS:-200}" >"$out_dir/measured.json" &
wait $!
status=$?
wine_session_stop
[[ $status -eq 0 ]] || { echo "bench: bench.exe failed ($status)" >&2; exit 1; }

python3 - "$out_dir/measured.json" "$exe_bytes" "$art_bytes" "$out_dir/results.json" <<'PY'
import json, sys
measured = json.load(open(sys.argv[1], encoding="utf-8", errors="replace"))
exe_bytes, art_bytes, out = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
f, b = measured["fennrake"], measured["baseline"]
MB = 1024 * 1024
rows = [
    ("start-up (ms, median)", f["startup_ms_median"], b["startup_ms_median"],
     f["startup_ms_median"] / b["startup_ms_median"], "ratio <= 1.10",
     f["startup_ms_median"] / b["startup_ms_median"] <= 1.10),
    ("idle CPU over %d s (ms)" % measured["idle_seconds"], f["idle_cpu_ms"], b["idle_cpu_ms"],
     None, "fennrake 0", f["idle_cpu_ms"] == 0),
    ("repaint (ms each, median)", f["repaint_ms_median"], b["repaint_ms_median"],
     f["repaint_ms_median"] / b["repaint_ms_median"], "ratio <= 1.5",
     f["repaint_ms_median"] / b["repaint_ms_median"] <= 1.5),
    ("working set (MB, median)", f["working_set_bytes_median"] / MB,
     b["working_set_bytes_median"] / MB,
     (f["working_set_bytes_median"] - b["working_set_bytes_median"]) / MB, "difference <= +3 MB",
     f["working_set_bytes_median"] - b["working_set_bytes_median"] <= 3 * MB),
    ("i686 exe, stripped (KB)", exe_bytes / 1024, None, None, "<= 400 KB",
     exe_bytes <= 400 * 1024),
    ("i686 exe without its art (KB)", (exe_bytes - art_bytes) / 1024, None, None, "", None),
]
def cell(v, digits=3):
    return "-" if v is None else ("%.*f" % (digits, v))
print("%-32s %12s %12s %12s  %-20s %s" % ("", "fennrake", "baseline", "ratio/diff", "goal", ""))
results = {"measured": measured, "exe_bytes_stripped": exe_bytes, "art_bytes": art_bytes,
           "exe_bytes_without_art": exe_bytes - art_bytes, "figures": []}
for name, fv, bv, rel, goal, met in rows:
    verdict = "" if met is None else ("met" if met else "MISSED")
    print("%-32s %12s %12s %12s  %-20s %s" % (name, cell(fv), cell(bv), cell(rel), goal, verdict))
    results["figures"].append({"name": name, "fennrake": fv, "baseline": bv,
                               "ratio_or_difference": rel, "goal": goal, "met": met})
print("baseline paints counted in the repaint check: %d of %d" %
      (measured["baseline_paints_counted"], measured["repaints"]))
json.dump(results, open(out, "w"), indent=2)
print("wrote", out)
PY
