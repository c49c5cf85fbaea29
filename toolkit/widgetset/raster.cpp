// Pixel operations on a 32-bit top-down buffer.
#include "raster.h"

namespace ws {

namespace {

// Fills rectangles and draws RGBA bitmaps into a pixel buffer the caller owns, and converts single
// rows in place. Both drawing functions cut their target to the clip and the buffer here first, so
// their loops need no bounds checks and do nothing when no part is left.
Rect Bounded(const PixelBuffer& dst, const Rect& clip, const Rect& r) {
  return r.Intersect(clip).Intersect(Rect{0, 0, dst.width, dst.height});
}

// (a * b + 127) / 255 without a division.
inline std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
  // Adding the high byte back makes up for dividing by 256: 255 * 255 gives 255, and 200 * 128
  // gives 100.
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace

void FillPixels(PixelBuffer& dst, const Rect& clip, const Rect& r, std::uint32_t pixel) {
  Rect a = Bounded(dst, clip, r);
  for (int y = a.top; y < a.bottom; ++y) {
    std::uint32_t* row = dst.pixels + std::size_t(y) * dst.width;
    for (int x = a.left; x < a.right; ++x) row[x] = pixel;
  }
}

void DrawPixels(PixelBuffer& dst, const Rect& clip, int x, int y, const Bitmap& b) {
  Rect a = Bounded(dst, clip, Rect{x, y, x + b.width, y + b.height});
  for (int dy = a.top; dy < a.bottom; ++dy) {
    std::uint32_t* row = dst.pixels + std::size_t(dy) * dst.width;
    // Skips the source pixels that were cut off: drawn at x = -5, a row starts at its sixth pixel.
    const std::uint8_t* src = b.Pixel(a.left - x, dy - y);
    for (int dx = a.left; dx < a.right; ++dx, src += 4) {
      if (!b.has_alpha || src[3] == 255) {
        row[dx] = PackRgb(src[0], src[1], src[2]);
        continue;
      }
      std::uint32_t alpha = src[3];
      if (alpha == 0) continue;
      std::uint32_t under = row[dx], inv = 255 - alpha;
      std::uint32_t r = MulDiv255(src[0], alpha) + MulDiv255((under >> 16) & 0xFF, inv);
      std::uint32_t g = MulDiv255(src[1], alpha) + MulDiv255((under >> 8) & 0xFF, inv);
      std::uint32_t bl = MulDiv255(src[2], alpha) + MulDiv255(under & 0xFF, inv);
      row[dx] = PackRgb(r > 255 ? 255 : r, g > 255 ? 255 : g, bl > 255 ? 255 : bl);
    }
  }
}

void ToPremultipliedBgra(std::uint8_t* p, int width, bool has_alpha) {
  for (int x = 0; x < width; ++x, p += 4) {
    const std::uint8_t a = has_alpha ? p[3] : 255;
    auto premultiply = [a](std::uint8_t v) { return std::uint8_t((v * a + 127) / 255); };
    // Copied out first, because red and blue change places and writing p[0] would overwrite the
    // red still needed for p[2].
    const std::uint8_t r = p[0], g = p[1], b = p[2];
    p[0] = premultiply(b), p[1] = premultiply(g), p[2] = premultiply(r), p[3] = a;
  }
}

}  // namespace ws
