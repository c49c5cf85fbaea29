// Fuzz target: one picture decoder (PNG, BMP or ICO, chosen at build time) over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "toolkit/graphics/picture.h"

#if defined(FUZZ_PNG)
#define DECODE DecodePng
#elif defined(FUZZ_BMP)
#define DECODE DecodeBmp
#elif defined(FUZZ_ICO)
#define DECODE DecodeIco
#else
#error "define FUZZ_PNG, FUZZ_BMP or FUZZ_ICO"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    gfx::Bitmap b = DECODE(data, size);
    // A decoded picture is whole: its size is positive and its pixels are all there.
    if (b.width <= 0 || b.height <= 0 ||
        b.rgba.size() != std::size_t(b.width) * std::size_t(b.height) * 4)
      __builtin_trap();
    volatile std::uint8_t sink = 0;
    for (std::uint8_t v : b.rgba) sink = sink ^ v;  // every byte is initialised
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
