// Picture placement, decoders and scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "test_files.h"
#include "toolkit/graphics/picture.h"

namespace {

struct PlacementCase {
  int pw, ph, cw, ch;
  bool stretch, proportional, center;
  gfx::Rect expected;
};

TEST(PlacePicture, FollowsTheAlgorithmWithTruncatingDivision) {
  const PlacementCase cases[] = {
      // The title picture in its control: height-limited, top-left.
      {256, 224, 704, 512, true, true, false, {0, 0, 585, 512}},
      {256, 224, 704, 512, true, true, true, {59, 0, 644, 512}},
      // Width-limited.
      {200, 100, 100, 100, true, true, false, {0, 0, 100, 50}},
      // Stretch without proportion fills the control.
      {256, 224, 704, 512, true, false, false, {0, 0, 704, 512}},
      // Nothing on: natural size, centred or not.
      {10, 20, 100, 100, false, false, false, {0, 0, 10, 20}},
      {10, 20, 100, 100, false, false, true, {45, 40, 55, 60}},
      // Proportional alone shrinks a picture that does not fit, never grows one.
      {300, 150, 100, 100, false, true, false, {0, 0, 100, 50}},
      {50, 25, 100, 100, false, true, false, {0, 0, 50, 25}},
      // Truncation: 3 * 100 / 7 = 42.
      {7, 3, 100, 100, true, true, false, {0, 0, 100, 42}},
      // An empty picture stretches to the control (no division by zero).
      {0, 0, 40, 30, true, true, false, {0, 0, 40, 30}},
      // Larger than the control, centred: negative offsets.
      {300, 300, 100, 100, false, false, true, {-100, -100, 200, 200}},
  };
  for (const PlacementCase& c : cases) {
    gfx::Rect r = PlacePicture(c.pw, c.ph, c.cw, c.ch, c.stretch, c.proportional, c.center);
    EXPECT_EQ(r, c.expected) << c.pw << "x" << c.ph << " in " << c.cw << "x" << c.ch << " s"
                             << c.stretch << " p" << c.proportional << " c" << c.center << ": got "
                             << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

void ExpectSamePixels(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_EQ(a.has_alpha, b.has_alpha);
  EXPECT_EQ(a.rgba, b.rgba);
}

TEST(Decoders, ReadBackWhatWasWritten) {
  gfx::Bitmap rgb = Gradient(5, 3, false), rgba = Gradient(4, 4, true), bmp = Gradient(3, 4, true);
  gfx::Bitmap zero_alpha = Gradient(2, 2, false);  // a BMP written with alpha 0 everywhere
  gfx::Bitmap icon = Gradient(16, 16, true);
  // Grey files, which the decoder widens to RGB: PngFile writes a bitmap's first channels, so
  // `grey_file` holds each grey level in red and its alpha in green.
  gfx::Bitmap grey = Gradient(3, 2, false), grey_alpha = Gradient(3, 2, true);
  gfx::Bitmap grey_file = grey_alpha;
  for (gfx::Bitmap* b : {&grey, &grey_alpha})
    for (std::size_t i = 0; i < b->rgba.size(); i += 4) {
      b->rgba[i + 1] = b->rgba[i + 2] = b->rgba[i];
      grey_file.rgba[i + 1] = b->rgba[i + 3];
    }
  struct Case {
    const char* name;
    Bytes file;
    gfx::Bitmap (*decode)(const std::uint8_t*, std::size_t);
    const gfx::Bitmap& expected;
  } cases[] = {
      {"png rgb", PngFile(rgb, 3), DecodePng, rgb},
      {"png rgba", PngFile(rgba, 4), DecodePng, rgba},
      {"png grey", PngFile(grey, 1), DecodePng, grey},
      {"png grey with alpha", PngFile(grey_file, 2), DecodePng, grey_alpha},
      {"bmp bottom-up", BmpFile32(bmp, true), DecodeBmp, bmp},
      {"bmp top-down", BmpFile32(bmp, false), DecodeBmp, bmp},
      {"bmp with no alpha is opaque", BmpFile32(zero_alpha, true), DecodeBmp, zero_alpha},
      {"ico with a png entry", IcoFileWithPng(PngFile(icon, 4), 16), DecodeIco, icon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSamePixels(c.decode(c.file.data(), c.file.size()), c.expected);
  }
}

// Bytes each decoder must refuse, with a part of the reason it must give.
struct RefusedCase {
  const char* name;
  Bytes bytes;
  gfx::Bitmap (*decode)(const std::uint8_t*, std::size_t);
  const char* message;
};

template <std::size_t N>
void ExpectAllRefused(const RefusedCase (&cases)[N]) {
  for (const RefusedCase& c : cases) {
    try {
      c.decode(c.bytes.data(), c.bytes.size());
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

TEST(Decoders, RejectBrokenFilesWithAReason) {
  Bytes png = PngFile(Gradient(4, 4, false), 3);
  Bytes bmp = BmpFile32(Gradient(4, 4, true), true);
  Bytes ico = IcoFileWithPng(png, 4);
  Bytes bmp24 = bmp;
  bmp24[28] = 24;
  Bytes ico_offset = ico;
  ico_offset[18] = 0xFF;  // image offset beyond the file
  RefusedCase cases[] = {
      {"empty png", {}, DecodePng, "PNG: bad signature"},
      {"truncated png", Bytes(png.begin(), png.begin() + 40), DecodePng, "PNG: "},
      {"bmp signature", Bytes{'X', 'M', 0, 0}, DecodeBmp, "BMP: bad signature"},
      {"truncated bmp", Bytes(bmp.begin(), bmp.end() - 1), DecodeBmp, "BMP: pixel data truncated"},
      {"24-bit bmp", bmp24, DecodeBmp, "BMP: 24 bits per pixel"},
      {"ico header", Bytes{0, 0, 2, 0, 1, 0}, DecodeIco, "ICO: bad header"},
      {"ico no images", Bytes{0, 0, 1, 0, 0, 0}, DecodeIco, "ICO: no images"},
      {"ico directory", Bytes(ico.begin(), ico.begin() + 10), DecodeIco, "ICO: directory truncated"},
      {"ico offset", ico_offset, DecodeIco, "ICO: image data truncated"},
  };
  ExpectAllRefused(cases);
}

// Headers that once made the decoders overflow, reserve gigabytes or copy into a null buffer.
TEST(Decoders, RefuseHostileHeaders) {
  Bytes png = PngFile(Gradient(4, 4, false), 3);
  const std::string idat_type = "IDAT";
  auto type_at = std::search(png.begin(), png.end(), idat_type.begin(), idat_type.end());
  ASSERT_NE(type_at, png.end());
  std::size_t idat = std::size_t(type_at - png.begin()) - 4;  // the first IDAT's length field
  Bytes png_long_chunk = png;
  png_long_chunk[idat] = 0x7F;  // claims about 2 GB of data
  Bytes png_empty_first = png;
  const std::uint8_t empty_idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  png_empty_first.insert(png_empty_first.begin() + idat, std::begin(empty_idat),
                         std::end(empty_idat));
  Bytes bmp_int_min = BmpFile32(Gradient(2, 2, true), true);
  bmp_int_min[22] = bmp_int_min[23] = bmp_int_min[24] = 0;
  bmp_int_min[25] = 0x80;  // height -2^31
  // An icon whose one entry is that DIB.
  Bytes ico_int_min = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
  std::uint32_t dib_size = std::uint32_t(bmp_int_min.size() - 14);
  for (std::uint32_t v : {dib_size, 22u})
    for (int i = 0; i < 4; ++i) ico_int_min.push_back(std::uint8_t(v >> (8 * i)));
  ico_int_min.insert(ico_int_min.end(), bmp_int_min.begin() + 14, bmp_int_min.end());
  RefusedCase cases[] = {
      {"png chunk past the end", png_long_chunk, DecodePng, "runs past the end"},
      {"png empty first IDAT", png_empty_first, DecodePng, "PNG: empty first IDAT chunk"},
      {"bmp height -2^31", bmp_int_min, DecodeBmp, "BMP: bad size"},
      {"ico height -2^31", ico_int_min, DecodeIco, "ICO: bad size"},
  };
  ExpectAllRefused(cases);
  // An empty IDAT after the image data has begun is harmless and still reads.
  Bytes png_empty_later = png;
  std::size_t after_idat = idat + 12 + (std::size_t(png[idat + 2]) << 8 | png[idat + 3]);
  png_empty_later.insert(png_empty_later.begin() + after_idat, std::begin(empty_idat),
                         std::end(empty_idat));
  EXPECT_EQ(DecodePng(png_empty_later.data(), png_empty_later.size()).rgba,
            Gradient(4, 4, false).rgba);
}

TEST(ScaleBitmap, SameSizeIsACopyAsTheScalerLeavesPixels) {
  gfx::Bitmap b = Gradient(7, 5, true);
  ExpectSamePixels(ScaleBitmap(b, 7, 5), b);
  // What scaling does to any pixel, at its own size too: an opaque picture's alpha is 255, and a
  // fully transparent pixel has no colour. Checked against a 2x enlargement, which repeats pixels.
  gfx::Bitmap opaque = Gradient(3, 2, false), transparent = Gradient(3, 2, true);
  opaque.Pixel(1, 1)[3] = 7;
  transparent.Pixel(2, 0)[3] = 0;
  for (const gfx::Bitmap& src : {opaque, transparent}) {
    gfx::Bitmap same = ScaleBitmap(src, 3, 2), big = ScaleBitmap(src, 6, 4);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        ASSERT_EQ(0, std::memcmp(same.Pixel(x, y), big.Pixel(2 * x, 2 * y), 4))
            << (src.has_alpha ? "alpha " : "opaque ") << x << "," << y;
    gfx::Bitmap part = ScaleBitmapPart(src, 3, 2, gfx::Rect{1, 1, 3, 2});
    ASSERT_EQ(0, std::memcmp(part.Pixel(0, 0), same.Pixel(1, 1), 8));
  }
}

// A picture so large that the sums of the opaque path's 32-bit division would wrap.
TEST(ScaleBitmap, AHugeWhitePictureShrinksToWhite) {
  gfx::Bitmap b;
  b.width = 4104;
  b.height = 4100;
  b.rgba.assign(std::size_t(b.width) * b.height * 4, 255);
  gfx::Bitmap s = ScaleBitmap(b, 1, 1);
  EXPECT_EQ(s.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(ScaleBitmap, IntegerUpscaleRepeatsPixels) {
  gfx::Bitmap b = Gradient(3, 2, false);
  gfx::Bitmap big = ScaleBitmap(b, 6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(big.Pixel(x, y)[c], b.Pixel(x / 2, y / 3)[c]) << x << "," << y;
}

TEST(ScaleBitmap, NonIntegerUpscaleBlendsOnlyAtSeams) {
  // Two columns, black and white, to three: the middle pixel is half of each.
  gfx::Bitmap b;
  b.width = 2;
  b.height = 1;
  b.rgba = {0, 0, 0, 255, 255, 255, 255, 255};
  gfx::Bitmap s = ScaleBitmap(b, 3, 1);
  EXPECT_EQ(s.Pixel(0, 0)[0], 0);
  EXPECT_EQ(s.Pixel(1, 0)[0], 128);
  EXPECT_EQ(s.Pixel(2, 0)[0], 255);
}

TEST(ScaleBitmap, OpaquePicturesScaleAsIfFullyOpaqueAlpha) {
  // The opaque path must give the very pixels the alpha-weighted one gives at alpha 255: when
  // shrinking, and when enlarging, whose division by the area is a multiplication, except for a
  // single pixel; up to a million pixels, whose largest sums need that multiplication's widest.
  for (auto [w, h, tw, th] : {std::array<int, 4>{7, 5, 16, 11}, {256, 224, 585, 512}, {9, 9, 4, 3},
                              {1, 1, 3, 2}, {1200, 900, 1201, 901}}) {
    gfx::Bitmap opaque = Gradient(w, h, false);
    gfx::Bitmap with_alpha = opaque;
    with_alpha.has_alpha = true;
    gfx::Bitmap a = ScaleBitmap(opaque, tw, th), b = ScaleBitmap(with_alpha, tw, th);
    EXPECT_EQ(a.rgba, b.rgba) << w << "x" << h << " to " << tw << "x" << th;
    EXPECT_FALSE(a.has_alpha);
  }
}

TEST(ScaleBitmap, APartIsThatPartOfTheWhole) {
  // Bands are painted one at a time: each must match the whole scaled picture exactly,
  // at seams, edges and past the edges (clipped).
  for (bool alpha : {false, true}) {
    gfx::Bitmap src = Gradient(23, 17, alpha);
    gfx::Bitmap whole = ScaleBitmap(src, 61, 40);
    for (gfx::Rect part : {gfx::Rect{0, 0, 61, 40}, gfx::Rect{0, 13, 61, 14}, gfx::Rect{17, 5, 18, 39},
                          gfx::Rect{30, 20, 61, 40}, gfx::Rect{-5, -3, 9, 4},
                          gfx::Rect{55, 35, 90, 70}}) {
      gfx::Bitmap got = ScaleBitmapPart(src, 61, 40, part);
      gfx::Rect r = part.Intersect(gfx::Rect{0, 0, 61, 40});
      ASSERT_EQ(got.width, r.Width());
      ASSERT_EQ(got.height, r.Height());
      for (int y = 0; y < got.height; ++y)
        ASSERT_EQ(0, std::memcmp(got.Pixel(0, y), whole.Pixel(r.left, r.top + y),
                                 std::size_t(got.width) * 4))
            << (alpha ? "alpha" : "opaque") << " part " << part.left << "," << part.top
            << " row " << y;
    }
    EXPECT_TRUE(ScaleBitmapPart(src, 61, 40, gfx::Rect{70, 0, 80, 10}).rgba.empty());
  }
}

TEST(ScaleBitmap, TransparentPixelsLendNoColour) {
  gfx::Bitmap b;
  b.width = 2;
  b.height = 1;
  b.has_alpha = true;
  b.rgba = {255, 0, 0, 255, 0, 255, 0, 0};  // opaque red, invisible green
  gfx::Bitmap s = ScaleBitmap(b, 1, 1);
  EXPECT_EQ(s.Pixel(0, 0)[0], 255);
  EXPECT_EQ(s.Pixel(0, 0)[1], 0);
  EXPECT_EQ(s.Pixel(0, 0)[3], 128);
}

}  // namespace
