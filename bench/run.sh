#!/usr/bin/env bash
# Benchmarks fennrake.exe under wine64 in Xvfb against two anchors of ours (bench.exe measures;
# see bench/bench.cpp): bench-handmade.exe, the same window written by hand in plain Win32
# (the goals are set against it), and bench-baseline.exe, the least a window can do (it blits a
# ready bitmap: no text, no theme; shown for information). Adds the i686 executable's size,
# prints one table and writes build/bench/results.json. Builds nothing; not part of
# scripts/test.sh's pass or fail.
#   bench/run.sh [WIN64_BUILD_DIR] [WIN32_BUILD_DIR]   # defaults build/win64 build/win32
# Overrides: BENCH_RUNS (start-up runs each, default 15), BENCH_IDLE_SECONDS (10),
# BENCH_REPAINTS (200), BENCH_OUT (the JSON file, default build/bench/results.json).
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win64=${1:-build/win64}
win32=${2:-build/win32}
[[ $win64 = /* ]] || win64=$repo/$win64
[[ $win32 = /* ]] || win32=$repo/$win32
out_dir=$repo/build/bench
out=${BENCH_OUT:-$out_dir/results.json}
for file in "$win64/fennrake.exe" "$win64/bench/bench.exe" "$win64/bench/bench-handmade.exe" \
  "$win64/bench/bench-baseline.exe" "$win32/fennrake.exe"; do
  [[ -f $file ]] || { echo "bench: missing $file" >&2; exit 2; }
done
mkdir -p "$out_dir" || exit 2

# The product's size, stripped, and the art it embeds.
stripped=$out_dir/fennrake-i686-stripped.exe
i686-w64-mingw32-strip -o "$stripped" "$win32/fennrake.exe" || exit 2
exe_bytes=$(stat -c %s "$stripped")
art_bytes=$(cat "$repo"/ui/art/* "$repo/resources/fennrake.ico" | wc -c)

source "$repo/scripts/wine-session.sh"
source "$repo/bench/lib.sh"
temp_dir work bench
run_bench_exe "$win64" "$work/measured.json" \
  --program "fennrake=$(wine_path "$win64/fennrake.exe")" \
  --program "handmade=$(wine_path "$win64/bench/bench-handmade.exe")" \
  --program "minimal=$(wine_path "$win64/bench/bench-baseline.exe")" \
  --runs "${BENCH_RUNS:-15}" --idle-seconds "${BENCH_IDLE_SECONDS:-10}" \
  --repaints "${BENCH_REPAINTS:-200}" || exit

python3 - "$work/measured.json" "$exe_bytes" "$art_bytes" "$out" "$load_before" "$load_after" \
  "$(nproc)" <<'PY'
import json, statistics, sys
measured = json.load(open(sys.argv[1], encoding="utf-8", errors="replace"))
exe_bytes, art_bytes, out = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
load_before, load_after, cores = sys.argv[5], sys.argv[6], sys.argv[7]
p = {m["name"]: m for m in measured["programs"]}
f, h, b = p["fennrake"], p["handmade"], p["minimal"]
MB = 1024 * 1024

def ratio(key):
    return f[key] / h[key], f[key] / b[key]

def difference(key):
    return (f[key] - h[key]) / MB, (f[key] - b[key]) / MB

s_h, s_b = ratio("startup_ms_median")
c_h, c_b = ratio("startup_cpu_ms_median")
r_h, r_b = ratio("repaint_ms_median")
w_h, w_b = difference("working_set_bytes_median")
# A repaint of the button's rectangle against each anchor's full repaint.
button_h = f["button_repaint_ms_median"] / h["repaint_ms_median"]
button_b = f["button_repaint_ms_median"] / b["repaint_ms_median"]
# name, fennrake, handmade, minimal, vs handmade, goal, met, vs minimal, against minimal
rows = [
    ("start-up (ms, median)", f["startup_ms_median"], h["startup_ms_median"],
     b["startup_ms_median"], s_h, "per round below", None, s_b, "info"),
    ("  its CPU time (ms, median)", f["startup_cpu_ms_median"], h["startup_cpu_ms_median"],
     b["startup_cpu_ms_median"], c_h, "per round below", None, c_b, "info"),
    ("full repaint (ms each, median)", f["repaint_ms_median"], h["repaint_ms_median"],
     b["repaint_ms_median"], r_h, "ratio <= 1.0", r_h <= 1.0, r_b, "info"),
    ("button repaint (ms each, median)", f["button_repaint_ms_median"],
     h["button_repaint_ms_median"], b["button_repaint_ms_median"], button_h,
     "<= 0.5 x full", button_h <= 0.5, button_b, "info (x its full repaint)"),
    ("working set (MB, median)", f["working_set_bytes_median"] / MB,
     h["working_set_bytes_median"] / MB, b["working_set_bytes_median"] / MB, w_h,
     "<= +0.5 MB", w_h <= 0.5, w_b, "info"),
    ("idle CPU over %d s (ms)" % measured["idle_seconds"], f["idle_cpu_ms"], h["idle_cpu_ms"],
     b["idle_cpu_ms"], None, "fennrake 0", f["idle_cpu_ms"] == 0, None, ""),
    ("i686 exe, stripped (KB)", exe_bytes / 1024, None, None, None, "<= 360 KB",
     exe_bytes <= 360 * 1024, None, "%d bytes" % exe_bytes),
    ("i686 exe without its art (KB)", (exe_bytes - art_bytes) / 1024, None, None, None, "", None,
     None, ""),
]

def cell(v, digits=3):
    return "-" if v is None else ("%.*f" % (digits, v))

def signed(v, is_difference):
    return "-" if v is None else ("%+.3f" % v if is_difference else "%.3f" % v)

print("fennrake: the program; handmade: the same window by hand in plain Win32 (the goals' "
      "anchor);")
print("minimal: a window that only blits a ready bitmap (information). Ratios are fennrake / "
      "anchor;")
print("working set: fennrake - anchor, MB; the button repaint against the anchor's full one.")
print("Runs: %d start-ups each, interleaved; repaints: 3 x %d." % (measured["runs"],
                                                                 measured["repaints"]))
print("Start-up: CreateProcess until the client shows its picture; its CPU time: the Linux"
      " process's by then,")
print("steadier than the wall clock on a loaded machine.")
print("Load average (1, 5, 15 min) before: %s, after: %s, on %s cores."
      % (load_before, load_after, cores))
head = "%-30s %9s %9s %9s %12s  %-14s %-7s %11s  %s"
print(head % ("", "fennrake", "handmade", "minimal", "vs handmade", "goal", "", "vs minimal",
              "against minimal"))
results = {"measured": measured, "load_before": load_before, "load_after": load_after,
           "cores": int(cores), "exe_bytes_stripped": exe_bytes, "art_bytes": art_bytes,
           "exe_bytes_without_art": exe_bytes - art_bytes, "figures": []}
for name, fv, hv, bv, vs_h, goal, met, vs_b, against_b in rows:
    is_difference = name.startswith("working set")
    verdict = "" if met is None else ("met" if met else "MISSED")
    print(head % (name, cell(fv), cell(hv), cell(bv), signed(vs_h, is_difference), goal, verdict,
                  signed(vs_b, is_difference), against_b))
    results["figures"].append({"name": name, "fennrake": fv, "handmade": hv, "minimal": bv,
                               "vs_handmade": vs_h, "goal": goal, "met": met,
                               "vs_minimal": vs_b, "against_minimal": against_b})
# Each round starts every program once: per-round ratios share the machine's load of the moment.
def paired(key):
    return statistics.median(a / b for a, b in zip(f[key], h[key]))
paired_startup, paired_cpu = paired("startup_ms"), paired("startup_cpu_ms")
def verdict(met):
    return "met" if met else "MISSED"
print("fennrake / handmade start-up per round, median: %.3f (goal <= 1.0: %s); its CPU time: %.3f"
      " (goal <= 0.97: %s)" % (paired_startup, verdict(paired_startup <= 1.0), paired_cpu,
                               verdict(paired_cpu <= 0.97)))
results["paired_ratio_to_handmade"] = {"startup": paired_startup, "startup_cpu": paired_cpu}
counted = ", ".join("%s %d" % (m["name"], m["paints_counted"]) for m in measured["programs"]
                    if m["paints_counted"] >= 0)
print("paints the anchors counted in one repaint round (of %d): %s" %
      (measured["repaints"], counted))
json.dump(results, open(out, "w"), indent=2)
print("wrote", out)
PY
