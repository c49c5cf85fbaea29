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

// 0x00BBGGRR, or a system colour (high byte 0x80, index in the low byte),
// or colors::kDefault ("whatever the system uses for this").
using Color = std::uint32_t;
namespace colors {
constexpr Color kDefault = 0x20000000;
constexpr Color kSystemFlag = 0x80000000;
constexpr Color kBtnFace = kSystemFlag | 15;  // the standard form colour
constexpr Color kBtnText = kSystemFlag | 18;
constexpr Color kWhite = 0x00FFFFFF;
constexpr Color kBlack = 0x00000000;
}  // namespace colors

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

struct Font {
  std::string name;
  int height = 0;  // negative: character height without internal leading
  Color color = colors::kDefault;
  bool operator==(const Font& o) const { return name == o.name && height == o.height && color == o.color; }
};

}  // namespace gfx
