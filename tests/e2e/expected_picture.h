// The picture the program should show, computed with the toolkit's own decoder and scaler.
#pragma once

#include <string>

#include "tests/e2e/image.h"

namespace e2e {

// Decodes the PNG at `path` and scales it to width x height as the toolkit does.
// Throws std::runtime_error naming the file when it cannot be read or decoded.
Image LoadExpectedPicture(const std::wstring& path, int width, int height);

}  // namespace e2e
