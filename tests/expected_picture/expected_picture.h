// The title picture as the window must show it, for every suite that checks the window's pixels.
// Plain data only: no toolkit or OS header, so it sits beside <windows.h> in the Wine driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace expected_picture {

// The art, from the repository's root, and beside it the digest of the title picture as the
// window shows it: written by kUpdateCommand once the picture was held to ImageMagick's.
constexpr char kArtFolder[] = "ui/art";
constexpr char kTitleName[] = "title.png";
constexpr char kDigestName[] = "title-585x512.sha256";
constexpr char kUpdateCommand[] = "cmake --build --preset native --target title-digest";

// RGB, top-down rows.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {  // 0x00RRGGBB
    const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }
};

// title.png's bytes, decoded and scaled by the toolkit to the picture's size in the window, and
// held to the digest file's text. Throws std::runtime_error saying what is wrong: the file, or
// a picture that is not the digest's (a changed scaler or changed art), with kUpdateCommand.
Picture ExpectedTitle(const std::string& png_file, const std::string& digest_file);

// The same, not held to the digest: for checking the scaling against another resampler.
Picture ScaledTitle(const std::string& png_file);

// The picture as a binary PPM file.
std::string Ppm(const Picture& picture);

}  // namespace expected_picture
