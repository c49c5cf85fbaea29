// The title picture as the window must show it, for every suite that checks the window's pixels.
// Plain data only: no toolkit or OS header, so it sits beside <windows.h> in the Wine driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace expected_picture {

// The art, from the repository's root.
constexpr char kTitlePath[] = "ui/art/title.png";

// RGB, top-down rows.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {  // 0x00RRGGBB
    const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }
};

// title.png's bytes, decoded and scaled by the toolkit to the picture's size in the window.
// Throws std::runtime_error saying what is wrong with the file.
Picture ScaledTitle(const std::string& png_file);

// The picture as a binary PPM file.
std::string Ppm(const Picture& picture);

}  // namespace expected_picture
