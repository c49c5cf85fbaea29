// File formats the art generator writes: PNG, 32-bit BMP and a PNG-in-ICO icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace artgen {

// Little-endian integers, as the file headers hold them.
inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// PNG bytes for packed pixels with 3 (RGB) or 4 (RGBA) channels.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int width, int height,
                               int channels);
// BITMAPFILEHEADER + 40-byte BITMAPINFOHEADER, 32 bits BI_RGB, bottom-up BGRA, straight alpha.
std::vector<uint8_t> EncodeBmp32(const std::vector<uint8_t>& rgba, int width, int height);
// ICONDIR with one entry whose image is the given PNG (a size of 256 is stored as 0).
std::vector<uint8_t> EncodeIcoWithPng(const std::vector<uint8_t>& png, int width, int height);

// Writes `bytes` to `path`; throws std::runtime_error naming the file on failure.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace artgen
