// File formats the art generator writes: PNG, 32-bit BMP and a PNG-in-ICO icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace artgen {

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
