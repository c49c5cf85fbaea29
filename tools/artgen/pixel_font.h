// A bold 7x7 pixel font, advance 8, for the small lines of the title picture.
#pragma once

#include <string>

#include "canvas.h"

namespace artgen {

constexpr int kGlyphSize = 7;
constexpr int kGlyphAdvance = 8;

// True when pixel (x, y) of the glyph for `c` is set; unknown characters are blank.
bool GlyphPixel(char c, int x, int y);

int TextWidth(const std::string& text);

// Draws text with a vertical colour ramp (one colour per glyph row, top to bottom), a
// one-pixel outline all round and a shadow one pixel further down-right.
void DrawText(RgbImage& image, int x, int y, const std::string& text, const Rgb (&ramp)[kGlyphSize],
              Rgb outline, Rgb shadow);

}  // namespace artgen
