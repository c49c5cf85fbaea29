// Builds the program's ICO: palette fitting, colour reduction and the icon DIB layout.
#include "icon.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "canvas.h"
#include "emblem.h"
#include "encoders.h"

namespace artgen {

namespace {

// Pixels with less alpha than this are transparent in the AND mask and in palette images.
constexpr uint8_t kOpaqueAlpha = 128;
// 1-bit tones by luminance (0..255): black below kGreyFrom (the blue field, the wings, the
// outline), a 50% checker below kWhiteFrom (the fur, the lower rim), white above (the muzzle,
// the inner ears, the upper rim). 16x16 has no room for the checker: grey is white there.
constexpr int kGreyFrom = 100, kWhiteFrom = 190;
// How much darker than the mean of its 3x3 neighbourhood a light 1-bit pixel may be before it
// counts as outline (black).
constexpr int kEdgeContrast = 20;

struct Color {
  double r = 0, g = 0, b = 0;
};

struct Bin {
  uint32_t rgb;  // 0xRRGGBB
  uint32_t count;
  int Channel(int c) const { return int(rgb >> (16 - 8 * c)) & 0xFF; }
};

double Distance(const Color& a, const Color& b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

Color OfBin(const Bin& bin) { return {double(bin.Channel(0)), double(bin.Channel(1)),
                                      double(bin.Channel(2))}; }

// Colours of the opaque pixels and how often each occurs, in ascending 0xRRGGBB order.
std::vector<Bin> Histogram(const std::vector<uint8_t>& rgba) {
  std::map<uint32_t, uint32_t> counts;
  for (size_t i = 0; i < rgba.size(); i += 4)
    if (rgba[i + 3] >= kOpaqueAlpha)
      ++counts[uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]];
  std::vector<Bin> bins;
  for (const auto& [rgb, count] : counts) bins.push_back({rgb, count});
  return bins;
}

Color Mean(const std::vector<Bin>& bins) {
  Color sum;
  double total = 0;
  for (const Bin& bin : bins) {
    sum.r += double(bin.Channel(0)) * bin.count;
    sum.g += double(bin.Channel(1)) * bin.count;
    sum.b += double(bin.Channel(2)) * bin.count;
    total += bin.count;
  }
  return total > 0 ? Color{sum.r / total, sum.g / total, sum.b / total} : Color{};
}

size_t Nearest(const std::vector<Color>& palette, const Color& color) {
  size_t best = 0;
  for (size_t i = 1; i < palette.size(); ++i)
    if (Distance(palette[i], color) < Distance(palette[best], color)) best = i;
  return best;
}

// Up to `count` colours for the histogram: median cut, then a few rounds of k-means.
std::vector<Color> FitColors(const std::vector<Bin>& histogram, size_t count) {
  std::vector<std::vector<Bin>> boxes{histogram};
  while (boxes.size() < count) {
    // Split the box whose widest channel, times its pixel count, is largest.
    size_t chosen = boxes.size();
    int chosen_channel = 0;
    double chosen_score = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].size() < 2) continue;
      uint64_t pixels = 0;
      for (const Bin& bin : boxes[i]) pixels += bin.count;
      for (int c = 0; c < 3; ++c) {
        auto [low, high] = std::minmax_element(
            boxes[i].begin(), boxes[i].end(),
            [c](const Bin& a, const Bin& b) { return a.Channel(c) < b.Channel(c); });
        const double score = double(high->Channel(c) - low->Channel(c)) * double(pixels);
        if (score > chosen_score) {
          chosen = i;
          chosen_channel = c;
          chosen_score = score;
        }
      }
    }
    if (chosen == boxes.size()) break;  // every colour has a box of its own
    std::vector<Bin>& box = boxes[chosen];
    const int c = chosen_channel;
    std::sort(box.begin(), box.end(), [c](const Bin& a, const Bin& b) {
      return a.Channel(c) != b.Channel(c) ? a.Channel(c) < b.Channel(c) : a.rgb < b.rgb;
    });
    uint64_t total = 0, below = 0;
    for (const Bin& bin : box) total += bin.count;
    size_t cut = 1;
    for (; cut < box.size() - 1; ++cut) {
      below += box[cut - 1].count;
      if (2 * below >= total) break;
    }
    std::vector<Bin> upper(box.begin() + cut, box.end());
    box.resize(cut);
    boxes.push_back(std::move(upper));
  }
  std::vector<Color> colors;
  for (const auto& box : boxes) colors.push_back(Mean(box));

  for (int round = 0; round < 8; ++round) {
    std::vector<std::vector<Bin>> members(colors.size());
    for (const Bin& bin : histogram) members[Nearest(colors, OfBin(bin))].push_back(bin);
    for (size_t i = 0; i < colors.size(); ++i)
      if (!members[i].empty()) colors[i] = Mean(members[i]);
  }
  return colors;
}

uint8_t Round(double value) { return uint8_t(std::clamp(int(value + 0.5), 0, 255)); }

// One image of the icon, ready for the directory and the file.
struct IconImage {
  int size = 0;
  int bits = 0;
  std::vector<uint8_t> data;
};

size_t RowBytes(int width, int bits) { return (size_t(width) * bits + 31) / 32 * 4; }

// BITMAPINFOHEADER with doubled height, palette, colour rows and AND mask rows, all bottom-up.
// `pixel` gives the colour bits of pixel (x, y): a palette index, or 0xAARRGGBB at 32 bits.
template <typename PixelFn>
std::vector<uint8_t> IconDib(const std::vector<uint8_t>& rgba, int size, int bits,
                             const std::vector<Color>& palette, PixelFn pixel) {
  const size_t color_row = RowBytes(size, bits), mask_row = RowBytes(size, 1);
  const size_t color_bytes = color_row * size, mask_bytes = mask_row * size;
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, uint32_t(size));
  Put32(out, uint32_t(2 * size));
  Put16(out, 1);  // planes
  Put16(out, uint32_t(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, uint32_t(color_bytes + mask_bytes));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);  // colours used: all 2^bits
  Put32(out, 0);
  if (bits <= 8) {
    if (palette.size() != (size_t(1) << bits))
      throw std::runtime_error("IconDib: " + std::to_string(bits) + "-bit image needs " +
                               std::to_string(1 << bits) + " palette entries, not " +
                               std::to_string(palette.size()));
    for (const Color& c : palette) out.insert(out.end(), {Round(c.b), Round(c.g), Round(c.r), 0});
  }
  const size_t colors_at = out.size();
  out.resize(colors_at + color_bytes + mask_bytes, 0);
  for (int y = 0; y < size; ++y) {
    uint8_t* color = &out[colors_at + color_row * (size - 1 - y)];
    uint8_t* mask = &out[colors_at + color_bytes + mask_row * (size - 1 - y)];
    for (int x = 0; x < size; ++x) {
      const uint32_t value = pixel(x, y);
      if (bits == 32) {
        color[4 * x] = uint8_t(value);
        color[4 * x + 1] = uint8_t(value >> 8);
        color[4 * x + 2] = uint8_t(value >> 16);
        color[4 * x + 3] = uint8_t(value >> 24);
      } else {
        const int shift = 8 - bits - (x * bits) % 8;
        color[x * bits / 8] |= uint8_t(value << shift);
      }
      if (rgba[(size_t(y) * size + x) * 4 + 3] < kOpaqueAlpha)
        mask[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return out;
}

bool Opaque(const std::vector<uint8_t>& rgba, size_t index) {
  return rgba[index * 4 + 3] >= kOpaqueAlpha;
}

// 1 bit: three tones as above; outlines between light areas stay black; transparent pixels
// are black under a set mask bit.
IconImage Monochrome(int size) {
  const std::vector<uint8_t> rgba = RenderEmblem(size).Bytes();
  std::vector<int> luma(size_t(size) * size, 0);
  for (size_t i = 0; i < luma.size(); ++i)
    if (Opaque(rgba, i))
      luma[i] = (299 * rgba[i * 4] + 587 * rgba[i * 4 + 1] + 114 * rgba[i * 4 + 2]) / 1000;
  auto luma_at = [&](int x, int y) {
    return (x < 0 || y < 0 || x >= size || y >= size) ? 0 : luma[size_t(y) * size + x];
  };
  const std::vector<Color> palette{{0, 0, 0}, {255, 255, 255}};
  IconImage image{size, 1, {}};
  image.data = IconDib(rgba, size, 1, palette, [&](int x, int y) -> uint32_t {
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += luma_at(x + dx, y + dy);
    const int own = luma_at(x, y);
    if (own < kGreyFrom || 9 * (own + kEdgeContrast) < sum) return 0;
    if (own >= kWhiteFrom || size < 32) return 1;
    return uint32_t(x + y) & 1;
  });
  return image;
}

// 4 or 8 bits: black (the transparent colour) and 2^bits - 1 colours fitted to this picture.
IconImage Paletted(int size, int bits) {
  const std::vector<uint8_t> rgba = RenderEmblem(size).Bytes();
  const size_t entries = size_t(1) << bits;
  std::vector<Color> palette{Color{}};
  for (const Color& c : FitColors(Histogram(rgba), entries - 1))
    palette.push_back({double(Round(c.r)), double(Round(c.g)), double(Round(c.b))});
  palette.resize(entries);  // a picture with fewer colours leaves the rest black
  IconImage image{size, bits, {}};
  image.data = IconDib(rgba, size, bits, palette, [&](int x, int y) -> uint32_t {
    const size_t i = size_t(y) * size + x;
    if (!Opaque(rgba, i)) return 0;
    return uint32_t(Nearest(palette, {double(rgba[i * 4]), double(rgba[i * 4 + 1]),
                                      double(rgba[i * 4 + 2])}));
  });
  return image;
}

// 32 bits: straight-alpha BGRA; 256x256 goes in as PNG.
IconImage TrueColor(int size) {
  const std::vector<uint8_t> rgba = RenderEmblem(size).Bytes();
  IconImage image{size, 32, {}};
  if (size >= 256) {
    image.data = EncodePng(rgba, size, size, 4);
    return image;
  }
  image.data = IconDib(rgba, size, 32, {}, [&](int x, int y) -> uint32_t {
    const uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  });
  return image;
}

std::vector<uint8_t> EncodeIco(const std::vector<IconImage>& images) {
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, uint32_t(images.size()));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (const IconImage& image : images) {
    out.push_back(uint8_t(image.size >= 256 ? 0 : image.size));
    out.push_back(uint8_t(image.size >= 256 ? 0 : image.size));
    out.push_back(uint8_t(image.bits < 8 ? 1 << image.bits : 0));  // palette entries
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, uint32_t(image.bits));
    Put32(out, uint32_t(image.data.size()));
    Put32(out, offset);
    offset += uint32_t(image.data.size());
  }
  for (const IconImage& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

}  // namespace

std::vector<uint8_t> BuildProgramIcon() {
  std::vector<IconImage> images;
  for (int size : {256, 48, 32, 16}) images.push_back(Monochrome(size));
  for (int bits : {4, 8})
    for (int size : {48, 32, 16}) images.push_back(Paletted(size, bits));
  for (int size : {256, 48, 32, 16}) images.push_back(TrueColor(size));
  return EncodeIco(images);
}

}  // namespace artgen
