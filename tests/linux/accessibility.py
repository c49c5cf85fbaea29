"""The Linux program's accessible tree, read through AT-SPI like a screen reader reads it.

    /usr/bin/python3 tests/linux/accessibility.py PID WINDOW_ID CLIENT_X CLIENT_Y

PID is the running program, WINDOW_ID its X window, CLIENT_X/Y the client's place on the screen.
Needs Debian's python3-gi and gir1.2-atspi-2.0, the session's AT-SPI bus, xdotool and
ImageMagick. Prints one "PASS name" or "FAIL name: what differed" line per check; exits 1 when
one failed.
"""
import json
import subprocess
import sys
import tempfile
import time
import warnings
from pathlib import Path

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)

LAYOUT = json.loads((Path(__file__).resolve().parent.parent / "window_layout.json").read_text())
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

failures = 0


def check(name, ok, detail=""):
    global failures
    if ok:
        print(f"PASS {name}", flush=True)
    else:
        failures += 1
        print(f"FAIL {name}: {detail}", flush=True)
    return ok


def extents(acc, coords):
    r = acc.get_extents(coords)
    return (r.x, r.y, r.width, r.height)


def states(acc):
    return {s.value_nick for s in acc.get_state_set().get_states()}


def actions(acc):
    return [acc.get_action_name(i) for i in range(acc.get_n_actions())]


def children(acc):
    return [acc.get_child_at_index(i) for i in range(acc.get_child_count())]


def find_application(pid, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.2)
    return None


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
    subprocess.run(["import", "-window", window_id, f"png:{path}"], check=True)
    for _ in range(30):
        time.sleep(0.15)
        subprocess.run(["import", "-window", window_id, f"png:{path}.next"], check=True)
        if differing_pixels(path, f"{path}.next") == "0":
            break
        subprocess.run(["mv", f"{path}.next", path], check=True)
    return path


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"],
                            capture_output=True, text=True)
    return result.stderr.split(" ")[0].strip()


def main():
    pid, window_id = int(sys.argv[1]), sys.argv[2]
    client_x, client_y = int(sys.argv[3]), int(sys.argv[4])

    app = find_application(pid)
    if not check("the program is on the AT-SPI bus", app is not None,
                 f"no application with process id {pid} within 10 s"):
        return
    frames = [c for c in children(app) if c.get_role() == Atspi.Role.FRAME]
    if not check(f'one frame named "{LAYOUT["name"]}"',
                 len(frames) == 1 and frames[0].get_name() == LAYOUT["name"],
                 f"frames: {[f.get_name() for f in frames]}"):
        return
    check("the frame's description is the message, which Orca speaks with the frame",
          frames[0].get_description() == LAYOUT["message"],
          f"description {frames[0].get_description()!r}")
    areas = children(frames[0])
    client = areas[0] if len(areas) == 1 else None
    if not check("the frame holds the client, a drawing area",
                 client is not None and client.get_role() == Atspi.Role.DRAWING_AREA,
                 f"children: {[(c.get_role_name(), c.get_name()) for c in areas]}"):
        return
    items = children(client)
    roles = [c.get_role() for c in items]
    if not check("the client's children, topmost first: "
                 + ", then ".join(f'{i["role"]} "{i["name"]}"' for i in ITEMS),
                 roles == [ROLES[i["role"]] for i in ITEMS]
                 and [c.get_index_in_parent() for c in items] == list(range(len(ITEMS))),
                 f"roles {[c.get_role_name() for c in items]}, "
                 f"indexes {[c.get_index_in_parent() for c in items]}"):
        return
    by_id = {i["id"]: acc for i, acc in zip(ITEMS, items)}
    button, image = by_id["button"], by_id["picture"]

    for item, acc in zip(ITEMS, items):
        role, (x, y, w, h) = item["role"], shown(item)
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
        s = states(acc)
        check(f"the {role} is enabled and showing, never focusable",
              {"enabled", "sensitive", "showing", "visible"} <= s
              and not s & {"focusable", "focused", "armed"},
              f"states {sorted(s)}")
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

    # Held down with the mouse, the button is armed, and an event says so; released, not.
    armed_events = []
    listener = Atspi.EventListener.new(
        lambda e: armed_events.append(e.detail1) if e.source.get_role() ==
        Atspi.Role.PUSH_BUTTON else None)
    listener.register("object:state-changed:armed")
    pump(0.5, lambda: False)  # the program learns that somebody listens
    subprocess.run(["xdotool", "mousemove", str(client_x + centre[0]), str(client_y + centre[1]),
                    "mousedown", "1"], check=True)
    armed = pump(3, lambda: armed_events[-1:] == [1])
    held = "armed" in states(button)
    subprocess.run(["xdotool", "mouseup", "1", "mousemove", "0", "0"], check=True)
    released = pump(3, lambda: armed_events[-1:] == [0])
    check("held down, the button is armed; released, it is not; events tell both",
          armed and held and released and "armed" not in states(button),
          f"events {armed_events}, armed while held: {held}, after: {sorted(states(button))}")
    listener.deregister("object:state-changed:armed")

    with tempfile.TemporaryDirectory() as work:
        before = capture(window_id, f"{work}/before.png")
        done = button.do_action(0)
        pump(0.5, lambda: False)
        after = capture(window_id, f"{work}/after.png")
        changed = differing_pixels(before, after)
        check('doing "click" succeeds and changes no pixel',
              done and changed == "0", f"do_action {done}, {changed} pixels changed")
    check("the program still runs, its tree as before",
          subprocess.run(["kill", "-0", str(pid)]).returncode == 0
          and client.get_child_count() == len(ITEMS) and button.get_name() == BUTTON_ITEM["name"],
          f"children {client.get_child_count()}")


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # a call that failed is a failed check, not a crash
        check("the AT-SPI checker ends", False, f"{type(e).__name__}: {e}")
    sys.exit(1 if failures else 0)
