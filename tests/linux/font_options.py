#!/usr/bin/python3
# The caption as the desktop renders text: its letters antialiased, or not, and in subpixel
# colour, or grey, as a GtkLabel's of the same font under the same XSETTINGS. Debian's python3
# with python3-gi.
#
#   font_options.py SETTING WHEN PROGRAM_SHOT LABEL_SHOT BUTTON_LEFT BUTTON_TOP BUTTON_WIDTH
#                   BUTTON_HEIGHT
#
# LABEL_SHOT: tests/desktops/hidpi.py --label, the caption in a GtkLabel. SETTING: what the
# settings manager states, "grey" (antialiased, no subpixel order), "no-antialias"
# (Xft/Antialias 0) or "rgb" (Xft/RGBA "rgb"); the label must show it (else the set-up is
# wrong), and the caption must look as the label does. WHEN names the case in the lines ("at
# start"). Prints PASS or FAIL lines; exits 1 when any failed.
import sys
from collections import Counter

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

# What a label shows under each setting: (antialiased, coloured).
EXPECTED = {"grey": (True, False), "no-antialias": (False, False), "rgb": (True, True)}


def text_looks(path, box=None):
    """(antialiased, coloured, what was seen) of the text in box (x0, y0, x1, y1) of the PNG."""
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    stride, n, data = pixbuf.get_rowstride(), pixbuf.get_n_channels(), pixbuf.get_pixels()
    x0, y0, x1, y1 = box or (0, 0, pixbuf.get_width(), pixbuf.get_height())
    pixels = [tuple(data[y * stride + x * n:y * stride + x * n + 3])
              for y in range(y0, y1) for x in range(x0, x1)]
    background = Counter(pixels).most_common(1)[0][0]
    text = [p for p in pixels if max(abs(a - b) for a, b in zip(p, background)) > 8]
    if not text:
        return None, None, "no text"
    grey = [sum(p) // 3 for p in text]
    darkest, light = min(grey), sum(background) // 3
    # Letters drawn without antialiasing are their colour or the background; antialiased ones
    # have edges of every shade between.
    edges = sum(1 for g in grey if darkest + 32 < g < light - 32)
    chroma = max(max(p) - min(p) for p in text)
    antialiased, coloured = edges > len(text) // 10, chroma > 40
    return antialiased, coloured, "%d of %d text pixels between ink and face, chroma %d" % (
        edges, len(text), chroma)


def main():
    setting, when, program_shot, label_shot = sys.argv[1:5]
    bl, bt, bw, bh = (int(v) for v in sys.argv[5:9])
    case = "%s, %s" % (setting, when)
    # From 3/10 of the button on: the caption, right of the glyph.
    ours = text_looks(program_shot, (bl + 3 * bw // 10, bt + 6, bl + bw - 6, bt + bh - 6))
    label = text_looks(label_shot)

    def words(looks):
        return "%s, %s (%s)" % ("antialiased" if looks[0] else "not antialiased",
                                "coloured" if looks[1] else "grey", looks[2])

    if label[:2] != EXPECTED[setting]:
        print("FAIL set-up, %s: a GtkLabel shows the setting: it is %s" % (case, words(label)))
        return 1
    print("PASS set-up, %s: a GtkLabel shows the setting" % case)
    name = "%s: the caption as the label, %s" % (case, words(label)[:words(label).index(" (")])
    if ours[:2] == label[:2]:
        print("PASS " + name)
        return 0
    print("FAIL %s: it is %s" % (name, words(ours)))
    return 1


if __name__ == "__main__":
    sys.exit(main())
