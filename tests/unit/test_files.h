// Small picture files made in memory, for the decoder and stream tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/base/types.h"

using Bytes = std::vector<std::uint8_t>;

// A w x h picture whose pixel (x, y) is (x*40, y*40, x+y, alpha(x, y)) for telling rows apart.
gfx::Bitmap Gradient(int w, int h, bool with_alpha);

Bytes PngFile(const gfx::Bitmap& b, int channels);  // 3: RGB, 4: RGBA
Bytes BmpFile32(const gfx::Bitmap& b, bool bottom_up);
Bytes IcoFileWithPng(const Bytes& png, int side);

Bytes ReadSourceFile(const std::string& relative_path);  // from the source tree
