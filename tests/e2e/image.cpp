// Pixel comparison and BMP output for captures.
#include "tests/e2e/image.h"

#include <cstdio>

namespace e2e {

// The region is in `actual`'s coordinates and only `expected` is shifted: with origin (10, 20),
// pixel (12, 25) of `actual` is checked against (2, 5) of `expected`. Neither image is
// range-checked, so the region must fit in both.
Difference Compare(const Image& expected, const Image& actual, const Box& region, const Box& skip,
                   int origin_x, int origin_y) {
  Difference d;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) {
      if (skip.Contains(x, y)) continue;
      std::uint32_t want = expected.At(x - origin_x, y - origin_y), got = actual.At(x, y);
      if (want == got) continue;
      // The count starts at 0 here because the increment below also counts this first pixel.
      if (!d.found) d = Difference{true, x, y, want, got, 0};
      ++d.count;
    }
  }
  return d;
}

// An empty region reports no difference.
Difference CompareToColor(const Image& actual, const Box& region, std::uint32_t color) {
  Difference d;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) {
      std::uint32_t got = actual.At(x, y);
      if (got == color) continue;
      if (!d.found) d = Difference{true, x, y, color, got, 0};
      ++d.count;
    }
  }
  return d;
}

std::string Hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xFFFFFF));
  return text;
}

std::string Describe(const Difference& d) {
  if (!d.found) return "no difference";
  return "first differing pixel " + std::to_string(d.x) + "," + std::to_string(d.y) + " expected " +
         Hex(d.expected) + " actual " + Hex(d.actual) + " (" + std::to_string(d.count) +
         " pixels differ)";
}

bool SaveBmp(const Image& image, const std::wstring& path) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
  const int row_bytes = (image.width * 3 + 3) & ~3;
  const std::uint32_t data_size = std::uint32_t(row_bytes) * image.height;
  std::uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = std::uint8_t(v >> (8 * i));
  };
  put32(2, 54 + data_size);
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(image.width));
  // A positive height means bottom-up rows, hence the loop below that starts at the last one.
  put32(22, std::uint32_t(image.height));
  header[26] = 1;
  header[28] = 24;
  put32(34, data_size);
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  std::vector<std::uint8_t> row(row_bytes, 0);
  for (int y = image.height - 1; ok && y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t p = image.At(x, y);
      // Blue goes first, then green and red; padding bytes keep the zeros the row was made with.
      row[x * 3] = std::uint8_t(p);
      row[x * 3 + 1] = std::uint8_t(p >> 8);
      row[x * 3 + 2] = std::uint8_t(p >> 16);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // Closing comes first so that it happens after a failed write too, and because buffered data may
  // only fail to reach the disk here.
  return std::fclose(f) == 0 && ok;
}

}  // namespace e2e
