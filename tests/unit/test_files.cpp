// Small picture files made in memory.
#include "test_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

// Appends the low n bytes of v, lowest first, as BMP and ICO headers need: 54 in 4 bytes becomes
// 36 00 00 00 in hex.
void Le(Bytes& out, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

gfx::Bitmap Gradient(int w, int h, bool with_alpha) {
  gfx::Bitmap b;
  b.width = w;
  b.height = h;
  b.has_alpha = with_alpha;
  b.rgba.resize(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.Pixel(x, y);
      // The casts keep the low byte, so colours repeat in wide pictures: x = 7 gives 280, stored
      // as 24.
      p[0] = std::uint8_t(x * 40);
      p[1] = std::uint8_t(y * 40);
      p[2] = std::uint8_t(x + y);
      // Alpha steps through 255, 225, 195 and 165 along each row, and each row starts one step
      // further on.
      p[3] = with_alpha ? std::uint8_t(255 - 30 * ((x + y) % 4)) : 255;
    }
  return b;
}

Bytes PngFile(const gfx::Bitmap& b, int channels) {
  std::vector<std::uint8_t> pixels;
  // Copies the first `channels` bytes of each 4-byte pixel, so 3 drops the alpha and 4 keeps it.
  for (std::size_t i = 0; i < b.rgba.size(); i += 4)
    pixels.insert(pixels.end(), b.rgba.begin() + i, b.rgba.begin() + i + channels);
  Bytes out;
  // The writer hands its output to the callback, which appends it to `out` through the context
  // pointer, so no file is needed.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
      },
      &out, b.width, b.height, channels, pixels.data(), b.width * channels);
  return out;
}

Bytes BmpFile32(const gfx::Bitmap& b, bool bottom_up) {
  Bytes out = {'B', 'M'};
  std::uint32_t pixel_bytes = std::uint32_t(b.width) * b.height * 4;
  Le(out, 14 + 40 + pixel_bytes, 4);
  Le(out, 0, 4);
  Le(out, 14 + 40, 4);
  Le(out, 40, 4);
  Le(out, std::uint32_t(b.width), 4);
  // A negative height marks a BMP whose rows are stored top row first.
  Le(out, std::uint32_t(bottom_up ? b.height : -b.height), 4);
  Le(out, 1, 2);
  Le(out, 32, 2);
  Le(out, 0, 4);  // BI_RGB
  Le(out, pixel_bytes, 4);
  Le(out, 2835, 4);
  Le(out, 2835, 4);
  Le(out, 0, 4);
  Le(out, 0, 4);
  for (int row = 0; row < b.height; ++row) {
    // File row 0 is the bottom row of a bottom-up picture: with height 3, rows 0, 1, 2 take y = 2,
    // 1, 0.
    int y = bottom_up ? b.height - 1 - row : row;
    for (int x = 0; x < b.width; ++x) {
      const std::uint8_t* p = b.Pixel(x, y);
      // BMP stores blue, green, red. The fourth byte stays 0 for a picture without alpha.
      out.insert(out.end(), {p[2], p[1], p[0], b.has_alpha ? p[3] : std::uint8_t(0)});
    }
  }
  return out;
}

Bytes IcoFileWithPng(const Bytes& png, int side) {
  Bytes out;
  Le(out, 0, 2);
  Le(out, 1, 2);
  Le(out, 1, 2);
  // A side has one byte in the icon directory, where 0 stands for 256.
  out.push_back(std::uint8_t(side == 256 ? 0 : side));
  out.push_back(std::uint8_t(side == 256 ? 0 : side));
  out.push_back(0);
  out.push_back(0);
  Le(out, 1, 2);
  Le(out, 32, 2);
  Le(out, std::uint32_t(png.size()), 4);
  // The PNG starts right after the 6-byte header and the single 16-byte directory entry.
  Le(out, 6 + 16, 4);
  out.insert(out.end(), png.begin(), png.end());
  return out;
}

Bytes ReadSourceFile(const std::string& relative_path) {
  std::string path = std::string(FENNRAKE_SOURCE_DIR) + "/" + relative_path;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
