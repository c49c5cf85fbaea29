// Expected picture pixels via fennrake_graphics (kept apart from <windows.h> and its macros).
#include "tests/e2e/expected_picture.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "toolkit/graphics/picture.h"

namespace e2e {

namespace {
// Reads a whole PNG file into memory, has the toolkit decode and scale it, and repacks the result
// into an Image whose pixels are laid out like those of a screen capture. A toolkit Exception is
// rethrown as std::runtime_error with the path in its text. The narrowing below cuts each wide
// character to one byte and serves those messages.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
}  // namespace

Image LoadExpectedPicture(const std::wstring& path, int width, int height) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) throw std::runtime_error("cannot open picture " + Narrow(path));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  gfx::Bitmap scaled;
  try {
    scaled = ScaleBitmap(DecodePng(bytes.data(), bytes.size()), width, height);
  } catch (const Exception& e) {
    throw std::runtime_error("picture " + Narrow(path) + ": " + e.Message());
  }
  if (scaled.width != width || scaled.height != height)
    throw std::runtime_error("ScaleBitmap gave " + std::to_string(scaled.width) + "x" +
                             std::to_string(scaled.height) + " for " + Narrow(path));
  Image image;
  image.width = width;
  image.height = height;
  image.px.resize(std::size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = scaled.Pixel(x, y);
      // The first byte lands in bits 16-23, so bytes 0x12, 0x34, 0x56 become 0x123456, the form
      // DrawImage in harness.cpp produces.
      image.px[std::size_t(y) * width + x] = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
  return image;
}

}  // namespace e2e
