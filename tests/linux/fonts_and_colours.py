#!/usr/bin/python3
# Holds the probe's table of colours and fonts, as the screen shows it, to what GTK itself draws:
# a window of real widgets (a text view for the window colours, a button's label for the button
# text, labels in the fonts each row means) is the reference. Debian's python3 with python3-gi.
#
#   fonts_and_colours.py DESCRIPTION PROBE_PNG
#
# DESCRIPTION: what `probe fonts-and-colours --describe` prints; PROBE_PNG: the probe's client.
# Prints one PASS or FAIL line a row; exits 1 when any failed.
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
gi.require_version("Gtk", "3.0")
gi.require_version("Pango", "1.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk, Pango  # noqa: E402

TEXT = "HHHH"
BAND_FONT = "Arial 20px"  # the probe's colour rows: Arial, an em of 20


class Pixels:
    """RGB pixels of a pixbuf, as 0xRRGGBB."""

    def __init__(self, pixbuf):
        self.w, self.h = pixbuf.get_width(), pixbuf.get_height()
        self.stride, self.n = pixbuf.get_rowstride(), pixbuf.get_n_channels()
        self.data = pixbuf.get_pixels()

    def at(self, x, y):
        i = y * self.stride + x * self.n
        return self.data[i] << 16 | self.data[i + 1] << 8 | self.data[i + 2]


def channels(rgb):
    return rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255


def distance(a, b):
    return max(abs(p - q) for p, q in zip(channels(a), channels(b)))


def farthest_from(pixels, box, background):
    """The pixel of box farthest from background: the full-strength ink of text on it."""
    best, best_d = background, -1
    for y in range(box[1], box[3]):
        for x in range(box[0], box[2]):
            d = distance(pixels.at(x, y), background)
            if d > best_d:
                best, best_d = pixels.at(x, y), d
    return best


def ink_box(pixels, box, background):
    """Left, top, right, bottom (exclusive) of what differs from background by half or more of
    the strongest difference, relative to the box's top-left; None for no ink."""
    strongest = distance(farthest_from(pixels, box, background), background)
    xs, ys = [], []
    for y in range(box[1], box[3]):
        for x in range(box[0], box[2]):
            if strongest and 2 * distance(pixels.at(x, y), background) >= strongest:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs) - box[0], min(ys) - box[1], max(xs) + 1 - box[0], max(ys) + 1 - box[1])


def parse_description(text):
    colours, fonts = [], []
    for line in text.splitlines():
        f = line.split()
        rect = lambda s: tuple(int(v) for v in s.split(","))  # noqa: E731
        if f[0] == "colour":
            colours.append({"name": f[1], "swatch": rect(f[2]), "band": rect(f[3]),
                            "fill": f[4], "text": f[5]})
        elif f[0] == "font":
            fonts.append({"name": f[1], "box": rect(f[2]), "face": "" if f[3] == "-" else f[3],
                          "size": f[4], "pixels": int(f[5])})
    return colours, fonts


class Reference(Gtk.Window):
    """The widgets whose drawing the probe's rows must match."""

    def __init__(self, fonts):
        super().__init__(title="Fennrake reference")
        css = Gtk.CssProvider()
        css.load_from_data(b"textview, button label { font: 20px Arial; }")
        Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                                 Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
        grid = Gtk.Grid(row_spacing=8, column_spacing=8, margin=12)
        self.add(grid)
        self.view = Gtk.TextView(editable=False, cursor_visible=False)
        self.view.get_buffer().set_text(TEXT)
        self.button = Gtk.Button(label=TEXT)
        grid.attach(self.view, 0, 0, 1, 1)
        grid.attach(self.button, 1, 0, 1, 1)
        self.labels = []
        for row, font in enumerate(fonts):
            label = Gtk.Label(xalign=0)
            label.set_markup(self.markup(label, font))
            grid.attach(label, 0, row + 1, 2, 1)
            self.labels.append(label)
        self.shot = None

    @staticmethod
    def markup(label, font):
        """kText as the row means it: the face ("" the interface font's) at an em, a cell (the
        em whose ascent and descent add up to it) or the interface font's size."""
        desc = Pango.FontDescription()
        if font["face"]:
            desc.set_family(font["face"])
        if font["size"] == "em":
            desc.set_absolute_size(font["pixels"] * Pango.SCALE)
        elif font["size"] == "cell":
            probe = label.get_pango_context().get_font_description().copy()
            if font["face"]:
                probe.set_family(font["face"])
            probe.set_absolute_size(font["pixels"] * Pango.SCALE)
            metrics = label.get_pango_context().get_metrics(probe, None)
            cell = (metrics.get_ascent() + metrics.get_descent()) / Pango.SCALE
            desc.set_absolute_size(font["pixels"] * font["pixels"] / cell * Pango.SCALE)
        described = desc.to_string()
        return TEXT if not described or described == "Normal" else \
            '<span font_desc="%s">%s</span>' % (GLib.markup_escape_text(described), TEXT)

    def capture(self):
        window = self.get_window()
        self.shot = Pixels(Gdk.pixbuf_get_from_window(window, 0, 0, window.get_width(),
                                                      window.get_height()))

    def box_of(self, widget):
        a = widget.get_allocation()
        return (a.x, a.y, a.x + a.width, a.y + a.height)


def main():
    description, probe_png = sys.argv[1], sys.argv[2]
    colours, fonts = parse_description(open(description).read())
    probe = Pixels(GdkPixbuf.Pixbuf.new_from_file(probe_png))

    ref = Reference(fonts)
    ref.connect("destroy", Gtk.main_quit)
    ref.show_all()

    def drawn():
        Gdk.Display.get_default().sync()
        ref.capture()
        Gtk.main_quit()
        return False

    def painted(clock):
        clock.disconnect(handlers.pop())
        GLib.idle_add(drawn, priority=GLib.PRIORITY_LOW)
        return False

    def mapped(*args):
        clock = ref.get_frame_clock()
        handlers.append(clock.connect("after-paint", painted))
        clock.request_phase(Gdk.FrameClockPhase.PAINT)
        return False

    def late():
        Gtk.main_quit()
        return False
    # Captured once GTK has painted the mapped window (its frame clock's first paint after the
    # map) and the X server has it; at most 10 s (scaled).
    handlers = []
    ref.connect("map-event", mapped)
    GLib.timeout_add_seconds(10 * int(os.environ.get("FENNRAKE_TIME_SCALE", "1")), late)
    Gtk.main()

    shot = ref.shot
    if shot is None:
        print("FAIL the reference window: GTK drew it not within 10 s")
        return 1
    window_bg = shot.at(2, 2)
    view = ref.box_of(ref.view)
    view_bg = shot.at(view[2] - 2, view[3] - 2)
    system = {
        5: view_bg,
        8: farthest_from(shot, view, view_bg),
        15: window_bg,
        18: None,
    }
    button = ref.box_of(ref.button)
    button_bg = shot.at(button[0] + 4, (button[1] + button[3]) // 2)
    label_box = (button[0] + 4, button[1] + 4, button[2] - 4, button[3] - 4)
    system[18] = farthest_from(shot, label_box, button_bg)

    def wanted(shown):
        kind, value = shown.split(":")
        return int(value, 16) if kind == "rgb" else system[int(value)]

    failed = 0

    def check(name, ok, why):
        nonlocal failed
        print(("PASS " if ok else "FAIL ") + name + ("" if ok else ": " + why))
        failed += not ok

    # The swatch is the colour itself; the text, over grey, reaches it at full strength (text
    # is antialiased, so within a few levels).
    grey = 0x808080
    for row in colours:
        fill, text = wanted(row["fill"]), wanted(row["text"])
        sx, sy = (row["swatch"][0] + row["swatch"][2]) // 2, (row["swatch"][1] + row["swatch"][3]) // 2
        got_fill = probe.at(sx, sy)
        got_text = farthest_from(probe, row["band"], grey)
        check("colour %s fills as %s" % (row["name"], row["fill"]), got_fill == fill,
              "swatch #%06X, GTK shows #%06X" % (got_fill, fill))
        check("colour %s writes as %s" % (row["name"], row["text"]), distance(got_text, text) <= 8,
              "text ink #%06X, GTK shows #%06X" % (got_text, text))

    # The text's ink has the size of the reference label's, within a pixel in height (a label's
    # baseline may fall between pixels, which spreads the ink over a row more or less) and a
    # pixel a letter in width.
    form = probe.at(probe.w - 2, probe.h - 2)
    for row, label in zip(fonts, ref.labels):
        got = ink_box(probe, row["box"], form)
        want = ink_box(shot, ref.box_of(label), window_bg)
        if not got or not want:
            check("font %s" % row["name"], False, "no text found (probe %s, GTK %s)" % (got, want))
            continue
        gh, wh = got[3] - got[1], want[3] - want[1]
        gw, ww = got[2] - got[0], want[2] - want[0]
        size = row["size"] + (" %d" % row["pixels"] if row["pixels"] else " size")
        check("font %s is %s at its %s" % (row["name"], row["face"] or "the interface face", size),
              abs(gh - wh) <= 1 and abs(gw - ww) <= len(TEXT),
              "ink %dx%d, GTK's label %dx%d" % (gw, gh, ww, wh))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
