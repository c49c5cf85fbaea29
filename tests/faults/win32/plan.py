#!/usr/bin/env python3
"""The fault runs' plans and their table of outcomes, for tests/faults/win32/run.sh.

  plan.py trace > PLAN                        the fault-free runs, with counts
  plan.py first [--i686 [--full]] TRACES > PLAN
                                              first faults, from the traces' counts
  plan.py second [--i686 [--full]] RESULTS... > PLAN
                                              second faults along the way to each kind of box
  plan.py only [--times N] FAULT... > PLAN     the runs named, each N times (default 1); a FAULT
                                              is [VARIANT/]CALL:NTH[+CALL:NTH], as in the table
  plan.py confirm [--on TRACES] PREFIX RESULTS... > PLAN
                                              the emulated runs whose crash or hang came again,
                                              to be confirmed, their ids PREFIX.ID; --on: on
                                              the build of those traces (x86_64)
  plan.py report BUILD RESULTS...             the table of outcomes and PASS/FAIL per class;
                                              exits 1 on any unsound outcome. Results with ids
                                              a.ID and x.ID confirm run ID (confirmed, below)

A plan line is "ID VARIANT ANSWER CALL1 NTH1 CALL2 NTH2 TRACE" (tests/faults/win32/driver.cpp);
a result line "ID key=value..." with tabs between.
"""
import collections
import os
import pathlib
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import outcomes  # noqa: E402  (tests/faults/outcomes.json)

VARIANTS = ("none", "empty", "ini", "unreadable")
STAGES = ("to first paint", "to second paint", "after second paint", "during close")
# After the second paint and during the close, the first few of each function fail.
FIRST_FEW = 3

SOUND = outcomes.ids("win32", "sound")
UNSOUND = outcomes.ids("win32", "unsound")
# Where the program's own code begins: its first call (the title's conversion) follows the C
# runtime's start and the module initialisers.
MAIN_STARTS_AT = "MultiByteToWideChar"

# What fails in the i686 run (the emulation is slow): allocations, GDI and window creation, the
# file calls and the message loop; allocations before the second paint sampled, and second
# faults on one way to each box. That is the i686 run of --full; without it, the test
# command's, fewer still: every 16th allocation before the second paint (every 8th in the
# marker cases), of each other call the first two and every third after, and of the calls
# after the second paint and during the close only the first.
I686_GROUPS = {"alloc", "gdi", "window", "file", "loop"}
I686_ALLOCATION_STRIDE = {"full": 8, "sampled": 16}
I686_MARKER_ALLOCATION_STRIDE = {"full": 1, "sampled": 8}


def sampled(nths, i686, name):
    """The runs kept of one call's `nths` (a range) for the i686 run, or all of them."""
    nths = list(nths)
    if not i686:
        return nths
    if CALLS[name][0] == "alloc":
        return nths
    if i686 == "sampled":
        return [n for i, n in enumerate(nths) if i < 2 or (i - 2) % 3 == 2]
    return nths


def calls_header():
    """The calls of calls.h: name -> (group, fails)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "calls.h")
    calls = {}
    for match in re.finditer(r"^\s*(FAILS|TRACED)\(k(\w+), \"[\w.]+\", (\w+)",
                             pathlib.Path(path).read_text(), re.M):
        kind, group, name = match.groups()
        calls[name] = (group.lower(), kind == "FAILS")
    return calls


CALLS = calls_header()


def read_results(paths):
    results = []
    for path in filter(os.path.exists, paths):
        text = pathlib.Path(path).read_text(encoding="utf-8", errors="replace")
        for line in text.splitlines():
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            result = {"id": fields[0]}
            for field in fields[1:]:
                key, _, value = field.partition("=")
                result[key] = value
            results.append(result)
    return results


def pairs(text):
    """"a:1,b:2" -> {"a": 1, "b": 2}"""
    out = {}
    for item in filter(None, (text or "").split(",")):
        name, _, count = item.rpartition(":")
        out[name] = int(count)
    return out


def counts(result):
    """Calls per stage: [{call: n}, ...]"""
    by_stage = [collections.Counter() for _ in STAGES]
    for item in filter(None, result.get("counts", "").split(",")):
        stage, name, count = item.split(":")
        by_stage[int(stage)][name] = int(count)
    return by_stage


def plan_line(run_id, variant, answer, first, second=("-", 0), trace=False):
    return "\t".join([run_id, variant, answer, first[0], str(first[1]), second[0], str(second[1]),
                      "1" if trace else "0"])


def failable(name, i686):
    group, fails = CALLS.get(name, ("", False))
    return fails and (not i686 or group in I686_GROUPS)


def traces_by_variant(results):
    traces = {}
    for r in results:
        if r.get("variant") in VARIANTS and "counts" in r and r.get("answer") == "ok":
            traces[r["variant"]] = r
    missing = [v for v in VARIANTS if v not in traces]
    if missing:
        sys.exit("plan.py: no fault-free trace for " + ", ".join(missing))
    return traces


def cmd_trace(_args):
    for variant in VARIANTS:
        print(plan_line("trace-" + variant, variant, "ok", ("-", 0), trace=True))
    print(plan_line("trace-unreadable-cancel", "unreadable", "cancel", ("-", 0)))


def i686_mode(args):
    """None for the x86_64 build; "full" or "sampled" for the i686 one."""
    if "--i686" not in args:
        return None
    return "full" if "--full" in args else "sampled"


def cmd_first(args):
    i686 = i686_mode(args)
    traces = traces_by_variant(read_results([a for a in args if not a.startswith("--")]))
    lines = []
    base = counts(traces["none"])
    alloc = lambda name: i686 and CALLS[name][0] == "alloc"
    for name in sorted(CALLS):
        if not failable(name, i686):
            continue
        before = base[0][name] + base[1][name]
        stride = I686_ALLOCATION_STRIDE[i686] if alloc(name) else 1
        for nth in sampled(range(1, before + 1, stride), i686, name):
            stage = 0 if nth <= base[0][name] else 1
            lines.append((stage, "none", name, nth))
        after = before
        few = 1 if i686 == "sampled" else FIRST_FEW
        for stage in (2, 3):
            for nth in range(after + 1, after + min(few, base[stage][name]) + 1):
                lines.append((stage, "none", name, nth))
            after += base[stage][name]
    # The marker cases: the calls they add, which follow their marker test.
    for variant in VARIANTS[1:]:
        trace = counts(traces[variant])
        parted = pairs(traces[variant].get("before_marker"))
        for name in sorted(CALLS):
            if not failable(name, i686):
                continue
            added = (trace[0][name] + trace[1][name]) - (base[0][name] + base[1][name])
            if name == "GetFileAttributesW":
                added = max(added, 1)  # the marker test itself
            start = parted.get(name, 0)
            stride = I686_MARKER_ALLOCATION_STRIDE[i686] if alloc(name) else 1
            for nth in sampled(range(start + 1, start + added + 1, stride), i686, name):
                stage = 0 if nth <= trace[0][name] else 1
                lines.append((stage, variant, name, nth))
    for number, (stage, variant, name, nth) in enumerate(lines):
        print(plan_line("f%d.%d" % (number, stage), variant, "ok", (name, nth)))


def box_kind(result):
    """The kind of the last box a run reached: which box, the stage the fault fired in, and
    whether the fault was an allocation."""
    boxes = result.get("boxes", "-")
    if boxes == "-" or result.get("outcome") not in SOUND:
        return None
    call = result["f1"].partition(":")[0]
    allocation = CALLS.get(call, ("", False))[0] == "alloc"
    return (boxes[-1], result.get("variant"), int(result.get("fired1", -1)), allocation)


def cmd_second(args):
    i686 = i686_mode(args)
    results = read_results([a for a in args if not a.startswith("--")])
    chosen = {}
    for r in results:
        if not r["id"].startswith("f") or r.get("f2", "-") != "-":
            continue
        kind = box_kind(r)
        if i686 and kind:
            kind = kind[:1]  # the emulation's time: one way to each box
        if kind and kind not in chosen and r.get("to_box"):
            chosen[kind] = r
    number = 0
    for kind, r in sorted(chosen.items(), key=lambda item: item[1]["id"]):
        first = tuple(r["f1"].split(":"))
        for name, count in sorted(pairs(r["to_box"]).items()):
            if not failable(name, i686):
                continue
            for nth in range(1, count + 1):
                print(plan_line("s%d.%s" % (number, r["id"]), r["variant"], "ok", first,
                                (name, nth)))
                number += 1
        if kind[0] == "C":  # the creation guard's box answered Cancel once
            print(plan_line("s%d.%s.cancel" % (number, r["id"]), r["variant"], "cancel", first))
            number += 1


# Under the emulation the program now and then crashes or stalls of the emulator's own doing, more
# often the busier the machine. The driver makes such a run twice more at once; one whose crash
# or hang came again is confirmed after every other run of the build (run.sh): once more alone,
# no other run of the step going (a.ID: again made twice more if it crashes), and with the same
# fault on the x86_64 build, natively under wine64 (x.ID). It stands as the program's when
# either crashes or hangs; else the crashes were the emulation's, and the run's outcome is
# the one it had alone.
CONFIRMED = ("crash", "hang")


def to_confirm(result, pre_main):
    """Whether a run is to be confirmed; not one whose fault came before main (left to the
    platform: see before_main)."""
    call, _, nth = result.get("f1", "-").partition(":")
    return (bool(result.get("emulation")) and result.get("outcome") in CONFIRMED and
            not (nth and int(nth) <= pre_main[call]))


def fault_of(text):
    """"CALL:NTH" or "-" -> (CALL, NTH)"""
    return ("-", 0) if text in (None, "", "-") else tuple(text.split(":"))


# What the x86_64 build calls by other names.
X86_64_NAMES = {"SetWindowLongW": "SetWindowLongPtrW", "GetWindowLongW": "GetWindowLongPtrW"}


def cmd_confirm(args):
    """With --on TRACES (the x86_64 build's fault-free traces), the faults as that build makes
    them: the same call of the program's own code, counted from main. Faults before main, left
    to the platform, are not confirmed."""
    on = None
    if args[:1] == ["--on"]:
        on, args = args[1], args[2:]
    prefix, results = args[0], read_results(args[1:])
    here = before_main(results)
    there = before_main(read_results([on])) if on else None
    if there is not None and not there:
        sys.exit("plan.py: no fault-free trace with its calls in " + on)
    for r in results:
        if not to_confirm(r, here):
            continue
        (first, nth), second = fault_of(r.get("f1")), fault_of(r.get("f2"))
        if there is not None:
            second = (X86_64_NAMES.get(second[0], second[0]), second[1])
            if first != "-":
                nth = int(nth) - here[first] + there[X86_64_NAMES.get(first, first)]
                first = X86_64_NAMES.get(first, first)
        print(plan_line("%s.%s" % (prefix, r["id"]), r["variant"], r["answer"], (first, nth),
                        second))


def confirm(results, pre_main):
    """The runs, each confirmed run judged by its confirmations, which are left out."""
    tries = {}
    runs = []
    for r in results:
        kind, _, confirmed = r["id"].partition(".")
        if kind in ("a", "x") and confirmed:
            tries[kind, confirmed] = r
        else:
            runs.append(r)
    for r in runs:
        if not to_confirm(r, pre_main):
            continue
        alone, native = tries.get(("a", r["id"])), tries.get(("x", r["id"]))
        said = lambda t: t["outcome"] + (": " + t["detail"] if t.get("detail") else "")
        r["retried"] = r["outcome"]
        r["confirmed"] = "alone %s; on x86_64 %s" % (said(alone) if alone else "not made",
                                                     said(native) if native else "not made")
        if alone and alone["outcome"] not in CONFIRMED and not (
                native and native["outcome"] in CONFIRMED):
            r["confirmed"] += ": the emulation's"
            for key in ("outcome", "detail", "boxes", "boxtext", "stderr", "fired1", "fired2"):
                if key in alone:
                    r[key] = alone[key]
        else:
            r["confirmed"] += ": it stands"
    return runs


def cmd_only(args):
    times = 1
    if args[:1] == ["--times"]:
        times, args = int(args[1]), args[2:]
    for number, fault in enumerate(args):
        variant, _, fault = fault.rpartition("/")
        first, _, second = fault.partition("+")
        first, second = first.split(":"), second.split(":") if second else ("-", 0)
        for name in (first[0], second[0]):
            if name != "-" and not CALLS.get(name, ("", False))[1]:
                sys.exit("plan.py: %s is not a call that fails" % name)
        for time in range(times):
            print(plan_line("o%d.%d" % (number, time), variant or "none", "ok", first, second))


def stage_of(result):
    if result["id"].startswith("o"):
        return "chosen"
    if result["id"].startswith("s"):
        return "second fault"
    if result["id"].startswith("trace"):
        return "fault-free"
    stage = STAGES[int(result["id"].split(".")[1])]  # as planned, from the trace
    variant = result.get("variant", "none")
    return stage if variant == "none" else "marker %s, %s" % (variant, stage)


def before_main(results):
    """Calls per function made before main, from the fault-free trace's sequence."""
    for r in results:
        if r["id"] == "trace-none" and r.get("sequence"):
            sequence = r["sequence"].split(",")
            end = sequence.index(MAIN_STARTS_AT) if MAIN_STARTS_AT in sequence else 0
            return collections.Counter(sequence[:end])
    return collections.Counter()


def unmade(paths, results):
    """The runs of the plans beside the results (plan-X.tsv for results-X.tsv) that have no
    result: a driver stopped in them, or the step ran out of time."""
    have = {r["id"] for r in results}
    missing = []
    for path in paths:
        plan = os.path.join(os.path.dirname(path),
                            os.path.basename(path).replace("results-", "plan-", 1))
        if not os.path.exists(plan):
            continue
        for line in pathlib.Path(plan).read_text().splitlines():
            f = line.rstrip("\n").split("\t")
            if len(f) < 8 or f[0] in have:
                continue
            missing.append({"id": f[0], "variant": f[1], "answer": f[2],
                            "f1": "-" if f[3] == "-" else "%s:%s" % (f[3], f[4]),
                            "f2": "-" if f[5] == "-" else "%s:%s" % (f[5], f[6]),
                            "outcome": "driver-error", "detail": "no result: the run was not made"})
    return missing


def cmd_report(args):
    build, paths = args[0], args[1:]
    results = [r for r in read_results(paths) if not r["id"].startswith("reference")]
    pre_main = before_main(results)
    results = confirm(results, pre_main)
    results += unmade(paths, results)
    for r in results:
        call, _, nth = r.get("f1", "-").partition(":")
        if (r["id"].startswith("f") and r.get("outcome") in UNSOUND and nth and
                int(nth) <= pre_main[call]):
            r["outcome"] = "before-main"
    table = collections.OrderedDict()
    order = ["fault-free"] + list(STAGES) + [
        "marker %s, %s" % (v, s) for v in VARIANTS[1:] for s in STAGES] + ["second fault", "chosen"]
    for row in order:
        table[row] = collections.Counter()
    bad = collections.defaultdict(list)
    for r in results:
        outcome = r.get("outcome", "driver-error")
        table.setdefault(stage_of(r), collections.Counter())[outcome] += 1
        if outcome in UNSOUND or outcome == "reference":
            bad[outcome].append(r)
    columns = [c for c in outcomes.ids("win32", "sound", "not judged", "unsound")
               if any(row[c] for row in table.values())]
    names = [outcomes.name(c) for c in columns]
    total = collections.Counter()
    for cells in table.values():
        total.update(cells)
    print("%s: %d runs: %s" % (build, len(results), outcomes.summary("win32", total)))
    width = max(len(row) for row in table)
    print("  %-*s %6s  %s" % (width, "stage", "runs", "  ".join("%6s" % n for n in names)))
    for row, cells in list(table.items()) + [("all", total)]:
        if not cells:
            continue
        print("  %-*s %6d  %s" % (width, row, sum(cells.values()), "  ".join(
            "%*d" % (max(len(n), 6), cells[c]) for c, n in zip(columns, names))))
    print("  before main (the C runtime's start, the module initialisers): " +
          ", ".join("%s x%d" % item for item in sorted(pre_main.items()) if CALLS.get(
              item[0], ("", False))[1]))
    for r in results:
        if r["outcome"] == "before-main":
            print("    left to the platform: %s: %s" % (r["f1"], r.get("detail", "")))
    again = [r for r in results if r.get("emulation")]
    if again:
        print("  made again (the emulation's crashes and stalls; one that comes again is "
              "confirmed alone and on x86_64): %d runs" % len(again))
        for r in again:
            fault = r.get("f1", "-") + ("" if r.get("f2", "-") == "-" else " then " + r["f2"])
            print("    %s %s (%s): %s; then %s" % (r["id"], fault, r.get("variant"),
                                                   r["emulation"], r.get("retried", r["outcome"])))
            if r.get("confirmed"):
                print("      confirmed: " + r["confirmed"])
    failed = False
    for outcome in UNSOUND:
        runs = bad.get(outcome, [])
        runs = [r for r in runs if r["outcome"] == outcome]
        if not runs:
            print("PASS %s: no %s" % (build, outcomes.name(outcome)))
            continue
        failed = True
        print("FAIL %s: %s in %d runs" % (build, outcomes.name(outcome), len(runs)))
        for r in runs[:12]:
            fault = r.get("f1", "-") + ("" if r.get("f2", "-") == "-" else " then " + r["f2"])
            print("    %s %s (%s): %s" % (r["id"], fault, r.get("variant"), r.get("detail", "")))
        if len(runs) > 12:
            print("    ... and %d more" % (len(runs) - 12))
    return 1 if failed else 0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    command, args = sys.argv[1], sys.argv[2:]
    commands = {"trace": cmd_trace, "first": cmd_first, "second": cmd_second,
                "only": cmd_only, "confirm": cmd_confirm, "report": cmd_report}
    if command not in commands:
        sys.exit(__doc__)
    sys.exit(commands[command](args) or 0)


if __name__ == "__main__":
    main()
