// The table of colours and fonts that the probe's fonts-and-colours mode paints, with what each
// row must look like on screen by the meanings of toolkit/base/types.h. The suites that check
// the screen take the places and the expectations from here (the Linux suite through the
// probe's --describe).
#pragma once

#include <cstdint>

#include "toolkit/base/types.h"

namespace fonts_and_colours {

constexpr int kClientWidth = 440, kClientHeight = 360;
constexpr char kText[] = "HHHH";

// What a row must show: a plain 0x00RRGGBB, or one of the system's colours by its Windows
// index (5 window, 8 window text, 15 button face, 18 button text).
struct Shown {
  bool system;
  std::uint32_t value;
};
constexpr Shown Rgb(std::uint32_t rgb) { return {false, rgb}; }
constexpr Shown System(int index) { return {true, std::uint32_t(index)}; }

// A swatch filled with the colour, and kText in Arial -20 of the colour over a band of grey.
struct ColourRow {
  const char* name;
  gfx::Color color;
  Shown fill, text;
};
constexpr gfx::Color kBandGrey = 0x00808080;
inline constexpr ColourRow kColourRows[] = {
    {"plain", 0x00336699, Rgb(0x996633), Rgb(0x996633)},
    {"clWindow", gfx::colors::kWindow, System(5), System(5)},
    {"clWindowText", gfx::colors::kWindowText, System(8), System(8)},
    {"clBtnFace", gfx::colors::kBtnFace, System(15), System(15)},
    {"clBtnText", gfx::colors::kBtnText, System(18), System(18)},
    {"clDefault", gfx::colors::kDefault, System(15), System(18)},
    {"system-index-13", gfx::colors::kSystemFlag | 13, System(15), System(18)},
    {"high-byte-01", 0x01000005, System(15), System(18)},
};
constexpr gfx::Rect SwatchOf(int row) { return {10, 10 + row * 30, 50, 34 + row * 30}; }
constexpr gfx::Rect BandOf(int row) { return {60, 8 + row * 30, 200, 36 + row * 30}; }
constexpr int kBandTextInset = 6;  // from the band's left edge
inline gfx::Font BandFont(gfx::Color color) { return {"Arial", -20, color}; }

// kText in the font, in its default colour on the form colour, from the box's top-left. It
// must render as `face` ("": the desktop's interface face) at `size`.
enum class Size { kEm, kCell, kInterface };  // `pixels` the em; the cell; the interface font's
struct FontRow {
  const char* name;
  gfx::Font font;
  const char* face;
  Size size;
  int pixels;
};
inline const FontRow kFontRows[] = {
    {"em-40", {"Arial", -40}, "Arial", Size::kEm, 40},
    {"cell-40", {"Arial", 40}, "Arial", Size::kCell, 40},
    {"arial-interface-size", {"Arial", 0}, "Arial", Size::kInterface, 0},
    {"empty-face", {"", 0}, "", Size::kInterface, 0},
    {"default-face", {"default", 0}, "", Size::kInterface, 0},
    {"default-face-em-24", {"default", -24}, "", Size::kEm, 24},
};
constexpr gfx::Rect TextBoxOf(int row) { return {220, 10 + row * 56, 430, 62 + row * 56}; }

}  // namespace fonts_and_colours
