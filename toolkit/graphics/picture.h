// Picture decoding (PNG, 32-bit BMP, ICO), placement and scaling: portable, no widget set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Resamples to w x h by area averaging: each target pixel is the mean of the source area it
// covers, so pixel art stays sharp and scaled edges are shaded rather than jagged.
gfx::Bitmap ScaleBitmap(const gfx::Bitmap& src, int w, int h);
// The `part` of ScaleBitmap(src, w, h), pixel for pixel, without making the rest.
gfx::Bitmap ScaleBitmapPart(const gfx::Bitmap& src, int w, int h, const gfx::Rect& part);

// A digest of a bitmap's size and pixels: tells whether what was made from it is still that.
std::uint64_t PixelDigest(const gfx::Bitmap& b);
