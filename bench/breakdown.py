"""bench/breakdown.sh's tables: the hand-written window without one piece at a time, and the
start-up of fennrake.exe, bench-handmade.exe and bench-baseline.exe by piece, from their stamped
builds.
  breakdown.py MEASURED_JSON STAMPS_DIR OUT_JSON LOAD_BEFORE LOAD_AFTER CORES
"""
import json
import os
import statistics
import sys

median = statistics.median

STAMPED = [("fennrake", "bench-fennrake-stamped.jsonl"),
           ("handmade", "bench-handmade-stamped.jsonl"),
           ("minimal", "bench-baseline-stamped.jsonl")]

# What each timed call counts towards: a call's own CPU time, less that of the timed calls
# inside it, goes to its piece. LoadImageW inside CreateWindowExW is the hand-written window's
# glyph (loaded in WM_CREATE); elsewhere it loads icons. ScaleBitmap makes the window icons.
START = "process start: loader, DLLs, runtime, Wine's GUI (1)"
PIECES = [
    ("decoding: PNG, and the glyph's bitmap", ["DecodePng", "DecodeIco", "DecodeBmp",
                                               "stbi_load_from_memory", "LoadImageW/glyph"]),
    ("window icons (2)", ["ws_LoadAppIcon", "LoadImageW", "ScaleBitmap", "CreateIconIndirect",
                          "SendMessageW"]),
    ("window: class, create, show (3)", ["ws_Initialize", "RegisterClassExW", "ws_CreateWindow",
                                         "CreateWindowExW", "SetWindowPos", "TForm_Show",
                                         "ws_ShowWindow", "ShowWindow", "SetForegroundWindow"]),
    ("picture scaling (4)", ["StretchBlt"]),
    ("theme: uxtheme's load (1), the face", ["ws_LoadSystemLibrary", "IsThemeActive",
                                             "IsAppThemed", "OpenThemeData",
                                             "DrawThemeBackground", "DrawFrameControl"]),
    ("font and caption", ["CreateFontW", "GetTextMetricsW", "GetTextExtentPoint32W",
                          "ExtTextOutW", "TextOutW"]),
    ("glyph drawing", ["AlphaBlend"]),
    ("back buffer: make, fill (first touch), blit", ["CreateDIBSection", "ws_FillPixels",
                                                     "FillRect", "BitBlt"]),
    ("first paint, the rest", ["UpdateWindow", "ws_PaintClient", "BeginPaint", "EndPaint"]),
    ("reading the window description, the rest", ["TApplication_AddForm", "ReadForm",
                                                  "TForm_DoCreate"]),
]
PIECE_OF = {name: piece for piece, names in PIECES for name in names}
OTHER = "other timed calls"
UNTIMED = "code between the timed calls"
NOTES = [
    "(1) Wine's GUI start is fennrake's and the minimal window's first user32 call (LoadCursorW);",
    "    the hand-written window's comes before main, with the uxtheme and msimg32 it imports,",
    "    which fennrake loads at its first paint.",
    "(2) the hand-written window's class icons are made into X icons inside ShowWindow, under",
    "    window; fennrake's WM_SETICON does that here.",
    "(3) includes each program's own WM_CREATE code that no timer covers (the hand-written",
    "    window's pixel conversion; the minimal window fills its 1.2 MB bitmap there).",
    "(4) fennrake scales the rows of its picture as its paint draws them: under the first paint.",
]


def pieces_of_run(run):
    """CPU ms by piece for one run, and the moments (start ms, CPU ms) by name."""
    points = {r[0]: (r[2], r[4]) for r in run if r[3] < 0}
    calls = [r for r in run if r[3] >= 0]
    own = [r[4] for r in calls]
    parents = []
    # A call's parent: the closest enclosing call one level up (inner calls close first).
    for i, (name, depth, start, wall, cpu) in enumerate(calls):
        parent = None
        for j in range(i + 1, len(calls)):
            _, d2, s2, w2, _ = calls[j]
            if d2 == depth - 1 and s2 <= start and start + wall <= s2 + w2 + 1e-3:
                parent = j
                break
        if parent is not None:
            own[parent] -= cpu
        parents.append(parent)

    by_piece = {}
    for i, (name, depth, start, wall, cpu) in enumerate(calls):
        key = name
        if name == "LoadImageW" and parents[i] is not None and \
                calls[parents[i]][0] == "CreateWindowExW":
            key = "LoadImageW/glyph"
        if key == "LoadCursorW":
            piece = START
        else:
            piece = PIECE_OF.get(key, OTHER)
        by_piece[piece] = by_piece.get(piece, 0) + own[i]
    top = sum(c[4] for c in calls if c[1] == 0)
    main_cpu = points.get("main entered", (0, 0))[1]
    loop_cpu = points.get("message loop entered", (0, 0))[1]
    by_piece[START] = by_piece.get(START, 0) + main_cpu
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
    pieces = {piece: median(v) for piece, v in per_piece.items()}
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


def paired_saving(whole, variant, key):
    """Median over the rounds of whole - variant: both started in the same round."""
    return median(w - v for w, v in zip(whole[key], variant[key]))


def variants_table(p, runs):
    print("1. the hand-written window without one piece: start-up medians of %d runs; saved: the"
          % runs)
    print("   median over the rounds of (whole - without), each round starting every program once")
    row = "%-56s %9s %9s %10s %10s"
    print(row % ("", "wall ms", "CPU ms", "wall saved", "CPU saved"))
    what = {
        "decode": "PNG decoding (a blank picture is stretched)",
        "scale": "HALFTONE stretching (blitted 256 x 224)",
        "icons": "window icons (LoadImage x 2, class icons)",
        "font": "font and caption (CreateFont, extent, TextOut)",
        "theme": "uxtheme (the classic face instead)",
        "glyph": "glyph (msimg32, LoadImage, AlphaBlend)",
        "paint": "all drawing of the first paint (set-up kept)",
    }
    whole, minimal = p["handmade"], p["minimal"]
    table = []

    def line(label, m, compare=None):
        w, c = m["startup_ms_median"], m["startup_cpu_ms_median"]
        sw = paired_saving(compare, m, "startup_ms") if compare else None
        sc = paired_saving(compare, m, "startup_cpu_ms") if compare else None
        print(row % (label, "%.1f" % w, "%.1f" % c, "-" if sw is None else "%+.1f" % sw,
                     "-" if sc is None else "%+.1f" % sc))
        table.append({"program": label, "wall_ms": w, "cpu_ms": c, "wall_saved": sw,
                      "cpu_saved": sc})
        return sw, sc

    line("fennrake", p["fennrake"])
    line("handmade, whole", whole)
    sums = [0.0, 0.0]
    for piece, label in what.items():
        sw, sc = line("  without " + label, p["without-" + piece], whole)
        if piece != "paint":  # the drawing overlaps the pieces above
            sums[0] += sw
            sums[1] += sc
    line("minimal (blits a ready bitmap)", minimal)
    print(row % ("handmade - minimal", "", "", "%+.1f" % paired_saving(whole, minimal,
                                                                     "startup_ms"),
                 "%+.1f" % paired_saving(whole, minimal, "startup_cpu_ms")))
    print(row % ("the %d pieces' savings added up (all but the drawing)" % (len(what) - 1), "", "",
                 "%+.1f" % sums[0], "%+.1f" % sums[1]))
    print()
    return table


def pieces_table(stamp_runs):
    summaries = {who: summarise(runs) for who, runs in stamp_runs.items()}
    who = [w for w, _ in STAMPED]
    row = "%-54s" + " %9s" * 4
    print(row % ("2. start-up CPU ms by piece, from inside: medians", "fennrake", "handmade",
                 "minimal", "f - h"))
    print("   of %s runs" % ", ".join(str(len(stamp_runs[w])) for w in who))
    order = [START] + [piece for piece, _ in PIECES] + [OTHER, UNTIMED]
    rows = []
    for piece in order:
        values = [summaries[w][0].get(piece, 0.0) for w in who]
        if not any(values):
            continue
        print(row % (("  " + piece,) + tuple("%.2f" % v for v in values) +
                     ("%+.2f" % (values[0] - values[1]),)))
        rows.append(dict(zip(["piece"] + who, [piece] + values)))

    def moment(label, name, index, digits):
        values = [summaries[w][1].get(name, (0, 0))[index] for w in who]
        print(row % ((label,) + tuple("%.*f" % (digits, v) for v in values) +
                     ("%+.*f" % (digits, values[0] - values[1]),)))

    moment("CPU ms by the time the message loop is entered", "message loop entered", 1, 2)
    moment("wall ms from process creation until main", "main entered", 0, 1)
    moment("  and until the message loop is entered", "message loop entered", 0, 1)
    for note in NOTES:
        print("   " + note)
    print()
    return rows


def main():
    measured = json.load(open(sys.argv[1], encoding="utf-8", errors="replace"))
    stamps_dir, out, load_before, load_after, cores = sys.argv[2:7]
    # Each program also wrote a line for its settling start and the warm-up round: the counted
    # rounds are the last ones.
    stamp_runs = {who: [json.loads(line) for line in
                        open(os.path.join(stamps_dir, name), encoding="utf-8")][-measured["runs"]:]
                  for who, name in STAMPED}
    p = {m["name"]: m for m in measured["programs"]}
    print("Start-up: from CreateProcess until the client shows its picture (wall), and the Linux")
    print("process's CPU time by then, which the machine's load disturbs less. Load average")
    print("(1, 5, 15 min) before: %s, after: %s, on %s cores." % (load_before, load_after, cores))
    print()
    variants = variants_table(p, measured["runs"])
    pieces = pieces_table(stamp_runs)
    calls = {}
    row = "%-54s %9s %9s %9s  %s"
    for who, runs in stamp_runs.items():
        calls[who] = calls_table(runs)
        print(row % ("3. %s's timed calls: medians of per-run sums" % who, "first at",
                     "wall ms", "CPU ms", "calls"))
        for r in calls[who]:
            print(row % ("  " + "  " * r["depth"] + r["name"], "%.1f" % r["first_at_ms"],
                         "%.2f" % r["wall_ms"], "%.2f" % r["cpu_ms"], "%g" % r["calls"]))
        print()
    json.dump({"measured": measured, "load_before": load_before, "load_after": load_after,
               "handmade_variants": variants, "pieces_cpu_ms": pieces, "calls": calls,
               "stamp_runs": stamp_runs}, open(out, "w"), indent=1)
    print("wrote", out)


main()
