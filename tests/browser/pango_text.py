#!/usr/bin/python3
# What Pango, the Linux program's text, makes of a line in a font at an em in pixels: the
# layout's width and height and the ink's box in it, "width height ink_left ink_top ink_width
# ink_height". Debian's python3 with python3-gi.
#
#   pango_text.py FACE EM TEXT
import sys

import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402

face, em, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
layout = Pango.Layout.new(PangoCairo.FontMap.get_default().create_context())
font = Pango.FontDescription.from_string(face)
font.set_absolute_size(em * Pango.SCALE)
layout.set_font_description(font)
layout.set_text(text, -1)
ink, logical = layout.get_pixel_extents()
print(logical.width, logical.height, ink.x, ink.y, ink.width, ink.height)
