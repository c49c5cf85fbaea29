"""What the fault planners plan from known traces: which Nth calls fail, the special cases, the
i686 build's strides and the second faults (win32/plan.py, linux/faults.py).

  python3 tests/faults/planners_test.py     (ctest runs it on the native build)
"""
import collections
import contextlib
import importlib.util
import io
import os
import shutil
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


plan = load("plan", "win32/plan.py")
faults = load("faults", "linux/faults.py")


def printed(function, *args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        function(*args)
    return out.getvalue().splitlines()


def planned(command, *args):
    """What plan.py's COMMAND prints for ARGS, each list of result lines among them a file."""
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for n, arg in enumerate(args):
            if isinstance(arg, list):
                paths.append(os.path.join(work, "results-%d.tsv" % n))
                with open(paths[-1], "w") as out:
                    out.write("\n".join(arg) + "\n")
            else:
                paths.append(arg)
        return printed(command, paths)


# ---- Windows: the results the driver writes, as plan.py reads them

def result_line(run_id, **fields):
    return "\t".join([run_id] + ["%s=%s" % item for item in fields.items()])


def trace(variant, stages, before_marker=""):
    """A fault-free run's result: `stages` is one {call: count} per stage."""
    counts = ",".join("%d:%s:%d" % (stage, call, n)
                      for stage, calls in enumerate(stages) for call, n in calls.items())
    return result_line("trace-" + variant, variant=variant, answer="ok", f1="-", f2="-",
                       outcome="recovered", counts=counts, before_marker=before_marker)


# The run with no marker: to the first paint, to the second, after it, during the close. free
# is traced only; MultiByteToWideChar is a text call, which the i686 build does not fail.
NONE = [{"malloc": 40, "free": 9, "MultiByteToWideChar": 2, "GetFileAttributesW": 1,
         "SelectObject": 10},
        {"malloc": 2, "BeginPaint": 1},
        {"malloc": 5, "BeginPaint": 1, "GetMessageW": 6},
        {"malloc": 2, "DestroyWindow": 1}]


def with_marker(added):
    stages = [collections.Counter(s) for s in NONE]
    stages[0].update(added)
    return stages


# The INI marker: its test (GetFileAttributesW, no more often than without a marker), its load
# (a file and six allocations, after the 30 of the start).
TRACES = [trace("none", NONE),
          trace("empty", with_marker({"CreateFileW": 1}), "malloc:30"),
          trace("ini", with_marker({"CreateFileW": 1, "ReadFile": 2, "malloc": 6}),
                "malloc:30,MultiByteToWideChar:2"),
          trace("unreadable", with_marker({"CreateFileW": 1}), "malloc:30")]


class WindowsFirstFaults(unittest.TestCase):
    def planned(self, *mode):
        runs = collections.defaultdict(list)
        for line in planned(plan.cmd_first, *mode, TRACES):
            run_id, variant, answer, call, nth, call2, nth2, trace_flag = line.split("\t")
            self.assertEqual((answer, call2, nth2, trace_flag), ("ok", "-", "0", "0"))
            runs[(variant, call)].append((int(nth), int(run_id.split(".")[1])))
        return runs

    def test_plans(self):
        # (mode, variant, call): [(nth, stage it falls in), ...]; None: not failed at all
        stage = lambda nths, s: [(n, s) for n in nths]
        cases = [
            # Each call up to the second paint, the first three after it and in the close.
            ((), "none", "malloc", stage(range(1, 41), 0) + stage([41, 42], 1) +
             stage([43, 44, 45], 2) + stage([48, 49], 3)),
            ((), "none", "BeginPaint", [(1, 1), (2, 2)]),
            ((), "none", "GetMessageW", stage([1, 2, 3], 2)),
            ((), "none", "DestroyWindow", [(1, 3)]),
            ((), "none", "MultiByteToWideChar", stage([1, 2], 0)),
            ((), "none", "free", None),
            # A marker: the calls it adds, from where its run parts from the one without; its
            # test once, though the run without a marker makes it as often.
            ((), "ini", "malloc", stage(range(31, 37), 0)),
            ((), "ini", "ReadFile", stage([1, 2], 0)),
            ((), "ini", "CreateFileW", [(1, 0)]),
            ((), "ini", "GetFileAttributesW", [(1, 0)]),
            ((), "ini", "MultiByteToWideChar", None),
            ((), "empty", "malloc", None),
            # i686, sampled: every 16th allocation (8th with a marker), of other calls the
            # first two and every third after, one after the second paint; no text calls.
            (("--i686",), "none", "malloc", stage([1, 17, 33], 0) + [(43, 2), (48, 3)]),
            (("--i686",), "none", "SelectObject", stage([1, 2, 5, 8], 0)),
            (("--i686",), "none", "GetMessageW", [(1, 2)]),
            (("--i686",), "none", "MultiByteToWideChar", None),
            (("--i686",), "ini", "malloc", [(31, 0)]),
            (("--i686",), "ini", "ReadFile", stage([1, 2], 0)),
            # i686, full: every 8th allocation, each with a marker; every other call.
            (("--i686", "--full"), "none", "malloc", stage([1, 9, 17, 25, 33], 0) +
             [(41, 1)] + stage([43, 44, 45], 2) + stage([48, 49], 3)),
            (("--i686", "--full"), "none", "SelectObject", stage(range(1, 11), 0)),
            (("--i686", "--full"), "ini", "malloc", stage(range(31, 37), 0)),
        ]
        plans = {}
        for mode, variant, call, want in cases:
            with self.subTest(mode=mode, variant=variant, call=call):
                if mode not in plans:
                    plans[mode] = self.planned(*mode)
                got = plans[mode].get((variant, call))
                self.assertEqual(got, want)

    def test_a_missing_trace_stops_the_plan(self):
        with self.assertRaises(SystemExit) as stop:
            planned(plan.cmd_first, TRACES[:3])
        self.assertIn("unreadable", str(stop.exception))


# First faults' results: the box each reached and the calls on the way to it.
FIRST = [
    result_line("f0.0", variant="none", f1="malloc:1", f2="-", fired1="0", outcome="fatal-box",
                boxes="F", to_box="malloc:2,MessageBoxW:1,free:3,MultiByteToWideChar:1"),
    # The same kind of box as f0.0's: no second faults of its own.
    result_line("f1.0", variant="none", f1="malloc:2", f2="-", fired1="0", outcome="fatal-box",
                boxes="F", to_box="malloc:1"),
    # The fatal box from a call that does not allocate: another kind, but for i686.
    result_line("f2.0", variant="none", f1="CreateWindowExW:1", f2="-", fired1="0",
                outcome="fatal-box", boxes="F", to_box="GetMessageW:1"),
    # The box at creation: each call on its way, and once its Cancel.
    result_line("f3.0", variant="ini", f1="CreateFileW:1", f2="-", fired1="0",
                outcome="creation-box", boxes="C", to_box="FormatMessageW:1,LocalFree:2"),
    # Unsound, or no box: never followed.
    result_line("f4.0", variant="none", f1="malloc:3", f2="-", fired1="1", outcome="crash",
                boxes="F", to_box="malloc:1"),
    result_line("f5.0", variant="none", f1="BeginPaint:1", f2="-", fired1="0",
                outcome="recovered", boxes="-"),
]


class WindowsSecondFaults(unittest.TestCase):
    def planned(self, *mode):
        runs = set()
        for line in planned(plan.cmd_second, *mode, FIRST):
            run_id, variant, answer, call, nth, call2, nth2, _ = line.split("\t")
            runs.add((run_id.split(".", 1)[1], variant, answer, "%s:%s" % (call, nth),
                      "-" if call2 == "-" else "%s:%s" % (call2, nth2)))
        return runs

    def test_plans(self):
        from_fatal = {("f0.0", "none", "ok", "malloc:1", f) for f in
                      ("malloc:1", "malloc:2", "MessageBoxW:1")}
        text = ("f0.0", "none", "ok", "malloc:1", "MultiByteToWideChar:1")
        other_fatal = ("f2.0", "none", "ok", "CreateWindowExW:1", "GetMessageW:1")
        creation = {("f3.0", "ini", "ok", "CreateFileW:1", f) for f in
                    ("FormatMessageW:1", "LocalFree:1", "LocalFree:2")}
        cancel = ("f3.0.cancel", "ini", "cancel", "CreateFileW:1", "-")
        for mode, want in [((), from_fatal | creation | {text, other_fatal, cancel}),
                           (("--i686",), from_fatal | creation | {cancel})]:
            with self.subTest(mode=mode):
                self.assertEqual(self.planned(*mode), want)


class WindowsChosenRuns(unittest.TestCase):
    def test_only(self):
        lines = printed(plan.cmd_only, ["--times", "2", "ini/CreateFileW:1+malloc:3"])
        self.assertEqual(lines, ["o0.%d\tini\tok\tCreateFileW\t1\tmalloc\t3\t0" % t
                                 for t in (0, 1)])
        with self.assertRaises(SystemExit):
            printed(plan.cmd_only, ["free:1"])  # traced, never failed


class WindowsEmulatedCrashes(unittest.TestCase):
    CRASHED = dict(variant="ini", answer="ok", f1="CreateFileW:1", f2="-", outcome="crash",
                   detail="exit 0xC0000258", emulation="first crash: exit 0xC0000258")

    def test_the_runs_to_confirm(self):
        results = [result_line("f7.0", **self.CRASHED),
                   result_line("s2.f3.0", **dict(self.CRASHED, f2="malloc:4", answer="cancel")),
                   # Made again and sound then; crashed once natively: neither is confirmed.
                   result_line("f8.0", **dict(self.CRASHED, outcome="recovered")),
                   result_line("f9.0", **dict(self.CRASHED, emulation=""))]
        self.assertEqual(planned(plan.cmd_confirm, "a", results), [
            "a.f7.0\tini\tok\tCreateFileW\t1\t-\t0\t0",
            "a.s2.f3.0\tini\tcancel\tCreateFileW\t1\tmalloc\t4\t0"])

    def test_the_same_faults_on_x86_64(self):
        # Where main starts: after three allocations of the i686 C runtime, one of x86_64's.
        def start(*calls):
            return result_line("trace-none", variant="none", answer="ok", outcome="recovered",
                               sequence=",".join(calls + ("MultiByteToWideChar", "malloc")))
        i686 = [start("malloc", "calloc", "malloc", "malloc"),
                result_line("f7.0", **self.CRASHED),
                result_line("f8.0", **dict(self.CRASHED, f1="malloc:5", f2="SetWindowLongW:2")),
                result_line("f9.0", **dict(self.CRASHED, f1="malloc:3"))]  # before main
        x86_64 = [start("calloc", "malloc")]
        self.assertEqual(planned(plan.cmd_confirm, "--on", x86_64, "x", i686), [
            "x.f7.0\tini\tok\tCreateFileW\t1\t-\t0\t0",
            "x.f8.0\tini\tok\tmalloc\t3\tSetWindowLongPtrW\t2\t0"])

    def test_a_crash_stands_when_it_comes_alone_or_on_x86_64(self):
        # (alone, on x86_64: None when not made): the run's outcome
        cases = [(("recovered", "recovered"), "recovered"),
                 (("creation-box", None), "creation-box"),
                 (("recovered", "crash"), "crash"),
                 (("recovered", "hang"), "crash"),
                 (("hang", "recovered"), "crash"),
                 ((None, "recovered"), "crash"),
                 (("silent", "recovered"), "silent")]
        for (alone, native), want in cases:
            with self.subTest(alone=alone, native=native):
                results = [dict(self.CRASHED, id="f7.0")]
                for prefix, outcome in (("a", alone), ("x", native)):
                    if outcome:
                        results.append(dict(self.CRASHED, id=prefix + ".f7.0", outcome=outcome,
                                            detail=""))
                runs = plan.confirm(results, collections.Counter())
                self.assertEqual([r["id"] for r in runs], ["f7.0"])
                self.assertEqual(runs[0]["outcome"], want)
                self.assertEqual(runs[0]["confirmed"].endswith("it stands"), want == "crash")


# ---- Linux: the interposer's logs and the workers' facts, as faults.py reads them

def log(*events):
    """Log lines from (event, {call: count so far})."""
    return "".join(" ".join([event] + ["%s=%d" % c for c in counts.items()]) + "\n"
                   for event, counts in events)


# With no marker: the marker's stage is the window's icons.
PLAIN = log(("stage marker", dict(malloc=10)),
            ("stage window", dict(malloc=16, stat=1)),
            ("stage paint1", dict(malloc=30, stat=1)),
            ("stage paint2", dict(malloc=35, stat=1, cairo_create=1)),
            ("stage after", dict(malloc=40, stat=1, cairo_create=2)),
            ("stage close", dict(malloc=48, stat=1, cairo_create=3)),
            ("end exit", dict(malloc=50, stat=1, cairo_create=3)))
# An INI marker: its load (open, read, close, ten allocations) before the same icons.
INI = log(("stage marker", dict(malloc=10)),
          ("stage window", dict(malloc=26, stat=1, open=1, read=2, close=1)),
          ("stage paint1", dict(malloc=40, stat=1, open=1, read=2, close=1)),
          ("end exit", dict(malloc=44, stat=1, open=1, read=2, close=1)))
# Unreadable, Cancel in its box: the run ends in the marker's stage.
CANCELLED = log(("stage marker", dict(malloc=10)),
                ("box", dict(malloc=13, stat=1, open=1)),
                ("end exit", dict(malloc=14, stat=1, open=1)))


class LinuxFaults(unittest.TestCase):
    def work(self, runs):
        """A work folder with runs/ID/ files: {id: {file: text}}."""
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        for run_id, files in runs.items():
            os.makedirs(os.path.join(work, "runs", run_id))
            for name, text in files.items():
                with open(os.path.join(work, "runs", run_id, name), "w") as out:
                    out.write(text)
        return work

    def test_first_faults(self):
        work = self.work({"trace-none": {"log": PLAIN}, "trace-ini": {"log": INI},
                          "trace-unreadable-cancel": {"log": CANCELLED},
                          "trace-latin1-ini": {"log": INI}})
        runs = collections.defaultdict(list)
        for line in printed(faults.plan_first, work):
            run_id, scenario, fault = line.split()
            call, n = fault.split(":")
            self.assertEqual(run_id, "f-%s-%s-%s" % (scenario, call, n))
            runs[(scenario, call)].append(int(n))
        cases = [
            # Each call to the second paint, the first three of each stage after.
            ("none", "malloc", list(range(1, 39)) + [41, 42, 43, 49, 50]),
            ("none", "stat", [1]),
            ("none", "cairo_create", [1, 2, 3]),
            # A marker: what its stage adds to the plain one's (ten), three of what follows;
            # not its start, the same as without a marker; the first three of the next stages.
            ("ini", "malloc", list(range(11, 24)) + [27, 28, 29, 41, 42, 43]),
            ("ini", "read", [1, 2]),
            ("ini", "stat", [1]),
            # A run that ends in the marker's stage: all of it.
            ("unreadable-cancel", "malloc", [11, 12, 13, 14]),
            ("unreadable-cancel", "open", [1]),
            # The locale's words: the marker's file calls only.
            ("latin1-ini", "open", [1]),
            ("latin1-ini", "read", [1, 2]),
            ("latin1-ini", "close", [1]),
            ("latin1-ini", "malloc", []),
        ]
        for scenario, call, want in cases:
            with self.subTest(scenario=scenario, call=call):
                self.assertEqual(runs.get((scenario, call), []), want)

    def test_second_faults(self):
        def run(fault, at_fault, at_box, kind, text):
            """A first fault's run that reached a box: the calls counted at each."""
            return {"facts": "box 1 %s\nend exit 1\n" % kind, "box1.txt": text,
                    "log": log(("fault %s %s start" % tuple(fault.split(":")), at_fault),
                               ("box", at_box))}
        memory = "Not enough memory for %d bytes."
        work = self.work({
            "f-none-malloc-3": run("malloc:3", dict(malloc=3), dict(malloc=5, stat=1),
                                   "fatal", memory % 12),
            # The same box but for its number: no second faults of its own.
            "f-none-malloc-4": run("malloc:4", dict(malloc=4), dict(malloc=9),
                                   "fatal", memory % 16),
            "f-ini-read-1": run("read:1", dict(read=1), dict(malloc=2, read=1, close=1),
                                "marker",
                                "Cannot read aprilfools.txt: Input/output error." + faults.PRESS),
            # No box: nothing to follow.
            "f-none-stat-1": {"facts": "end exit 0\n", "log": log(("fault stat 1 start", {}))},
        })
        with open(os.path.join(work, "queue"), "w") as out:
            out.write("trace-none none -\nf-none-malloc-3 none malloc:3\n"
                      "f-none-malloc-4 none malloc:4\nf-ini-read-1 ini read:1\n"
                      "f-none-stat-1 none stat:1\n")
        self.assertEqual(sorted(printed(faults.plan_second, work)), sorted([
            "s-none-malloc-3+malloc-4 none malloc:3,malloc:4",
            "s-none-malloc-3+malloc-5 none malloc:3,malloc:5",
            "s-none-malloc-3+stat-1 none malloc:3,stat:1",
            "s-ini-read-1+malloc-1 ini read:1,malloc:1",
            "s-ini-read-1+malloc-2 ini read:1,malloc:2",
            "s-ini-read-1+close-1 ini read:1,close:1",
        ]))


if __name__ == "__main__":
    unittest.main()
