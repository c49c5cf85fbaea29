// Plain graphics data: rectangles, colours, fonts and RGBA bitmaps. No operating system here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Intersect(const Rect& o) const {
    Rect r{left > o.left ? left : o.left, top > o.top ? top : o.top,
           right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
    return r.Empty() ? Rect{} : r;
  }
  // The smallest rectangle holding both.
  Rect Union(const Rect& o) const {
    if (o.Empty()) return *this;
    if (Empty()) return o;
    return Rect{left < o.left ? left : o.left, top < o.top ? top : o.top,
                right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom};
  }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// A colour is one of three kinds:
//   - plain: 0x00BBGGRR;
//   - a system colour: kSystemFlag with the SystemColor in the low byte; every widget set gives
//     the four below the system's (or its theme's) value at the time it draws;
//   - colors::kDefault: what the system uses where the colour is used, which is kBtnFace for a
//     fill and kBtnText for text.
// Any other value (a system index that is none of the four, another high byte) draws as
// kDefault does.
using Color = std::uint32_t;

// The system colours, by their Windows indices.
enum class SystemColor : std::uint8_t {
  kWindow = 5,       // the background of text areas and lists
  kWindowText = 8,   // text on kWindow
  kBtnFace = 15,     // the standard form colour, and the face of buttons
  kBtnText = 18,     // text on kBtnFace
};

namespace colors {
constexpr Color kDefault = 0x20000000;
constexpr Color kSystemFlag = 0x80000000;
constexpr Color System(SystemColor s) { return kSystemFlag | Color(s); }
constexpr Color kWindow = System(SystemColor::kWindow);
constexpr Color kWindowText = System(SystemColor::kWindowText);
constexpr Color kBtnFace = System(SystemColor::kBtnFace);
constexpr Color kBtnText = System(SystemColor::kBtnText);
constexpr Color kWhite = 0x00FFFFFF;
constexpr Color kBlack = 0x00000000;
}  // namespace colors

constexpr bool IsPlainColor(Color c) { return (c & 0xFF000000) == 0; }

// The system colour a colour that is not plain draws as; `fallback` is what kDefault means
// where it is used (kBtnFace for a fill, kBtnText for text).
constexpr SystemColor SystemColorOf(Color c, SystemColor fallback) {
  if ((c & 0xFFFFFF00) != colors::kSystemFlag) return fallback;
  switch (SystemColor(c & 0xFF)) {
    case SystemColor::kWindow:
    case SystemColor::kWindowText:
    case SystemColor::kBtnFace:
    case SystemColor::kBtnText: return SystemColor(c & 0xFF);
  }
  return fallback;
}

// Straight (not premultiplied) RGBA, top-down rows, 4 bytes a pixel: R, G, B, A.
struct Bitmap {
  int width = 0, height = 0;
  bool has_alpha = false;  // false: A is 255 everywhere and is ignored
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* Pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
  std::uint8_t* Pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
  // A positive size with a pixel for every place in it: what may be drawn.
  bool Valid() const {
    return width > 0 && height > 0 &&
           rgba.size() / 4 / std::size_t(width) >= std::size_t(height);
  }
};

// A picture's pixels handed over a row at a time, made as they are asked for, so that they
// are never held whole on the way to where they are kept. Rows may be asked for in any order.
class PixelRows {
 public:
  PixelRows(int w, int h, bool alpha) : width(w), height(h), has_alpha(alpha) {}
  virtual ~PixelRows() = default;
  const int width, height;
  const bool has_alpha;  // false: A is 255 everywhere
  // Row y, width * 4 bytes as a Bitmap holds them, into `rgba`.
  virtual void Row(int y, std::uint8_t* rgba) const = 0;
};

// All of `rows` in one bitmap.
inline Bitmap GatherRows(const PixelRows& rows) {
  Bitmap b;
  b.width = rows.width;
  b.height = rows.height;
  b.has_alpha = rows.has_alpha;
  b.rgba.resize(std::size_t(rows.width) * rows.height * 4);
  if (rows.width > 0)
    for (int y = 0; y < rows.height; ++y) rows.Row(y, b.Pixel(0, y));
  return b;
}

// A font as controls ask for it; every widget set honours these meanings.
struct Font {
  // A face name. Empty, or "default" (the name a new control's font starts with): the desktop's
  // interface font (Windows: the message font; GTK: the gtk-font-name setting).
  std::string name;
  // In pixels. Negative: the character height, the em without internal leading (-13: an em of
  // 13). Positive: the cell height, ascent plus descent with the internal leading. Zero: the
  // size of the desktop's interface font.
  int height = 0;
  Color color = colors::kDefault;  // kDefault: kBtnText
  bool UsesDefaultFace() const { return name.empty() || name == kDefaultFace; }
  std::string Face() const { return UsesDefaultFace() ? std::string() : name; }  // "": default
  bool operator==(const Font& o) const { return name == o.name && height == o.height && color == o.color; }
  static constexpr char kDefaultFace[] = "default";
};

}  // namespace gfx
