// PNG (through stb_image_write), BMP and ICO encoders with fixed settings, so output is stable.
#include "encoders.h"

#include <cstdio>
#include <stdexcept>

#include <zlib.h>

#include <cstdlib>

// zlib at its best level packs the art some 15% tighter than stb's own deflate; every byte of
// it ends up in the executable.
static unsigned char* DeflateBest(unsigned char* data, int size, int* out_size, int /*quality*/) {
  // compressBound gives the worst-case size, so the output always fits. compress2 then overwrites
  // capacity with the length actually used.
  uLongf capacity = compressBound(uLong(size));
  auto* out = static_cast<unsigned char*>(std::malloc(capacity));
  if (!out || compress2(out, &capacity, data, uLong(size), Z_BEST_COMPRESSION) != Z_OK) {
    // Serves both failures, since free accepts null. The null result makes the PNG writer report
    // failure, which EncodePng turns into an exception.
    std::free(out);
    return nullptr;
  }
  *out_size = int(capacity);
  // Ownership passes to stb, which releases the buffer with free by default, hence malloc above.
  return out;
}

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
// Has to be defined before the include, because the implementation picks its compressor while it
// is being compiled.
#define STBIW_ZLIB_COMPRESS DeflateBest
#include <stb/stb_image_write.h>

namespace artgen {

namespace {

void AppendToVector(void* context, void* data, int size) {
  // The context is the vector given by EncodePng; appending works however many pieces the data
  // arrives in.
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int width, int height,
                               int channels) {
  // stb receives only a pointer, so a short buffer has to be caught here. The size_t cast makes
  // the whole product wide.
  if (pixels.size() != size_t(width) * height * channels)
    throw std::runtime_error("EncodePng: pixel buffer does not match " + std::to_string(width) +
                             "x" + std::to_string(height) + "x" + std::to_string(channels));
  // These are stb globals, set on every call. DeflateBest ignores the level it is handed; the
  // filter value -1 lets stb choose a filter for each row.
  stbi_write_png_compression_level = 9;
  stbi_write_force_png_filter = -1;
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(AppendToVector, &png, width, height, channels, pixels.data(),
                              width * channels))
    throw std::runtime_error("EncodePng: stb_image_write failed");
  return png;
}

std::vector<uint8_t> EncodeBmp32(const std::vector<uint8_t>& rgba, int width, int height) {
  // Rows of 4-byte pixels already meet BMP's 4-byte row alignment, so no padding is counted or
  // written.
  const uint32_t image_size = uint32_t(width) * height * 4;
  const uint32_t header_size = 14 + 40;
  std::vector<uint8_t> out;
  out.reserve(header_size + image_size);
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  Put32(out, header_size + image_size);
  Put32(out, 0);
  // Offset of the pixels from the start of the file, 54 bytes.
  Put32(out, header_size);
  // BITMAPINFOHEADER
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));  // positive: rows bottom-up
  Put16(out, 1);                 // planes
  Put16(out, 32);                // bits per pixel
  Put32(out, 0);                 // BI_RGB
  Put32(out, image_size);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      // Swaps red and blue, as BMP stores blue first.
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  return out;
}

std::vector<uint8_t> EncodeIcoWithPng(const std::vector<uint8_t>& png, int width, int height) {
  std::vector<uint8_t> out;
  // ICONDIR
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, 1);  // one image
  // ICONDIRENTRY
  out.push_back(uint8_t(width >= 256 ? 0 : width));
  out.push_back(uint8_t(height >= 256 ? 0 : height));
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, uint32_t(png.size()));
  // The image starts right after the 6-byte directory and its single 16-byte entry, at offset 22.
  Put32(out, 6 + 16);
  out.insert(out.end(), png.begin(), png.end());
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot open " + path + " for writing");
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered data and can fail by itself. fclose stands first in the expression so
  // that the file is closed even after a short write.
  written = (std::fclose(file) == 0) && written;
  if (!written) throw std::runtime_error("cannot write " + path);
}

}  // namespace artgen
