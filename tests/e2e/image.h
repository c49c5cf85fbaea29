// Client-area captures as plain pixels: comparison, region checks and BMP dumps for the e2e driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// 0x00RRGGBB, top-down rows.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t At(int x, int y) const { return px[std::size_t(y) * width + x]; }
  bool operator==(const Image& o) const {
    return width == o.width && height == o.height && px == o.px;
  }
  bool operator!=(const Image& o) const { return !(*this == o); }
};

// Half-open pixel rectangle [left, right) x [top, bottom).
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Difference {
  bool found = false;
  int x = 0, y = 0;
  std::uint32_t expected = 0, actual = 0;
  long count = 0;  // differing pixels in the region
};

// Compares `actual` against `expected` over `region`, skipping `skip` (may be empty).
// Pixel (x, y) of the region is read from expected at (x - origin_x, y - origin_y).
Difference Compare(const Image& expected, const Image& actual, const Box& region,
                   const Box& skip = Box{}, int origin_x = 0, int origin_y = 0);

// Every pixel of `region` equals `color`.
Difference CompareToColor(const Image& actual, const Box& region, std::uint32_t color);

// "first differing pixel x,y expected #RRGGBB actual #RRGGBB (N pixels differ)".
std::string Describe(const Difference& d);
std::string Hex(std::uint32_t rgb);

// Writes a 24-bit bottom-up BMP; returns false when the file cannot be written.
bool SaveBmp(const Image& image, const std::wstring& path);

// Sum of the three channels: brighter is larger.
inline int Brightness(std::uint32_t rgb) {
  return int((rgb >> 16) & 255) + int((rgb >> 8) & 255) + int(rgb & 255);
}

}  // namespace e2e
