// Pixel operations on a 32-bit top-down buffer, shared by the widget sets that paint into memory.
#pragma once

#include <cstdint>

#include "widgetset.h"

namespace ws {

// One pixel is 0x00RRGGBB in native byte order (B, G, R, X in memory), the layout of a
// top-down 32-bit DIB section.
struct PixelBuffer {
  int width = 0, height = 0;
  std::uint32_t* pixels = nullptr;  // width * height, not owned
};

constexpr std::uint32_t PackRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}
// A plain 0x00BBGGRR colour to a buffer pixel.
constexpr std::uint32_t PixelFromColor(Color c) {
  return PackRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// r in device pixels, at `scale` device pixels a client pixel.
constexpr Rect ScaledRect(const Rect& r, int scale) {
  return Rect{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
}

void FillPixels(PixelBuffer& dst, const Rect& clip, const Rect& r, std::uint32_t pixel);
// Copies b with its top-left at (x, y); blends with straight alpha where b has alpha.
void DrawPixels(PixelBuffer& dst, const Rect& clip, int x, int y, const Bitmap& b);

// A row of `width` RGBA pixels turned, where it lies, into B, G, R, A in memory with the alpha
// premultiplied: a DIB section's and cairo's ARGB32 (alpha 255 throughout without alpha).
void ToPremultipliedBgra(std::uint8_t* row, int width, bool has_alpha);

}  // namespace ws
