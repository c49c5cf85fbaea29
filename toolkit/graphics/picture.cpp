// Picture decoding, placement and area-averaging scaling.
#include "toolkit/graphics/picture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" void fennrake_stbi_clear_failure(void);

namespace {

// The decoder's reason for its last failure, in our words for a lack of memory.
std::string DecoderFailure() {
  const char* reason = stbi_failure_reason();
  if (!reason || std::strcmp(reason, "outofmem") == 0) return "PNG: not enough memory";
  return std::string("PNG: ") + reason;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

// Walks the chunks up to IEND and refuses what stb_image mishandles: a chunk longer than the
// data left (it would reserve that much memory first) and an empty first IDAT chunk (it would
// copy into a buffer that is still null: undefined behaviour). Neither is a valid file.
void CheckPngChunks(const std::uint8_t* data, std::size_t size) {
  bool image_data_seen = false;
  for (std::size_t at = 8; size - at >= 8;) {
    std::uint32_t length = std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
                           std::uint32_t(data[at + 2]) << 8 | data[at + 3];
    const std::uint8_t* type = data + at + 4;
    if (std::memcmp(type, "IEND", 4) == 0) return;
    if (length > size - at - 8)
      throw EInvalidGraphic("PNG: chunk at byte " + std::to_string(at) + " runs past the end");
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (!image_data_seen && length == 0) throw EInvalidGraphic("PNG: empty first IDAT chunk");
      image_data_seen = true;
    }
    at += 8 + std::size_t(length);
    if (size - at < 4) return;
    at += 4;  // CRC
  }
}

// A 32-bit DIB (BITMAPINFOHEADER or later) without the file header, as BMP files and icon
// entries hold it. An icon entry's height counts the AND mask too; pass its real height.
gfx::Bitmap DecodeDib(const std::uint8_t* data, std::size_t size, std::size_t pixel_offset,
                     int icon_height, const char* what) {
  if (size < 40) throw EInvalidGraphic(std::string(what) + ": header truncated");
  std::uint32_t header_size = Le32(data);
  if (header_size < 40 || header_size > size)
    throw EInvalidGraphic(std::string(what) + ": unknown header size " + std::to_string(header_size));
  std::int32_t width = std::int32_t(Le32(data + 4));
  std::int64_t height = std::int32_t(Le32(data + 8));  // wide enough to negate
  std::uint16_t bits = Le16(data + 14);
  std::uint32_t compression = Le32(data + 16);
  if (bits != 32)
    throw EInvalidGraphic(std::string(what) + ": " + std::to_string(bits) +
                          " bits per pixel (only 32 are supported)");
  if (compression != 0 && compression != 3)  // BI_RGB, BI_BITFIELDS
    throw EInvalidGraphic(std::string(what) + ": compressed bitmaps are not supported");
  bool bottom_up = height > 0;
  if (icon_height) height = icon_height;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    throw EInvalidGraphic(std::string(what) + ": bad size " + std::to_string(width) + " x " +
                          std::to_string(height));
  std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  if (compression == 3) {
    // Masks follow a 40-byte header, or sit inside a V4/V5 header.
    if (header_size == 40) {
      if (size < 52) throw EInvalidGraphic(std::string(what) + ": colour masks truncated");
      if (pixel_offset < 52) pixel_offset = 52;
    } else if (header_size < 56) {
      throw EInvalidGraphic(std::string(what) + ": colour masks truncated");
    }
    for (int i = 0; i < (header_size >= 56 ? 4 : 3); ++i) masks[i] = Le32(data + 40 + 4 * i);
    if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF ||
        (masks[3] != 0xFF000000 && masks[3] != 0))
      throw EInvalidGraphic(std::string(what) + ": colour masks other than BGRA");
  }
  std::size_t row_bytes = std::size_t(width) * 4;
  if (pixel_offset > size || (size - pixel_offset) / row_bytes < std::size_t(height))
    throw EInvalidGraphic(std::string(what) + ": pixel data truncated");
  gfx::Bitmap b;
  b.width = width;
  b.height = int(height);
  b.rgba.resize(row_bytes * height);
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = data + pixel_offset + row_bytes * (bottom_up ? height - 1 - y : y);
    std::uint8_t* dst = b.Pixel(0, y);
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
      any_alpha |= src[3] != 0;
    }
  }
  // A 32-bit image whose alpha is zero everywhere carries no alpha: it is opaque.
  if (masks[3] == 0 || !any_alpha) {
    for (std::size_t i = 3; i < b.rgba.size(); i += 4) b.rgba[i] = 255;
  } else {
    b.has_alpha = true;
  }
  return b;
}

}  // namespace

gfx::Bitmap DecodePng(const std::uint8_t* data, std::size_t size) {
  if (!IsPng(data, size)) throw EInvalidGraphic("PNG: bad signature");
  if (size > 0x7FFFFFFF) throw EInvalidGraphic("PNG: too large");
  CheckPngChunks(data, size);
  int w = 0, h = 0, channels = 0;
  fennrake_stbi_clear_failure();
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels))
    throw EInvalidGraphic(DecoderFailure());
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
    throw EInvalidGraphic("PNG: bad size " + std::to_string(w) + " x " + std::to_string(h));
  // The bitmap is made before the decoder's buffers, so that they lie above it and are given
  // back whole when freed, rather than leave holes under a picture that stays.
  gfx::Bitmap b;
  b.rgba.resize(std::size_t(w) * h * 4);
  // In the file's own channels, widened here: the decoder would widen into a buffer of its own.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, int(size), &w, &h, &channels, 0), stbi_image_free);
  if (!pixels) throw EInvalidGraphic(DecoderFailure());
  b.width = w;
  b.height = h;
  b.has_alpha = channels == 2 || channels == 4;
  if (channels == 4) {
    std::memcpy(b.rgba.data(), pixels.get(), b.rgba.size());
    return b;
  }
  const bool grey = channels < 3;
  const stbi_uc* s = pixels.get();
  for (std::uint8_t *d = b.rgba.data(), *end = d + b.rgba.size(); d != end; d += 4, s += channels) {
    d[0] = s[0];
    d[1] = s[grey ? 0 : 1];
    d[2] = s[grey ? 0 : 2];
    d[3] = b.has_alpha ? s[channels - 1] : 255;
  }
  return b;
}

gfx::Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size) {
  if (size < 14 || data[0] != 'B' || data[1] != 'M') throw EInvalidGraphic("BMP: bad signature");
  std::uint32_t pixel_offset = Le32(data + 10);
  if (pixel_offset < 14 + 40) throw EInvalidGraphic("BMP: bad pixel data offset");
  return DecodeDib(data + 14, size - 14, pixel_offset - 14, 0, "BMP");
}

gfx::Bitmap DecodeIco(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || Le16(data) != 0 || Le16(data + 2) != 1) throw EInvalidGraphic("ICO: bad header");
  std::size_t count = Le16(data + 4);
  if (count == 0) throw EInvalidGraphic("ICO: no images");
  if (size < 6 + 16 * count) throw EInvalidGraphic("ICO: directory truncated");
  // The largest entry, the deepest of equal sizes.
  std::size_t best = 0;
  int best_side = -1, best_bits = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = data + 6 + 16 * i;
    int side = e[0] ? e[0] : 256;
    int bits = Le16(e + 6);
    if (side > best_side || (side == best_side && bits > best_bits)) {
      best = i;
      best_side = side;
      best_bits = bits;
    }
  }
  const std::uint8_t* e = data + 6 + 16 * best;
  std::uint32_t length = Le32(e + 8), offset = Le32(e + 12);
  if (offset > size || length > size - offset) throw EInvalidGraphic("ICO: image data truncated");
  const std::uint8_t* image = data + offset;
  if (IsPng(image, length)) return DecodePng(image, length);
  if (length < 40) throw EInvalidGraphic("ICO: image header truncated");
  std::int64_t h = std::int32_t(Le32(image + 8));  // wide enough to negate
  return DecodeDib(image, length, Le32(image), int((h < 0 ? -h : h) / 2), "ICO");
}

gfx::Rect PlacePicture(int pw, int ph, int cw, int ch, bool stretch, bool proportional,
                      bool center) {
  int w = pw, h = ph;
  if (stretch || (proportional && (pw > cw || ph > ch))) {
    if (proportional && pw > 0 && ph > 0) {
      w = cw;
      h = ph * cw / pw;
      if (h > ch) {
        h = ch;
        w = pw * ch / ph;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  gfx::Rect r{0, 0, w, h};
  if (center) {
    int dx = (cw - w) / 2, dy = (ch - h) / 2;
    r = {dx, dy, dx + w, dy + h};
  }
  return r;
}

ScaledRows::Spans::Spans(int src, int dst, int begin, int end) {
  if (src <= 0 || end <= begin) return;
  first.reserve(std::size_t(end - begin));
  offset.reserve(std::size_t(end - begin) + 1);
  offset.push_back(0);
  // Target pixel i covers source [i*src/dst, (i+1)*src/dst); scale by dst to stay integral.
  for (int i = begin; i < end; ++i) {
    long long lo_i = (long long)i * src, hi_i = (long long)(i + 1) * src;  // in 1/dst units
    int from = int(lo_i / dst), to = int((hi_i - 1) / dst);
    first.push_back(from);
    for (int j = from; j <= to; ++j) {
      long long lo = std::max<long long>(lo_i, (long long)j * dst);
      long long hi = std::min<long long>(hi_i, (long long)(j + 1) * dst);
      weights.push_back(std::uint32_t(hi - lo));
    }
    offset.push_back(weights.size());
    two_taps = two_taps && to - from <= 1;
  }
}

namespace {

gfx::Rect PartOf(const gfx::Bitmap& src, int w, int h, const gfx::Rect& part) {
  return src.Valid() ? part.Intersect(gfx::Rect{0, 0, w, h}) : gfx::Rect{};
}

// Division by one divisor, exact for every dividend below `limit`: with m = ceil(2^shift /
// divisor) and limit * divisor <= 2^shift, the error of n * m / 2^shift stays under 1 / divisor
// (Granlund and Montgomery). Where m fits 32 bits, as for the areas of narrow pictures, the
// division is a multiplication and a shift (on i686 one multiplication); elsewhere it divides.
class Divider {
 public:
  // limit * divisor must fit 64 bits: for narrow pictures limit <= 2^32 + 1, divisor < 2^24.
  Divider(std::uint32_t divisor, std::uint64_t limit) : divisor_(divisor) {
    const std::uint64_t bound = limit * divisor;
    while (shift_ < 63 && (std::uint64_t(1) << shift_) < bound) ++shift_;
    const std::uint64_t m = ((std::uint64_t(1) << shift_) + divisor - 1) / divisor;
    multiplier_ = m <= 0xFFFFFFFFu ? std::uint32_t(m) : 0;
  }
  std::uint32_t operator()(std::uint32_t n) const {
    if (!multiplier_) return n / divisor_;
    return std::uint32_t((std::uint64_t(n) * multiplier_ >> 32) >> (shift_ - 32));
  }

 private:
  std::uint32_t divisor_, multiplier_ = 0;
  int shift_ = 32;
};

// Where the largest dividend of an opaque picture (area * 255, plus half the area to round)
// fits 32 bits, as for pictures of up to 16 million pixels, its sums are taken in 32 bits.
bool Narrow(const gfx::Bitmap& src) {
  const std::uint64_t area = std::uint64_t(src.width) * src.height;
  return area * 255 + area / 2 <= 0xFFFFFFFFull;
}

// Source row `row` summed across for each target pixel, per channel, where no target pixel
// covers more than two source pixels across.
void SumAcross(const gfx::Bitmap& src, const ScaledRows::Spans& xs, int row, int width,
               std::uint32_t* across) {
  const std::uint8_t* line = src.Pixel(0, row);
  for (int tx = 0; tx < width; ++tx, across += 3) {
    const std::size_t at = std::size_t(xs.first[tx]) * 4, m = xs.offset[tx];
    const std::uint32_t wx0 = xs.weights[m];
    const std::uint32_t wx1 = xs.offset[tx + 1] - m > 1 ? xs.weights[m + 1] : 0;
    const std::size_t next = wx1 ? at + 4 : at;
    for (int c = 0; c < 3; ++c) across[c] = wx0 * line[at + c] + wx1 * line[next + c];
  }
}

// Without alpha every target pixel divides its sums by the same area. The sums are 64-bit, or
// 32-bit where the picture is narrow, which costs far less on i686.
void ScaleOpaqueRow(const gfx::Bitmap& src, const ScaledRows::Spans& xs,
                    const ScaledRows::Spans& ys, int ty, std::uint64_t* sums, int width,
                    std::uint8_t* d) {
  const std::uint64_t area = std::uint64_t(src.width) * src.height;
  const bool narrow = Narrow(src);
  std::fill(sums, sums + std::size_t(width) * 3, 0);
  for (std::size_t k = ys.offset[ty]; k < ys.offset[ty + 1]; ++k) {
    const std::uint8_t* line = src.Pixel(0, ys.first[ty] + int(k - ys.offset[ty]));
    const std::uint32_t wy = ys.weights[k];
    for (int tx = 0; tx < width; ++tx) {
      std::uint64_t* acc = sums + std::size_t(tx) * 3;
      const std::uint8_t* p = line + std::size_t(xs.first[tx]) * 4;
      for (std::size_t m = xs.offset[tx]; m < xs.offset[tx + 1]; ++m, p += 4) {
        std::uint64_t wgt = std::uint64_t(wy) * xs.weights[m];
        acc[0] += wgt * p[0];
        acc[1] += wgt * p[1];
        acc[2] += wgt * p[2];
      }
    }
  }
  const std::uint64_t* acc = sums;
  if (narrow) {
    const std::uint32_t divisor = std::uint32_t(area), half = divisor / 2;
    for (int tx = 0; tx < width; ++tx, acc += 3, d += 4) {
      d[0] = std::uint8_t((std::uint32_t(acc[0]) + half) / divisor);
      d[1] = std::uint8_t((std::uint32_t(acc[1]) + half) / divisor);
      d[2] = std::uint8_t((std::uint32_t(acc[2]) + half) / divisor);
      d[3] = 255;
    }
  } else {
    for (int tx = 0; tx < width; ++tx, acc += 3, d += 4) {
      for (int c = 0; c < 3; ++c) d[c] = std::uint8_t((acc[c] + area / 2) / area);
      d[3] = 255;
    }
  }
}

// Rows of an opaque, narrow picture that no target pixel covers more than two source pixels of,
// across or down (enlarging, for one): the same sums as ScaleOpaqueRow's, from the horizontal
// sums of the two source rows each target row blends, which consecutive rows share.
void ScaleTwoTapRow(const gfx::Bitmap& src, const ScaledRows::Spans& xs,
                    const ScaledRows::Spans& ys, int ty, std::uint32_t* across, int* across_row,
                    int width, std::uint8_t* d) {
  const std::size_t k0 = ys.offset[ty], n = ys.offset[ty + 1] - k0;
  const int row0 = ys.first[ty], row1 = n > 1 ? row0 + 1 : row0;
  // Row r's sums are kept in half r & 1, so the two rows a target row blends never collide.
  const std::size_t half_size = std::size_t(width) * 3;
  for (int row : {row0, row1})
    if (across_row[row & 1] != row) {
      SumAcross(src, xs, row, width, across + (row & 1) * half_size);
      across_row[row & 1] = row;
    }
  const std::uint32_t* top = across + (row0 & 1) * half_size;
  const std::uint32_t* bottom = across + (row1 & 1) * half_size;
  const std::uint32_t wy0 = ys.weights[k0], wy1 = n > 1 ? ys.weights[k0 + 1] : 0;
  const std::uint32_t area = std::uint32_t(src.width) * std::uint32_t(src.height), half = area / 2;
  const Divider divide(area, std::uint64_t(area) * 255 + half + 1);
  for (int tx = 0; tx < width; ++tx, top += 3, bottom += 3, d += 4) {
    for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(divide(wy0 * top[c] + wy1 * bottom[c] + half));
    d[3] = 255;
  }
}

// Weights of a target pixel add up to src.width * src.height; colours are weighted by alpha
// so transparent pixels lend no colour to their neighbours, and those left with no alpha at
// all are zero throughout.
void ScaleWithAlphaRow(const gfx::Bitmap& src, const ScaledRows::Spans& xs,
                       const ScaledRows::Spans& ys, int ty, std::uint64_t* sums, int width,
                       std::uint8_t* d) {
  const std::uint64_t area = std::uint64_t(src.width) * src.height;
  std::fill(sums, sums + std::size_t(width) * 4, 0);
  for (std::size_t k = ys.offset[ty]; k < ys.offset[ty + 1]; ++k) {
    const std::uint8_t* line = src.Pixel(0, ys.first[ty] + int(k - ys.offset[ty]));
    for (int tx = 0; tx < width; ++tx) {
      std::uint64_t* acc = sums + std::size_t(tx) * 4;
      const std::uint8_t* p = line + std::size_t(xs.first[tx]) * 4;
      for (std::size_t m = xs.offset[tx]; m < xs.offset[tx + 1]; ++m, p += 4) {
        std::uint64_t wgt = std::uint64_t(ys.weights[k]) * xs.weights[m];
        acc[0] += wgt * p[0] * p[3];
        acc[1] += wgt * p[1] * p[3];
        acc[2] += wgt * p[2] * p[3];
        acc[3] += wgt * p[3];
      }
    }
  }
  const std::uint64_t* acc = sums;
  for (int tx = 0; tx < width; ++tx, acc += 4, d += 4) {
    std::uint64_t alpha_sum = acc[3];
    if (alpha_sum == 0) {
      d[0] = d[1] = d[2] = d[3] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) d[c] = std::uint8_t((acc[c] + alpha_sum / 2) / alpha_sum);
    d[3] = std::uint8_t((alpha_sum + area / 2) / area);
  }
}

}  // namespace

ScaledRows::ScaledRows(const gfx::Bitmap& src, int w, int h)
    : ScaledRows(src, w, h, gfx::Rect{0, 0, w, h}) {}

ScaledRows::ScaledRows(const gfx::Bitmap& src, int w, int h, const gfx::Rect& part)
    : PixelRows(PartOf(src, w, h, part).Width(), PartOf(src, w, h, part).Height(),
                src.has_alpha),
      src_(src),
      part_(PartOf(src, w, h, part)),
      unscaled_(w == src.width && h == src.height),
      xs_(unscaled_ ? 0 : src.width, w, part_.left, part_.right),
      ys_(unscaled_ ? 0 : src.height, h, part_.top, part_.bottom),
      two_taps_(!unscaled_ && !src.has_alpha && Narrow(src) && xs_.two_taps && ys_.two_taps),
      sums_(unscaled_ || two_taps_ ? 0 : std::size_t(part_.Width()) * (src.has_alpha ? 4 : 3)),
      across_(two_taps_ ? std::size_t(part_.Width()) * 6 : 0) {}

void ScaledRows::Row(int y, std::uint8_t* d) const {
  if (unscaled_) {
    // At its own size the picture is the source as the scaler leaves it: opaque pixels with
    // alpha 255, fully transparent ones all zero.
    const std::uint8_t* s = src_.Pixel(part_.left, part_.top + y);
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
      const bool clear = has_alpha && s[3] == 0;
      d[0] = clear ? 0 : s[0];
      d[1] = clear ? 0 : s[1];
      d[2] = clear ? 0 : s[2];
      d[3] = has_alpha ? s[3] : 255;
    }
  } else if (two_taps_) {
    ScaleTwoTapRow(src_, xs_, ys_, y, across_.data(), across_row_, width, d);
  } else if (has_alpha) {
    ScaleWithAlphaRow(src_, xs_, ys_, y, sums_.data(), width, d);
  } else {
    ScaleOpaqueRow(src_, xs_, ys_, y, sums_.data(), width, d);
  }
}

gfx::Bitmap ScaleBitmap(const gfx::Bitmap& src, int w, int h) {
  return GatherRows(ScaledRows(src, w, h));
}

gfx::Bitmap ScaleBitmapPart(const gfx::Bitmap& src, int w, int h, const gfx::Rect& part) {
  return GatherRows(ScaledRows(src, w, h, part));
}

std::uint64_t PixelDigest(const gfx::Bitmap& b) {
  // FNV-1a over 64-bit words: a picture is hashed in tens of microseconds.
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&](std::uint64_t word) { hash = (hash ^ word) * kPrime; };
  mix(std::uint64_t(std::uint32_t(b.width)) << 32 | std::uint32_t(b.height));
  mix(b.has_alpha);
  const std::uint8_t* p = b.rgba.data();
  std::size_t n = b.rgba.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    mix(word);
  }
  for (; n > 0; ++p, --n) mix(*p);
  return hash;
}
