#!/usr/bin/python3
# The window at a device scale of 2 against the same window at scale 1 and a GtkLabel at scale 2:
# laid out exactly twice as large, the picture scaled once from its source, the caption drawn at
# the device's resolution and as sharp as GTK's own text. Debian's python3 with python3-gi.
#
#   hidpi.py SHOT_1X SHOT_2X LABEL_2X BUTTON_LEFT BUTTON_TOP BUTTON_WIDTH BUTTON_HEIGHT
#            PICTURE_WIDTH PICTURE_HEIGHT
#   hidpi.py --label FACE HEIGHT CAPTION
#                       shows CAPTION in a GtkLabel (title "Fennrake label") until closed, in the
#                       font FACE at HEIGHT pixels
#
# SHOT_1X and SHOT_2X: the client at scale 1 and 2; LABEL_2X: the label's window at scale 2.
# Measures in client pixels. Prints PASS or FAIL lines; exits 1 when any failed.
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402


def show_label(face, height, caption):
    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib, Gtk
    window = Gtk.Window(title="Fennrake label", resizable=False)  # floats under sway
    label = Gtk.Label(margin=24)
    label.set_markup('<span font_desc="%s %spx">%s</span>' % (
        GLib.markup_escape_text(face), int(height), GLib.markup_escape_text(caption)))
    window.add(label)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()
    return 0


class Shot:
    def __init__(self, path):
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
        self.w, self.h = pixbuf.get_width(), pixbuf.get_height()
        self.stride, self.n = pixbuf.get_rowstride(), pixbuf.get_n_channels()
        self.data = pixbuf.get_pixels()

    def rgb(self, x, y):
        i = y * self.stride + x * self.n
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def grey(self, x, y):
        r, g, b = self.rgb(x, y)
        return (r + g + b) // 3


def darkest(shot, box):
    return min(shot.grey(x, y) for y in range(box[1], box[3]) for x in range(box[0], box[2]))


def main():
    if sys.argv[1:2] == ["--label"]:
        return show_label(*sys.argv[2:5])
    one, two, label = Shot(sys.argv[1]), Shot(sys.argv[2]), Shot(sys.argv[3])
    bl, bt, bw, bh, pw, ph = (int(v) for v in sys.argv[4:10])
    failed = 0

    def check(name, problem):
        nonlocal failed
        print(("FAIL " if problem else "PASS ") + name + (": " + problem if problem else ""))
        failed += bool(problem)

    check("client %dx%d at scale 2" % (2 * one.w, 2 * one.h),
          "" if (two.w, two.h) == (2 * one.w, 2 * one.h) else "%dx%d" % (two.w, two.h))
    if (two.w, two.h) != (2 * one.w, 2 * one.h):
        return 1

    # Outside the button, each client pixel at scale 1 is the mean of its 2 x 2 device pixels at
    # scale 2, within rounding: the picture was scaled once from the same source at each scale,
    # and everything lies at twice its place.
    worst, where = 0, None
    for y in range(one.h):
        for x in range(one.w):
            if bl <= x < bl + bw and bt <= y < bt + bh:
                continue
            quad = [two.rgb(2 * x + dx, 2 * y + dy) for dy in (0, 1) for dx in (0, 1)]
            for c in range(3):
                d = abs(sum(p[c] for p in quad) / 4 - one.rgb(x, y)[c])
                if d > worst:
                    worst, where = d, (x, y)
    check("outside the button, scale 2 is scale 1 at twice the resolution (picture %dx%d)"
          % (2 * pw, 2 * ph), "" if worst <= 2 else "differs by %.1f at %s" % (worst, where))

    # The caption: not the scale-1 drawing doubled, and its stems as dark as a GtkLabel's of the
    # same font at the same scale (the scale-1 drawing doubled is lighter: its stems are blurred).
    # From 3/10 of the button on: the caption's letters, right of the glyph, which is a bitmap
    # and is doubled, pixel for pixel, at scale 2.
    box = (2 * (bl + 3 * bw // 10), 2 * bt + 8, 2 * (bl + bw) - 8, 2 * (bt + bh) - 8)
    face = two.grey(box[0], box[1])
    same = ink = 0
    for y in range(box[1], box[3]):
        for x in range(box[0], box[2]):
            if two.grey(x, y) < face - 40:  # the caption's ink
                ink += 1
                same += two.rgb(x, y) == one.rgb(x // 2, y // 2)
    check("the caption drawn at the device's resolution, not the scale-1 one doubled",
          "" if ink and same < ink * 0.8 else "%d of %d ink pixels are their scale-1 pixel" % (same, ink))
    caption_dark, label_dark = darkest(two, box), darkest(label, (0, 0, label.w, label.h))
    check("the caption as sharp as a GtkLabel at scale 2 (darkest grey %d, the label's %d)"
          % (caption_dark, label_dark),
          "" if caption_dark <= label_dark + 12 else "its stems are lighter")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
