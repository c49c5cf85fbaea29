#!/usr/bin/env python3
"""The fault step's plan and verdicts (tests/faults/linux/run.sh).

  faults.py first WORK     the cases that fail one call: from the traces (runs/trace-*), every
                           call up to the second paint, the first few of each stage after
  faults.py second WORK    the cases that fail a second call: for each kind of box the first
                           faults reached, each call between the fault and that box
  faults.py report WORK    each run's outcome, the tables, a PASS/FAIL line per class; exits 1
                           when a run ended unsoundly, whose ids it writes to WORK/unsound

A case is a line "ID SCENARIO FAULTS" of the workers' queue. The scenarios: none (no marker
file), empty, ini, unreadable-ok and unreadable-cancel (a marker the program's user may not
read; its box answered OK or Cancel), and latin1-ini, latin1-unreadable-ok (the same under the
fr_FR.ISO-8859-1 locale)."""
import json
import locale
import os
import re
import sys
from collections import Counter, defaultdict
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import outcomes  # noqa: E402  (tests/faults/outcomes.json)

# start: up to the marker file's test; marker: from it to the window's creation (the marker's
# load, its box, the window's icons); window: to the first paint; then each paint; close: from
# the loop's end on.
STAGES = ["start", "marker", "window", "paint1", "paint2", "after", "close"]
# Every call of these before the second paint is failed; of the later stages, the first few.
FULL_STAGES = {"start", "marker", "window", "paint1"}
FIRST_FEW = 3

ALLOCATION = ["memory"]  # "not enough memory", not the type's name (std::bad_alloc)
CAIRO = ["out of memory"]
# The calls that can fail, with what a box (or standard error) must say of their failure:
# words, or an errno whose text in the run's locale.
FAILABLE = {
    "malloc": ALLOCATION, "realloc": ALLOCATION, "calloc": ALLOCATION,
    "stat": "ENOMEM", "fstat": "ENOMEM", "open": "EMFILE", "read": "EIO", "close": "EIO",
    "cairo_image_surface_create": CAIRO, "gdk_window_create_similar_surface": CAIRO,
    "gdk_window_create_similar_image_surface": CAIRO,
    "cairo_create": CAIRO, "cairo_surface_status": CAIRO, "cairo_status": CAIRO,
    "gtk_init_check": ["cannot open the display"],
    "gdk_property_get": [], "gdk_pixbuf_new": [],  # no box: the window goes on without
}
FILE_CALLS = ["stat", "fstat", "open", "read", "close"]
GLIB_ALLOCATORS = ["g_malloc", "g_malloc0", "g_realloc", "g_malloc_n", "g_malloc0_n",
                   "g_realloc_n", "g_slice_alloc", "g_slice_alloc0"]
TRACED = ["none", "empty", "ini", "unreadable-ok", "unreadable-cancel", "latin1-ini",
          "latin1-unreadable-ok"]

PRESS = "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program."
SOUND = outcomes.ids("linux", "sound")
# A run with several problems is of the first of their classes in this order.
UNSOUND = outcomes.ids("linux", "unsound")
WARNING = re.compile(r"(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO|Pango|GdkPixbuf|Atk|cairo)-"
                     r"(WARNING|CRITICAL)|Invalid UTF-8")


# ---- Reading what the runs left

def parse_log(path):
    """The interposer's events: (kind, words, counts)."""
    events = []
    try:
        lines = Path(path).read_text(encoding="utf-8", errors="replace").splitlines()
    except OSError:
        return events
    for line in lines:
        words, counts = [], {}
        for token in line.split():
            if "=" in token:
                name, value = token.rsplit("=", 1)
                counts[name] = int(value)
            else:
                words.append(token)
        if words:
            events.append((words[0], words[1:], counts))
    return events


def stage_starts(events):
    """The counts at each stage's start, and at the end, in order."""
    starts = [("start", {})]
    for kind, words, counts in events:
        if kind == "stage":
            starts.append((words[0], counts))
    ends = [counts for kind, _, counts in events if kind == "end"]
    last = ends[-1] if ends else (events[-1][2] if events else {})
    return starts, last


def stage_ranges(events):
    """stage -> {call: (first, last)} of the calls made in it (1-based, inclusive)."""
    starts, last = stage_starts(events)
    ranges = {}
    for i, (stage, counts) in enumerate(starts):
        following = starts[i + 1][1] if i + 1 < len(starts) else last
        ranges[stage] = {call: (counts.get(call, 0) + 1, following.get(call, 0))
                         for call in FAILABLE if following.get(call, 0) > counts.get(call, 0)}
    return ranges


def read_facts(run_dir):
    facts = {"boxes": [], "pixels": {}, "window": None, "end": None, "titles": {}}
    try:
        lines = Path(run_dir, "facts").read_text().splitlines()
    except OSError:
        return None
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] == "box":
            facts["boxes"].append(words[2])
        elif words[0] == "pixels":
            facts["pixels"][words[1]] = words[2]
        elif words[0] == "window":
            facts["window"] = (words[1], words[2])
        elif words[0] == "end":
            facts["end"] = (words[1], " ".join(words[2:]))
        elif words[0] == "title":
            facts["titles"][words[1]] = " ".join(words[2:])
        elif words[0] == "time":
            facts["time"] = int(words[1])
    return facts


def queue(work):
    cases = []
    for line in Path(work, "queue").read_text().splitlines():
        parts = line.split()
        if len(parts) == 3:
            cases.append(tuple(parts))
    return cases


# ---- Planning

def fault_list_of(faults):
    return "-" if not faults else ",".join(f"{call}:{n}" for call, n in faults)


def parse_fault_list(fault_list):
    if fault_list == "-":
        return []
    return [(call, int(n)) for call, n in (item.split(":") for item in fault_list.split(","))]


def plan_first(work):
    def ranges(scenario):
        events = parse_log(os.path.join(work, "runs", "trace-" + scenario, "log"))
        return stage_ranges(events) if events else None

    plain = ranges("none") or {}
    for scenario in TRACED:
        traced = ranges(scenario)
        if traced is None:
            continue
        for stage, calls in traced.items():
            if scenario.startswith("latin1"):
                # What the locale changes: the system's words for a file call's failure.
                if stage != "marker":
                    continue
                calls = {c: r for c, r in calls.items() if c in FILE_CALLS}
            elif scenario != "none" and stage == "start":
                continue  # the same as with no marker: the marker is tested after it
            for call, (first, last) in calls.items():
                if scenario == "none" and stage in FULL_STAGES:
                    pass
                elif scenario != "none" and stage == "marker" and "window" not in traced:
                    pass  # the run ends in the stage: all of it is the marker's
                elif scenario != "none" and stage == "marker":
                    # The marker's test, load and box come first in the stage; what follows
                    # (the window's icons) is the same as with no marker.
                    plain_first, plain_last = plain.get(stage, {}).get(call, (1, 0))
                    added = (last - first) - (plain_last - plain_first)
                    last = min(last, first + max(added, 0) + FIRST_FEW - 1)
                else:
                    last = min(last, first + FIRST_FEW - 1)
                for n in range(first, last + 1):
                    print(f"f-{scenario}-{call}-{n} {scenario} {call}:{n}")


def plan_second(work):
    representatives = {}
    for run_id, scenario, fault_list in queue(work):
        if not run_id.startswith("f-"):
            continue
        run_dir = os.path.join(work, "runs", run_id)
        facts = read_facts(run_dir)
        events = parse_log(os.path.join(run_dir, "log"))
        fault = next((e for e in events if e[0] == "fault"), None)
        if not facts or not facts["boxes"] or not fault:
            continue
        box = next((e for e in events[events.index(fault):] if e[0] == "box"), None)
        if not box:
            continue
        text = box_text(run_dir, 1)
        kind = (facts["boxes"][0], re.sub(r"\d+", "#", text.split("\r\n")[0]))
        if kind not in representatives:
            representatives[kind] = (run_id, scenario, fault_list, fault[2], box[2])
    for run_id, scenario, fault_list, at_fault, at_box in representatives.values():
        for call in FAILABLE:
            for n in range(at_fault.get(call, 0) + 1, at_box.get(call, 0) + 1):
                print(f"s-{run_id[2:]}+{call}-{n} {scenario} {fault_list},{call}:{n}")


# ---- Verdicts

def box_text(run_dir, n):
    try:
        raw = Path(run_dir, f"box{n}.txt").read_bytes()
    except OSError:
        return ""
    return raw.decode("utf-8", errors="replace")


_words_cache = {}


def system_words(errno_name, scenario):
    """strerror in the run's locale, as UTF-8 text."""
    key = (errno_name, scenario.startswith("latin1"))
    if key not in _words_cache:
        number = getattr(__import__("errno"), errno_name)
        if key[1]:
            locale.setlocale(locale.LC_ALL, "fr_FR.ISO-8859-1")
            _words_cache[key] = os.strerror(number)
            locale.setlocale(locale.LC_ALL, "C")
        else:
            _words_cache[key] = os.strerror(number)
    return _words_cache[key]


def failure_words(faults, scenario):
    """What a box or standard error may say of the failures of the run: a list of texts."""
    words = []
    for call, _ in faults:
        said = FAILABLE[call]
        words += [system_words(said, scenario)] if isinstance(said, str) else said
    if "unreadable" in scenario:
        words.append(system_words("EACCES", scenario))
    return words


def names_failure(text, words):
    return any(w.lower() in text.lower() for w in words)


def classify(work, run_id, scenario, fault_list):
    """(class, detail, stage the fault happened in)."""
    run_dir = os.path.join(work, "runs", run_id)
    facts = read_facts(run_dir)
    events = parse_log(os.path.join(run_dir, "log"))
    fired = [e for e in events if e[0] == "fault"]
    stage = fired[0][1][2] if fired else "not reached"
    if facts is None or facts["end"] is None:
        return "hang", "the worker left no facts", stage
    output = Path(run_dir, "output").read_bytes().decode("utf-8", "replace")
    faults = [(e[1][0], int(e[1][1])) for e in fired]
    words = failure_words(faults, scenario)
    how, what = facts["end"]
    if how == "hang":
        return "hang", what, stage
    code = int(what)
    if code > 128:
        signal = code - 128
        names = {6: "SIGABRT", 11: "SIGSEGV", 7: "SIGBUS", 8: "SIGFPE", 4: "SIGILL"}
        said = output.strip().splitlines()[-1:] if output.strip() else []
        return "crash", f"{names.get(signal, f'signal {signal}')}" + \
            (f": {said[0][:100]}" if said else ""), stage

    problems = []
    for n, kind in enumerate(facts["boxes"], 1):
        raw = Path(run_dir, f"box{n}.txt").read_bytes()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            problems.append(("wrong-box", f"box {n}'s text is not UTF-8: {raw[:80]!r}"))
            continue
        message = text[:-len(PRESS)] if kind == "marker" else text
        if not message.endswith(".") or "\r\n" in message:
            problems.append(("wrong-box", f"box {n} is not an error box's text: {text[:80]!r}"))
        elif not names_failure(message, words):
            problems.append(("wrong-box", f"box {n} does not name the failure: {message[:90]!r}"))

    for shown, state in facts["titles"].items():
        if state not in ("ok", "gone"):
            problems.append(("wrong-window" if shown == "window" else "wrong-box",
                             f"the {shown}: {state}"))
    window = facts["window"]
    pixels = facts["pixels"]
    differs = [step for step, state in pixels.items() if state == "differs"]
    said = [line for line in output.splitlines() if line.startswith("fennrake: ")]
    last_box = facts["boxes"][-1] if facts["boxes"] else None
    cancelled = last_box == "marker" and scenario.endswith("-cancel")
    if window and window[0] != WINDOW_SIZE:
        problems.append(("wrong-window", f"client {window[0]}, not {WINDOW_SIZE}"))
    if window and window[1] != "yes":
        problems.append(("wrong-window", f"frame off centre by {window[1]}"))
    if differs:
        problems.append(("silent" if not facts["boxes"] and code == 0 else "wrong-window",
                         "window without its picture or caption: pixels differ " +
                         ", ".join(differs)))

    if last_box == "fatal":
        outcome = "fatal-box"
        if code == 0:
            problems.append(("silent", "exit 0 after the fatal box"))
    elif last_box == "marker" and cancelled:
        outcome = "creation-box"
        if code != 0:
            problems.append(("wrong-box", f"exit {code} after Cancel"))
        if window:
            problems.append(("wrong-box", "a window, though Cancel ends the program before it"))
    elif last_box == "marker":
        outcome = "creation-box"
        if not window:
            problems.append(("silent", f"no window after OK, exit {code}"))
        elif code != 0:
            problems.append(("silent", f"exit {code} after the window closed"))
    elif window:
        outcome = "recovered"
        if code != 0:
            # What standard error says belongs in a box, which could be shown.
            problems.append(("silent" if not said else "wrong-box",
                             f"the window, then exit {code}" +
                             (f": {said[0][:90]}" if said else " with no message")))
    elif code == 0:
        outcome = "silent"
        problems.append(("silent", "exit 0 without a window"))
    elif not said:
        outcome = "silent"
        problems.append(("silent", f"exit {code} with no message and no box"))
    else:
        outcome = "stderr"
        text = " ".join(said)
        # The box could not be shown: the program says so, there is no display, or a second
        # fault struck on the way to it.
        no_box = ("no error box could be shown" in text or "cannot open the display" in text
                  or len(faults) > 1)
        if not no_box:
            problems.append(("wrong-box", f"no box, though one could be shown: {said[0][:90]}"))
        elif not names_failure(text, words):
            problems.append(("silent", f"standard error does not name the failure: {said[0][:90]}"))

    warnings = [line for line in output.splitlines() if WARNING.search(line)]
    if warnings:
        problems.append(("warning", warnings[0][:110]))
    if problems:
        for kind in UNSOUND:
            for problem_kind, detail in problems:
                if problem_kind == kind:
                    return kind, detail, stage
    detail = outcome
    if facts["boxes"]:
        detail = " | ".join(box_text(run_dir, n).split("\r\n")[0][:90]
                            for n in range(1, len(facts["boxes"]) + 1))
    elif outcome == "stderr":
        detail = said[0][:90]
    return outcome, detail, stage


def table(title, rows, columns, first="", counts=None):
    """Rows of counts per outcome class: `columns` are ids, headed by their names."""
    print(f"\n{title}")
    names = [outcomes.name(c) for c in columns]
    widths = [max([len(first)] + [len(r) for r in rows])] + [max(len(n), 4) for n in names]
    print("  ".join(h.ljust(w) for h, w in zip([first] + names, widths)))
    for r in rows:
        cells = [r] + [str(counts[r].get(c, 0) or "") for c in columns]
        print("  ".join(v.ljust(w) for v, w in zip(cells, widths)))


def report(work):
    cases = queue(work)
    # Calls per stage, of the traces.
    print("Calls of the program's own code per stage, fault-free (the failable calls; then GLib's "
          "allocators as the libraries call them, counted, never failed: they end the program "
          "when memory runs out)")
    for scenario in TRACED:
        events = parse_log(os.path.join(work, "runs", "trace-" + scenario, "log"))
        if not events:
            continue
        starts, last = stage_starts(events)
        print(f"  {scenario}:")
        for i, (stage, counts) in enumerate(starts):
            following = starts[i + 1][1] if i + 1 < len(starts) else last
            made = {c: following.get(c, 0) - counts.get(c, 0) for c in following}
            calls = " ".join(f"{c}={n}" for c, n in made.items()
                             if n and c in FAILABLE)
            glib = sum(n for c, n in made.items() if c.startswith("all:"))
            direct = sum(n for c, n in made.items() if c in GLIB_ALLOCATORS)
            layouts = made.get("pango_layout_new", 0)
            print(f"    {stage:8} {calls or '-'}  | GLib allocations {glib}"
                  f" ({direct} from the program itself), Pango layouts {layouts}")

    results = []
    for run_id, scenario, fault_list in cases:
        if run_id.startswith("trace-") or run_id.startswith("f-") or run_id.startswith("s-"):
            verdict, detail, stage = classify(work, run_id, scenario, fault_list)
            results.append((run_id, scenario, fault_list, verdict, detail, stage))

    columns = SOUND + UNSOUND
    for title, prefix in [("First faults: runs per stage the fault happened in", "f-"),
                          ("Second faults (along each box's path): runs per stage", "s-")]:
        counts = defaultdict(Counter)
        for run_id, scenario, fault_list, verdict, detail, stage in results:
            if run_id.startswith(prefix):
                counts[stage][verdict] += 1
                counts["all"][verdict] += 1
        rows = [s for s in STAGES + ["not reached"] if s in counts] + ["all"]
        table(title, rows, columns, "stage", counts)
    counts = defaultdict(Counter)
    for run_id, scenario, fault_list, verdict, detail, stage in results:
        if run_id.startswith("f-"):
            counts[scenario][verdict] += 1
    table("First faults: runs per scenario", [s for s in TRACED if s in counts], columns,
          "scenario", counts)
    counts = defaultdict(Counter)
    for run_id, scenario, fault_list, verdict, detail, stage in results:
        if run_id.startswith(("f-", "s-")):
            counts[parse_fault_list(fault_list)[-1][0]][verdict] += 1
    table("All faults: runs per failed call", [c for c in FAILABLE if c in counts], columns,
          "call", counts)

    boxes = Counter()
    for run_id, scenario, fault_list, verdict, detail, stage in results:
        if verdict in ("creation-box", "fatal-box", "stderr"):
            boxes[(verdict, re.sub(r"\d+", "#", detail))] += 1
    print("\nWhat the boxes and standard error said (runs)")
    for (verdict, detail), n in sorted(boxes.items()):
        print(f"  {n:5}  {outcomes.name(verdict):15}  {detail}")

    unsound = [r for r in results if r[3] in UNSOUND]
    with open(os.path.join(work, "unsound"), "w") as out:
        out.writelines(r[0] + "\n" for r in unsound)
    if unsound:
        print("\nUnsound runs")
        for run_id, scenario, fault_list, verdict, detail, stage in unsound:
            print(f"  {outcomes.name(verdict):14} {scenario:18} {fault_list:40} {stage:8} {detail}")
    print()
    traces = [r for r in results if r[0].startswith("trace-")]
    for run_id, scenario, fault_list, verdict, detail, stage in traces:
        expected = "creation-box" if "unreadable" in scenario else "recovered"
        name = f"fault-free {scenario}: {outcomes.name(expected)}"
        print(f"PASS {name}" if verdict == expected else
              f"FAIL {name}: {outcomes.name(verdict)}, {detail}")
    for verdict in UNSOUND:
        runs = [r for r in results if r[3] == verdict]
        name = f"no {outcomes.name(verdict)}"
        if runs:
            shown = "; ".join(f"{r[2]} ({r[1]})" for r in runs[:5])
            print(f"FAIL {name}: {len(runs)} ({shown}{', ...' if len(runs) > 5 else ''})")
        else:
            print(f"PASS {name}")
    faulted = [r for r in results if not r[0].startswith("trace-")]
    ended = Counter(r[3] for r in faulted)
    print(f"{len(faulted)} fault runs: {outcomes.summary('linux', ended)}; {len(unsound)} unsound")
    return 1 if unsound or any(r[3] in UNSOUND for r in traces) else 0


LAYOUT = json.loads((Path(__file__).resolve().parents[2] / "window_layout.json").read_text())
WINDOW_SIZE = "%(width)dx%(height)d" % LAYOUT["client"]

if __name__ == "__main__":
    command, work = sys.argv[1], sys.argv[2]
    if command == "first":
        plan_first(work)
    elif command == "second":
        plan_second(work)
    elif command == "report":
        sys.exit(report(work))
    else:
        sys.exit(__doc__)
