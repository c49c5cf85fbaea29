// Picture decoding (PNG, 32-bit BMP, ICO), placement and scaling: portable, no widget set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/base/error.h"
#include "toolkit/base/types.h"

// Raised for bytes that are not a picture of the expected kind.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

gfx::Bitmap DecodePng(const std::uint8_t* data, std::size_t size);
// A 32 bits-per-pixel BI_RGB/BI_BITFIELDS file ("BM" header), rows bottom-up or top-down.
gfx::Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size);
// The largest image of an icon container; PNG-compressed or 32-bit DIB entries.
gfx::Bitmap DecodeIco(const std::uint8_t* data, std::size_t size);

// Where a picture of pw x ph goes in a control of cw x ch.
gfx::Rect PlacePicture(int pw, int ph, int cw, int ch, bool stretch, bool proportional,
                      bool center);

// The `part` of src resampled to w x h (the whole of it by default), a row at a time, by area
// averaging: each target pixel is the mean of the source area it covers, so pixel art stays
// sharp and scaled edges are shaded rather than jagged. src must outlive it.
class ScaledRows final : public gfx::PixelRows {
 public:
  ScaledRows(const gfx::Bitmap& src, int w, int h);
  ScaledRows(const gfx::Bitmap& src, int w, int h, const gfx::Rect& part);
  void Row(int y, std::uint8_t* rgba) const override;

  // For one axis and the target pixels of the part: the source pixels each covers and their
  // weights, in units of 1/src_size of a target pixel (the weights of one target sum to src).
  struct Spans {
    Spans(int src, int dst, int begin, int end);
    std::vector<int> first;           // first source pixel of each target pixel
    std::vector<std::size_t> offset;  // weights of target i: [offset[i], offset[i + 1])
    std::vector<std::uint32_t> weights;
    bool two_taps = true;  // no target pixel covers more than two source pixels
  };

 private:
  const gfx::Bitmap& src_;
  const gfx::Rect part_;  // within the w x h target
  const bool unscaled_;
  const Spans xs_, ys_;
  const bool two_taps_;  // opaque, and no target pixel covers more than two source pixels
  mutable std::vector<std::uint64_t> sums_;  // one target row's, per channel summed
  // With two taps: the horizontal sums of the two source rows last used, per channel.
  mutable std::vector<std::uint32_t> across_;
  mutable int across_row_[2] = {-1, -1};
};

// ScaledRows gathered into one bitmap.
gfx::Bitmap ScaleBitmap(const gfx::Bitmap& src, int w, int h);
gfx::Bitmap ScaleBitmapPart(const gfx::Bitmap& src, int w, int h, const gfx::Rect& part);

// A digest of a bitmap's size and pixels: tells whether what was made from it is still that.
std::uint64_t PixelDigest(const gfx::Bitmap& b);
