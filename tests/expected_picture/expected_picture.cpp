// The title picture as the window must show it: decoded and scaled by the toolkit.
#include "tests/expected_picture/expected_picture.h"

#include <stdexcept>

#include "tests/window_geometry.h"
#include "toolkit/graphics/picture.h"

namespace expected_picture {

Picture ScaledTitle(const std::string& png_file) {
  using window_geometry::kPictureWidth, window_geometry::kPictureHeight;
  gfx::Bitmap scaled;
  try {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png_file.data());
    scaled = ScaleBitmap(DecodePng(bytes, png_file.size()), kPictureWidth, kPictureHeight);
  } catch (const Exception& e) {
    throw std::runtime_error(std::string(kTitlePath) + ": " + e.Message());
  }
  if (scaled.width != kPictureWidth || scaled.height != kPictureHeight)
    throw std::runtime_error("ScaleBitmap gave " + std::to_string(scaled.width) + "x" +
                             std::to_string(scaled.height) + " for " + kTitlePath);
  Picture picture;
  picture.width = scaled.width;
  picture.height = scaled.height;
  picture.rgb.reserve(std::size_t(scaled.width) * scaled.height * 3);
  for (std::size_t i = 0; i < scaled.rgba.size(); i += 4)
    picture.rgb.insert(picture.rgb.end(), &scaled.rgba[i], &scaled.rgba[i] + 3);
  return picture;
}

std::string Ppm(const Picture& picture) {
  std::string ppm = "P6\n" + std::to_string(picture.width) + " " +
                    std::to_string(picture.height) + "\n255\n";
  return ppm.append(picture.rgb.begin(), picture.rgb.end());
}

}  // namespace expected_picture
