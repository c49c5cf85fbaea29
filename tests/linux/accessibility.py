"""The Linux program's accessible tree, read through AT-SPI like a screen reader reads it.

    /usr/bin/python3 tests/linux/accessibility.py [--cases NAME,...] [--title TITLE] COMMAND...

COMMAND starts the program, which the driver starts itself (again after a case that ended it),
on the caller's X display and AT-SPI bus; TITLE is its window's (default the program's). The
cases (CASES, at the end; --cases runs those named) each print "RUN NAME" as they start, then
one "PASS check" or "FAIL check: what differed" line per check; exits 1 when one failed.

Every call into the program is made under a deadline: FENNRAKE_ATSPI_DEADLINE seconds (default
5 times FENNRAKE_TIME_SCALE). A watchdog thread ends the program when a call is still unanswered
then, which makes the call return; its case fails naming the call, and the next case starts the
program anew. (libatspi's own time-out, atspi_set_timeout, is set longer: when it passes first,
most of its getters return an empty value without an error, which would read as a wrong
answer.) Needs Debian's python3-gi and gir1.2-atspi-2.0, xdotool, x11-utils and ImageMagick.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import warnings
from pathlib import Path

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)

LAYOUT = json.loads((Path(__file__).resolve().parent.parent / "window_layout.json").read_text())
TITLE = LAYOUT["title"]
ITEMS = LAYOUT["items"][::-1]  # topmost first, as readers get them
ROLES = {"image": Atspi.Role.IMAGE, "push button": Atspi.Role.PUSH_BUTTON}
ACTIONS = {"image": [], "push button": ["click"]}


def shown(item):
    """x, y, width, height of the item as far as the client, which is the window, shows it."""
    b, client = item["bounds"], LAYOUT["client"]
    return (b["x"], b["y"], min(b["width"], client["width"] - b["x"]),
            min(b["height"], client["height"] - b["y"]))


BUTTON_ITEM = next(i for i in ITEMS if i["id"] == "button")
BUTTON = shown(BUTTON_ITEM)

SCALE = int(os.environ.get("FENNRAKE_TIME_SCALE", "1"))
DEADLINE = float(os.environ.get("FENNRAKE_ATSPI_DEADLINE", 5 * SCALE))
# How long a call may take to return once its program is ended (the bus answers for it at once).
GRACE = 5 * SCALE

failures = 0


def check(name, ok, detail=""):
    global failures
    if ok:
        print(f"PASS {name}", flush=True)
    else:
        failures += 1
        print(f"FAIL {name}: {detail}", flush=True)
    return ok


class NoAnswer(Exception):
    """A call into the program that passed its deadline; the program has been ended."""


class NotAsExpected(Exception):
    """What a case needs is not there; its own check has said so."""


# ---- The program, and the deadline on every call into it

def run(*command):
    """A command of the X server's (not the program's), its output."""
    return subprocess.run(command, capture_output=True, text=True, timeout=10 * SCALE).stdout


class Program:
    def __init__(self, command, title, work):
        self.command, self.title, self.work = command, title, work
        self.process = None
        self.starts = 0
        self.ended_by_deadline = False

    def start(self):
        """Starts it and waits until the window manager has framed its window; sets window_id,
        client_x, client_y. False when no window came."""
        self.starts += 1
        self.ended_by_deadline = False
        self.log = os.path.join(self.work, f"program-{self.starts}.log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(self.command, cwd=self.work, stdout=log,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        end = time.monotonic() + 10 * SCALE
        while time.monotonic() < end and self.process.poll() is None:
            ids = run("xdotool", "search", "--onlyvisible", "--name", f"^{self.title}$").split()
            if ids and "=" in run("xprop", "-id", ids[0], "_NET_FRAME_EXTENTS"):
                self.window_id = ids[0]
                geometry = run("xwininfo", "-id", self.window_id)
                field = lambda name: int(geometry.split(name)[1].split()[0])  # noqa: E731
                self.client_x = field("Absolute upper-left X:")
                self.client_y = field("Absolute upper-left Y:")
                return True
            time.sleep(0.1)
        return False

    def running(self):
        return self.process is not None and self.process.poll() is None

    def end(self):
        """Ends it, and whatever it started, and reaps it."""
        if self.process is None or self.process.poll() is not None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

    def output(self):
        return open(self.log).read().strip()[:300]


class Watchdog:
    """One call at a time is armed with the deadline; one still running then has its program
    ended, and once it has returned, ask() raises NoAnswer. A call that does not return even
    then leaves the driver nothing to go on with: it fails and exits."""

    def __init__(self, program):
        self.program = program
        self.lock = threading.Condition()
        self.armed = None  # (number, what, until)
        self.expired = None  # the number of the call that passed its deadline
        self.calls = 0
        threading.Thread(target=self.watch, daemon=True).start()

    def ask(self, what, function, *args):
        with self.lock:
            self.calls += 1
            number = self.calls
            self.armed = (number, what, time.monotonic() + DEADLINE)
            self.lock.notify()
        error = None
        try:
            result = function(*args)
        except GLib.Error as e:
            error = e
        with self.lock:
            self.armed = None
            expired = self.expired == number
            self.lock.notify()
        if expired:
            raise NoAnswer(f"the program did not answer {what} within {DEADLINE:g} s "
                           "(the program was ended)")
        if error is not None:
            raise error
        return result

    def watch(self):
        with self.lock:
            while True:
                if self.armed is None:
                    self.lock.wait()
                    continue
                number, what, until = self.armed
                if time.monotonic() < until:
                    self.lock.wait(until - time.monotonic())
                    continue
                self.expired = number
                self.program.ended_by_deadline = True
                self.program.end()
                if not self.lock.wait_for(lambda: self.armed is None or self.armed[0] != number,
                                          GRACE):
                    print(f"FAIL {current_case}: {what} did not return within {GRACE} s after "
                          f"the program was ended; the driver cannot go on", flush=True)
                    os._exit(1)


class Remote:
    """An accessible object of the program: each method call made under the deadline, an
    accessible it returns wrapped in turn. LABEL names it in a failure."""

    def __init__(self, acc, label, watchdog):
        self.acc, self.label, self.watchdog = acc, label, watchdog

    def __getattr__(self, method):
        function = getattr(self.acc, method)

        def call(*args):
            shown = ", ".join(getattr(a, "value_nick", None) or str(a) for a in args)
            result = self.watchdog.ask(f"{method}({shown}) on {self.label}", function, *args)
            if isinstance(result, Atspi.Accessible):
                return Remote(result, f"what {method} gave of {self.label}", self.watchdog)
            return result
        return call


# ---- What the cases read

def extents(acc, coords):
    r = acc.get_extents(coords)
    return (r.x, r.y, r.width, r.height)


def states(acc):
    return {s.value_nick for s in acc.get_state_set().get_states()}


def actions(acc):
    return [acc.get_action_name(i) for i in range(acc.get_n_actions())]


def children(acc, label=None):
    found = [acc.get_child_at_index(i) for i in range(acc.get_child_count())]
    if label:
        for i, child in enumerate(found):
            if child is not None:
                child.label = f"{label} {i}"
    return found


def pump(seconds, until):
    """Runs the main context, where AT-SPI events arrive, until until() or the time is up."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end and not until():
        while context.iteration(False):
            pass
        time.sleep(0.02)
    return until()


def capture(window_id, path):
    """The window's pixels once two captures in a row agree."""
    run("import", "-window", window_id, f"png:{path}")
    for _ in range(30 * SCALE):
        time.sleep(0.15)
        run("import", "-window", window_id, f"png:{path}.next")
        if differing_pixels(path, f"{path}.next") == "0":
            break
        os.replace(f"{path}.next", path)
    return path


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"],
                            capture_output=True, text=True, timeout=10 * SCALE)
    return result.stderr.split(" ")[0].strip()


class Session:
    """The program as the cases find it: started when a case needs it and it is not running,
    its tree looked up once per start."""

    def __init__(self, program):
        self.program = program
        self.watchdog = Watchdog(program)
        self.tree = None
        self.tree_problem = None
        self.started = False

    def ask(self, what, function, *args):
        return self.watchdog.ask(what, function, *args)

    def find_tree(self, check):
        """The application, its frame, the client and its two items, each step held to what it
        must be by check(name, ok, detail); NotAsExpected where one is not."""
        def need(name, ok, detail=""):
            if not check(name, ok, detail):
                raise NotAsExpected(name)

        if not self.program.running():
            self.program.end()
            if not self.program.start():
                need("the program shows its window", False,
                     f"no framed window titled \"{self.program.title}\" within {10 * SCALE} s "
                     f"({self.program.output()})")
            self.tree = None
        pid = self.program.process.pid
        app = None
        end = time.monotonic() + 10 * SCALE
        while app is None and time.monotonic() < end:
            desktop = self.ask("get_desktop(0) of the registry", Atspi.get_desktop, 0)
            for i in range(self.ask("get_child_count() on the desktop", desktop.get_child_count)):
                found = self.ask(f"get_child_at_index({i}) on the desktop",
                                 desktop.get_child_at_index, i)
                # The bus daemon answers this one, not the application.
                if found is not None and self.ask(f"get_process_id() of application {i}",
                                                  found.get_process_id) == pid:
                    app = Remote(found, "the application", self.watchdog)
            if app is None:
                time.sleep(0.2)
        need("the program is on the AT-SPI bus", app is not None,
             f"no application with process id {pid} within {10 * SCALE} s")
        frames = [c for c in children(app, "child") if c.get_role() == Atspi.Role.FRAME]
        for frame in frames:
            frame.label = "the frame"
        need(f'one frame named "{LAYOUT["name"]}"',
             len(frames) == 1 and frames[0].get_name() == LAYOUT["name"],
             f"frames: {[f.get_name() for f in frames]}")
        frame = frames[0]
        check("the frame's description is the message, which Orca speaks with the frame",
              frame.get_description() == LAYOUT["message"],
              f"description {frame.get_description()!r}")
        areas = children(frame, "child of the frame")
        client = areas[0] if len(areas) == 1 else None
        need("the frame holds the client, a drawing area",
             client is not None and client.get_role() == Atspi.Role.DRAWING_AREA,
             f"children: {[(c.get_role_name(), c.get_name()) for c in areas]}")
        client.label = "the client"
        items = children(client, "item")
        roles = [c.get_role() for c in items]
        need("the client's children, topmost first: "
             + ", then ".join(f'{i["role"]} "{i["name"]}"' for i in ITEMS),
             roles == [ROLES[i["role"]] for i in ITEMS]
             and [c.get_index_in_parent() for c in items] == list(range(len(ITEMS))),
             f"roles {[c.get_role_name() for c in items]}, "
             f"indexes {[c.get_index_in_parent() for c in items]}")
        for item, acc in zip(ITEMS, items):
            acc.label = f'the {item["role"]} "{item["id"]}"'
        self.tree = (client, dict(zip((i["id"] for i in ITEMS), items)))
        return self.tree

    def items(self):
        """The client and its items, for the cases after the first: the tree is looked up
        again after the program was started anew, its checks quiet unless one fails."""
        if self.tree is not None and self.program.running():
            return self.tree
        if self.tree_problem:
            raise NotAsExpected(self.tree_problem)
        return self.find_tree(lambda name, ok, detail="": ok or check(name, ok, detail))


# ---- The cases

def case_tree(s):
    try:
        s.find_tree(check)
    except NotAsExpected as e:
        s.tree_problem = f"no tree to read (\"{e}\" failed)"


def case_items(s):
    client, accs = s.items()
    client_x, client_y = s.program.client_x, s.program.client_y
    for item in ITEMS:
        acc, role, (x, y, w, h) = accs[item["id"]], item["role"], shown(item)
        check(f'the {role} is named "{item["name"]}", offers the actions {ACTIONS[role]}, and '
              f"lies at {x},{y} {w}x{h} in the window",
              acc.get_name() == item["name"] and actions(acc) == ACTIONS[role]
              and extents(acc, Atspi.CoordType.WINDOW) == (x, y, w, h),
              f"name {acc.get_name()!r}, actions {actions(acc)}, "
              f"extents {extents(acc, Atspi.CoordType.WINDOW)}")
        on_screen = (client_x + x, client_y + y, w, h)
        check(f"the {role} on the screen, at the client's origin {client_x},{client_y} plus "
              f"{x},{y}", extents(acc, Atspi.CoordType.SCREEN) == on_screen,
              f"extents {extents(acc, Atspi.CoordType.SCREEN)}, want {on_screen}")


def case_states(s):
    client, accs = s.items()
    for item in ITEMS:
        found = states(accs[item["id"]])
        check(f'the {item["role"]} is enabled and showing, never focusable',
              {"enabled", "sensitive", "showing", "visible"} <= found
              and not found & {"focusable", "focused", "armed"},
              f"states {sorted(found)}")


def case_hit_test(s):
    client, accs = s.items()
    button, image = accs["button"], accs["picture"]
    centre = (BUTTON[0] + BUTTON[2] // 2, BUTTON[1] + BUTTON[3] // 2)
    hit = client.get_accessible_at_point(centre[0], centre[1], Atspi.CoordType.WINDOW)
    on_picture = client.get_accessible_at_point(40, 40, Atspi.CoordType.WINDOW)
    check("at the button's centre lies the push button, at 40,40 the image",
          hit is not None and hit.get_role() == Atspi.Role.PUSH_BUTTON
          and on_picture is not None and on_picture.get_role() == Atspi.Role.IMAGE,
          f"{hit and hit.get_role_name()} and {on_picture and on_picture.get_role_name()}")
    # A reader that asks each child whether it holds the point finds the same.
    holds = {(name, point): acc.contains(point[0], point[1], Atspi.CoordType.WINDOW)
             for name, acc in (("button", button), ("image", image))
             for point in (centre, (BUTTON[0], BUTTON[1]), (40, 40))}
    check("the image holds no point the button lies over; each holds its own",
          holds == {("button", centre): True, ("button", BUTTON[:2]): True,
                    ("button", (40, 40)): False, ("image", centre): False,
                    ("image", BUTTON[:2]): False, ("image", (40, 40)): True},
          f"{holds}")


def case_armed(s):
    """Held down with the mouse, the button is armed, and an event says so; released, not."""
    client, accs = s.items()
    button = accs["button"]
    centre = (BUTTON[0] + BUTTON[2] // 2, BUTTON[1] + BUTTON[3] // 2)
    events = []
    listener = Atspi.EventListener.new(lambda e: events.append((e.source, e.detail1)))
    s.ask("register(object:state-changed:armed) with the registry", listener.register,
          "object:state-changed:armed")

    def armed_events():
        return [detail for source, detail in events
                if s.ask("get_role() on the event's source", source.get_role) ==
                Atspi.Role.PUSH_BUTTON]
    try:
        # The registry tells the program that somebody listens before it answers this.
        extents(button, Atspi.CoordType.WINDOW)
        x, y = s.program.client_x + centre[0], s.program.client_y + centre[1]
        run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
        armed = pump(3 * SCALE, lambda: armed_events()[-1:] == [1])
        held = "armed" in states(button)
        run("xdotool", "mouseup", "1", "mousemove", "0", "0")
        released = pump(3 * SCALE, lambda: armed_events()[-1:] == [0])
        check("held down, the button is armed; released, it is not; events tell both",
              armed and held and released and "armed" not in states(button),
              f"events {armed_events()}, armed while held: {held}, "
              f"after: {sorted(states(button))}")
    finally:
        run("xdotool", "mouseup", "1", "mousemove", "0", "0")
        s.ask("deregister(object:state-changed:armed) with the registry", listener.deregister,
              "object:state-changed:armed")


def case_click(s):
    client, accs = s.items()
    button = accs["button"]
    with tempfile.TemporaryDirectory() as work:
        before = capture(s.program.window_id, f"{work}/before.png")
        done = button.do_action(0)
        pump(0.5 * SCALE, lambda: False)  # time for a change a click must not make
        after = capture(s.program.window_id, f"{work}/after.png")
        changed = differing_pixels(before, after)
        check('doing "click" succeeds and changes no pixel',
              done and changed == "0", f"do_action {done}, {changed} pixels changed")


def case_still_runs(s):
    program = s.program
    if program.starts and not program.running() and not program.ended_by_deadline:
        check("the program still runs, its tree as before", False,
              f"it ended, exit code {program.process.returncode} ({program.output()})")
        return
    client, accs = s.items()
    check("the program still runs, its tree as before",
          s.program.running() and client.get_child_count() == len(ITEMS)
          and accs["button"].get_name() == BUTTON_ITEM["name"],
          f"running: {s.program.running()}, children {client.get_child_count()}")


CASES = [("tree", case_tree), ("items", case_items),
         ("states", case_states), ("hit-test", case_hit_test), ("armed", case_armed),
         ("click", case_click), ("still-runs", case_still_runs)]
current_case = None


def main():
    global current_case
    args = sys.argv[1:]
    wanted = [name for name, _ in CASES]
    title = TITLE
    while args and args[0].startswith("--"):
        option, value = args[0], args[1]
        args = args[2:]
        if option == "--cases":
            wanted = value.split(",")
        elif option == "--title":
            title = value
    if not args or set(wanted) - {name for name, _ in CASES}:
        sys.exit(__doc__)
    Atspi.set_timeout(int((DEADLINE + GRACE) * 1000), int((DEADLINE + GRACE) * 1000))
    with tempfile.TemporaryDirectory(prefix="fennrake-a11y-") as work:
        program = Program(args, title, work)
        session = Session(program)
        try:
            for name, case in CASES:
                if name not in wanted:
                    continue
                current_case = name
                print(f"RUN {name}", flush=True)
                try:
                    case(session)
                except NoAnswer as e:
                    check(name, False, str(e))
                except NotAsExpected as e:
                    print(f"SKIP {name}: {e}", flush=True)
                except Exception as e:  # a call that failed is a failed check, not a crash
                    check(name, False, f"{type(e).__name__}: {e}")
        finally:
            program.end()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
