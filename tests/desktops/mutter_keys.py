"""Types key combinations into a headless mutter through its remote-desktop interface.

    mutter_keys.py COMBO...     COMBO: keys joined by "+", e.g. alt+F4, super+Up, Return

Each combination is pressed in order and released in reverse. Runs on the session bus of the
compositor (DBUS_SESSION_BUS_ADDRESS); needs /usr/bin/python3 with python3-gi.
"""
import os
import sys

from gi.repository import Gio, GLib

KEYSYMS = {
    "alt": 0xFFE9, "super": 0xFFEB, "shift": 0xFFE1, "ctrl": 0xFFE3,
    "F4": 0xFFC1, "F8": 0xFFC5, "Return": 0xFF0D, "Escape": 0xFF1B,
    "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54,
}
SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = SERVICE + ".Session"
# Each call's deadline, in milliseconds.
DEADLINE = 5000 * int(os.environ.get("FENNRAKE_TIME_SCALE", "1"))


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1:
        return ord(name)
    sys.exit(f"mutter_keys.py: no key named \"{name}\"")


def main(combos):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(path, interface, method, args=None):
        return bus.call_sync(SERVICE, path, interface, method, args, None,
                             Gio.DBusCallFlags.NONE, DEADLINE, None)

    path = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession").unpack()[0]
    call(path, SESSION, "Start")
    try:
        for combo in combos:
            keys = [keysym(name) for name in combo.split("+")]
            for key in keys:
                call(path, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, True)))
            for key in reversed(keys):
                call(path, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, False)))
    finally:
        call(path, SESSION, "Stop")


if __name__ == "__main__":
    main(sys.argv[1:])
