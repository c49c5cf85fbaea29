"""bench/breakdown.sh's tables: the hand-written window without one piece each, and the start-up
of fennrake.exe and bench-handmade.exe by piece, from their stamped builds.
  breakdown.py MEASURED_JSON FENNRAKE_STAMPS HANDMADE_STAMPS OUT_JSON LOAD_BEFORE LOAD_AFTER CORES
"""
import json
import statistics
import sys

median = statistics.median

# What each timed call counts towards. A call's own CPU time (less the timed calls inside it)
# goes to its piece; LoadImageW inside CreateWindowExW is the hand-written window's glyph,
# loaded in WM_CREATE, elsewhere it is an icon.
PIECES = [
    ("Wine's GUI start (first user32 call)", ["LoadCursorW"]),
    ("decoding (PNG; BMP glyph)", ["DecodePng", "DecodeIco", "DecodeBmp",
                                   "stbi_load_from_memory", "LoadImageW/glyph"]),
    ("window icons", ["ws_LoadAppIcon", "LoadImageW", "ScaleBitmap", "CreateIconIndirect",
                      "SendMessageW"]),
    ("window: class, create, show", ["ws_Initialize", "RegisterClassExW", "ws_CreateWindow",
                                     "CreateWindowExW", "SetWindowPos", "TForm_Show",
                                     "ws_ShowWindow", "ShowWindow", "SetForegroundWindow"]),
    ("picture scaling", ["ScaleBitmapPart", "StretchBlt", "ws_DrawPixels"]),
    ("theme (uxtheme load, face)", ["ws_LoadSystemLibrary", "IsThemeActive", "IsAppThemed",
                                    "OpenThemeData", "DrawThemeBackground", "DrawFrameControl"]),
    ("font and caption", ["CreateFontW", "GetTextMetricsW", "GetTextExtentPoint32W",
                          "ExtTextOutW", "TextOutW"]),
    ("glyph drawing (AlphaBlend)", ["AlphaBlend"]),
    ("back buffer, fills, blit", ["CreateDIBSection", "ws_FillPixels", "FillRect", "BitBlt"]),
    ("first paint, the rest", ["UpdateWindow", "ws_PaintClient", "BeginPaint", "EndPaint"]),
    ("reading the description, the rest", ["TApplication_AddForm", "ReadForm",
                                           "TForm_DoCreate"]),
]
PIECE_OF = {name: piece for piece, names in PIECES for name in names}
UNTIMED = "code between the timed calls"
BEFORE_MAIN = "process creation until main (loader, DLLs, runtime)"


def pieces_of_run(run):
    """CPU ms by piece for one run, and the moments (start ms, CPU ms) by name."""
    points = {r[0]: (r[2], r[4]) for r in run if r[3] < 0}
    calls = [r for r in run if r[3] >= 0]
    # A call's parent: the closest enclosing call one level up (records close inner first).
    by_piece = {}
    own = [r[4] for r in calls]
    for i, (name, depth, start, wall, cpu) in enumerate(calls):
        parent = None
        for j in range(i + 1, len(calls)):
            n2, d2, s2, w2, _ = calls[j]
            if d2 == depth - 1 and s2 <= start and start + wall <= s2 + w2 + 1e-3:
                parent = j
                break
        if parent is not None:
            own[parent] -= cpu
        calls[i] = (name, depth, start, wall, cpu, parent)
    for i, (name, depth, start, wall, cpu, parent) in enumerate(calls):
        key = name
        if name == "LoadImageW" and parent is not None and calls[parent][0] == "CreateWindowExW":
            key = "LoadImageW/glyph"
        piece = PIECE_OF.get(key, "other timed calls")
        by_piece[piece] = by_piece.get(piece, 0) + own[i]
    top = sum(c[4] for c in calls if c[1] == 0)
    main_cpu = points.get("main entered", (0, 0))[1]
    loop_cpu = points.get("message loop entered", (0, 0))[1]
    by_piece[BEFORE_MAIN] = main_cpu
    by_piece[UNTIMED] = loop_cpu - main_cpu - top
    return by_piece, points


def summarise(runs):
    per_piece, moments = {}, {}
    for run in runs:
        by_piece, points = pieces_of_run(run)
        for piece, ms in by_piece.items():
            per_piece.setdefault(piece, []).append(ms)
        for name, (start, cpu) in points.items():
            moments.setdefault(name, []).append((start, cpu))
    pieces = {piece: median(v) + 0.0 for piece, v in per_piece.items()}
    points = {name: (median(s for s, _ in v), median(c for _, c in v))
              for name, v in moments.items()}
    return pieces, points


def calls_table(runs):
    """Per call name: depth, first start, and the medians of its summed wall and CPU ms."""
    names, info = [], {}
    for run in runs:
        seen = {}
        for name, depth, start, wall, cpu in run:
            if wall < 0:
                continue
            if name not in info:
                names.append(name)
                info[name] = {"depth": depth, "first": [], "wall": [], "cpu": [], "calls": []}
            info[name]["depth"] = min(info[name]["depth"], depth)
            s = seen.setdefault(name, [0, 0.0, 0.0, start])
            s[0] += 1
            s[1] += wall
            s[2] += cpu
            s[3] = min(s[3], start)
        for name, (n, wall, cpu, start) in seen.items():
            for key, value in (("calls", n), ("wall", wall), ("cpu", cpu), ("first", start)):
                info[name][key].append(value)
    rows = [{"name": n, "depth": info[n]["depth"], "first_at_ms": median(info[n]["first"]),
             "wall_ms": median(info[n]["wall"]), "cpu_ms": median(info[n]["cpu"]),
             "calls": median(info[n]["calls"])} for n in names]
    return sorted(rows, key=lambda r: r["first_at_ms"])


def main():
    measured = json.load(open(sys.argv[1], encoding="utf-8", errors="replace"))
    stamp_runs = {who: [json.loads(line) for line in open(path, encoding="utf-8")]
                  for who, path in (("fennrake", sys.argv[2]), ("handmade", sys.argv[3]))}
    out, load_before, load_after, cores = sys.argv[4:8]
    p = {m["name"]: m for m in measured["programs"]}

    print("Start-up, median of %d interleaved runs each. wall: from CreateProcess until the client"
          % measured["runs"])
    print("shows its picture; CPU: the Linux process's CPU time by then, which the machine's load")
    print("disturbs less. Load average (1, 5, 15 min) before: %s, after: %s, on %s cores."
          % (load_before, load_after, cores))
    print()
    what = {
        "decode": "PNG decoding (a blank picture is stretched)",
        "scale": "HALFTONE stretching (blitted 256 x 224)",
        "icons": "window icons (LoadImage x 2)",
        "font": "font and caption (CreateFont, extent, TextOut)",
        "theme": "uxtheme (the classic face instead)",
        "glyph": "glyph (msimg32, LoadImage, AlphaBlend)",
        "paint": "all drawing of the first paint (set-up kept)",
    }
    whole, minimal = p["handmade"], p["minimal"]
    row = "%-56s %9s %9s %10s %10s"
    print(row % ("1. the hand-written window without one piece", "wall ms", "CPU ms",
                 "wall saved", "CPU saved"))
    variants = []

    def line(label, m, saved=True):
        w, c = m["startup_ms_median"], m["startup_cpu_ms_median"]
        sw = whole["startup_ms_median"] - w if saved else None
        sc = whole["startup_cpu_ms_median"] - c if saved else None
        print(row % (label, "%.1f" % w, "%.1f" % c, "-" if sw is None else "%+.1f" % sw,
                     "-" if sc is None else "%+.1f" % sc))
        variants.append({"program": label, "wall_ms": w, "cpu_ms": c, "wall_saved": sw,
                         "cpu_saved": sc})
        return sw, sc

    line("fennrake", p["fennrake"], saved=False)
    line("handmade, whole", whole, saved=False)
    sums = [0.0, 0.0]
    for piece, label in what.items():
        sw, sc = line("  without " + label, p["without-" + piece])
        if piece != "paint":  # the drawing overlaps the pieces above
            sums[0] += sw
            sums[1] += sc
    line("minimal (blits a ready bitmap)", minimal, saved=False)
    print(row % ("handmade - minimal", "", "",
                 "%.1f" % (whole["startup_ms_median"] - minimal["startup_ms_median"]),
                 "%.1f" % (whole["startup_cpu_ms_median"] - minimal["startup_cpu_ms_median"])))
    print(row % ("the six pieces' savings added up (not the drawing)", "", "",
                 "%.1f" % sums[0], "%.1f" % sums[1]))
    print()

    summaries = {who: summarise(runs) for who, runs in stamp_runs.items()}
    (fp, fpts), (hp, hpts) = summaries["fennrake"], summaries["handmade"]
    row2 = "%-56s %10s %10s %10s"
    print(row2 % ("2. start-up CPU ms by piece, from inside (medians of %d, %d runs)"
                  % (len(stamp_runs["fennrake"]), len(stamp_runs["handmade"])),
                  "fennrake", "handmade", "difference"))
    order = [BEFORE_MAIN] + [piece for piece, _ in PIECES] + ["other timed calls", UNTIMED]
    pieces_json = []
    for piece in order:
        if piece not in fp and piece not in hp:
            continue
        f, h = fp.get(piece, 0.0), hp.get(piece, 0.0)
        print(row2 % ("  " + piece, "%.2f" % f, "%.2f" % h, "%+.2f" % (f - h)))
        pieces_json.append({"piece": piece, "fennrake_cpu_ms": f, "handmade_cpu_ms": h})
    for name, label in (("message loop entered", "CPU ms when the message loop is entered"),):
        f, h = fpts.get(name, (0, 0))[1], hpts.get(name, (0, 0))[1]
        print(row2 % (label, "%.2f" % f, "%.2f" % h, "%+.2f" % (f - h)))
    for name in ("main entered", "message loop entered"):
        f, h = fpts.get(name, (0, 0))[0], hpts.get(name, (0, 0))[0]
        print(row2 % ("wall ms from process creation until %s" % name, "%.1f" % f, "%.1f" % h,
                      "%+.1f" % (f - h)))
    print()

    calls = {}
    for who, runs in stamp_runs.items():
        calls[who] = calls_table(runs)
        print(row2 % ("3. %s's timed calls (median of the per-run sums)" % who, "first at",
                      "wall ms", "CPU ms") + "  calls")
        for r in calls[who]:
            print(row2 % ("  " + "  " * r["depth"] + r["name"], "%.1f" % r["first_at_ms"],
                          "%.2f" % r["wall_ms"], "%.2f" % r["cpu_ms"]) + "  %g" % r["calls"])
        print()
    json.dump({"measured": measured, "load_before": load_before, "load_after": load_after,
               "handmade_variants": variants, "pieces": pieces_json, "calls": calls,
               "stamp_runs": stamp_runs}, open(out, "w"), indent=1)
    print("wrote", out)


main()
