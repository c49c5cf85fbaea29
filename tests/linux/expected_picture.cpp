// Writes the title picture as the toolkit shows it, decoded and scaled by its own code, as PPM.
//
//   linux_expected_picture PNG WIDTH HEIGHT OUT.ppm
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/graphics/picture.h"

// Runs one straight pass from file bytes through a decoded and scaled bitmap to binary pixels, and
// stops at the first step that fails. Exit code 2 means a wrong argument count, 1 a failed step.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PNG WIDTH HEIGHT OUT.ppm\n", argv[0]);
    return 2;
  }
  const std::string png_path = argv[1], out_path = argv[4];
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  std::ifstream in(png_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", png_path.c_str());
    return 1;
  }
  // The stream-buffer iterator skips no whitespace, so bytes such as 0x0A inside the PNG survive.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  gfx::Bitmap scaled;
  try {
    scaled = ScaleBitmap(DecodePng(bytes.data(), bytes.size()), width, height);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", png_path.c_str(), e.what());
    return 1;
  }
  // The loop below walks the requested size, so a smaller bitmap would be read past its pixels.
  if (scaled.width != width || scaled.height != height) {
    std::fprintf(stderr, "ScaleBitmap gave %dx%d for %s\n", scaled.width, scaled.height,
                 png_path.c_str());
    return 1;
  }
  std::ofstream out(out_path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  // P6 takes three bytes a pixel, row by row from the top; the bitmap's fourth is left out.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.write(reinterpret_cast<const char*>(scaled.Pixel(x, y)), 3);
  // A failed open also shows here, since the stream stays failed.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
