// Paints the title picture: night sky, moon, mountains, castle, forest, the drake and the logo.
#include "title.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pixel_font.h"

namespace artgen {

namespace {

constexpr int W = kTitleWidth;
constexpr int H = kTitleHeight;

// Sky, darkest at the top; the last colours are the glow over the horizon.
const Rgb kSky[] = {Hex(0x060618), Hex(0x0a0c28), Hex(0x10143a), Hex(0x181a4c),
                    Hex(0x22205c), Hex(0x30266a), Hex(0x422c74), Hex(0x58347c)};
const Rgb kStarDim = Hex(0x4c5688), kStarMid = Hex(0x9aa6d8), kStarBright = Hex(0xffffff);
const Rgb kStarArm = Hex(0x7c8cd0);
const Rgb kMoonLight = Hex(0xfff8dc), kMoonMid = Hex(0xf0e2a8), kMoonShade = Hex(0xd2c082);
const Rgb kMoonCrater = Hex(0xc4b078), kMoonGlowNear = Hex(0x8a78b4), kMoonGlowFar = Hex(0x6a4c94);
const Rgb kSilhouette = Hex(0x0c0a20), kSilhouetteRim = Hex(0x2c2858);
const Rgb kRoofShade = Hex(0x140e2c), kRoofLit = Hex(0x281e4c), kRoofRim = Hex(0x40326c);
const Rgb kWindowWarm = Hex(0xf8d050), kWindowDeep = Hex(0xd07828);
const Rgb kBackForest = Hex(0x0e1a30), kBackForestRim = Hex(0x1c3450);
const Rgb kFrontForest = Hex(0x05060e), kFrontForestRim = Hex(0x121a2e);

using Mask = Coverage;

bool In(const Mask& mask, int x, int y) { return mask.Inside(x, y); }

// True when the pixel itself or one of its eight neighbours is in the mask. At the borders this
// asks for x = -1 or y = -1, so it relies on Inside accepting coordinates off the mask.
bool TouchesMask(const Mask& mask, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (In(mask, x + dx, y + dy)) return true;
  return false;
}

// Grows the mask by one pixel in all eight directions. The result goes into a second mask, because
// pixels set in place would be seen by later tests and spread further within the same pass.
Mask Dilate(const Mask& mask) {
  Mask out(mask.width(), mask.height());
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) out(x, y) = TouchesMask(mask, x, y) ? 1.f : 0.f;
  return out;
}

// Blend between palette entries by ordered dithering: position 2.25 is a quarter of [3] over [2].
Rgb Dithered(const Rgb* ramp, int count, double position, int x, int y) {
  // The clamp lets callers pass positions beyond either end of the ramp. For 2.25, low is 2 and
  // fraction is 4, so [3] is taken where the Bayer value is below 4 and [2] elsewhere.
  position = std::clamp(position, 0.0, double(count - 1));
  int low = int(position);
  int fraction = int((position - low) * 16);
  int index = (fraction > Bayer4(x, y)) ? low + 1 : low;
  return ramp[std::min(index, count - 1)];
}

// Silhouette fill with a one-pixel rim on the edges that face the moon (up and right).
void PaintSilhouette(RgbImage& image, const Mask& mask, Rgb fill, Rgb rim) {
  // The loops cover the whole picture, so mask and image must both be W by H. Overlapping shapes
  // should share one mask: the rim follows the mask's edge, not the edge of each shape in it.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!In(mask, x, y)) continue;
      bool lit = !In(mask, x + 1, y) || !In(mask, x, y - 1);
      image(x, y) = lit ? rim : fill;
    }
}

// ---- sky -------------------------------------------------------------------------------------

void DrawSky(RgbImage& image) {
  const int count = int(std::size(kSky));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The exponent above 1 holds the dark colours longer at the top: row 75 gives 0.5^1.15 * 7,
      // about 3.15, where a straight line would give 3.5. The last colour is reached at row 150,
      // and rows below it stay there through the clamp in Dithered.
      double position = std::pow(y / 150.0, 1.15) * (count - 1);
      image(x, y) = Dithered(kSky, count, position, x, y);
    }
}

// DrawCrag sets the drake's feet at (214, 122), in the moon's centre column and just under its
// lowest point, 93 + 28 = 121. Moving the moon means moving the crag and drake too.
constexpr int kMoonX = 214, kMoonY = 93, kMoonRadius = 28;

void DrawStars(RgbImage& image) {
  Random random(0xF3EE1994u);
  // Keeps stars out of a circle of 28 + 12 = 40 pixels round the moon's centre, so that none shine
  // through the halo. Squared distances avoid the root.
  auto near_moon = [](int x, int y) {
    int dx = x - kMoonX, dy = y - kMoonY;
    return dx * dx + dy * dy < (kMoonRadius + 12) * (kMoonRadius + 12);
  };
  for (int i = 0; i < 150; ++i) {
    // Position and kind are drawn before the moon test, so a rejected star uses up as many random
    // numbers as a painted one. Changing the moon therefore leaves the other stars where they are.
    int x = random.Range(0, W - 1), y = random.Range(0, 140);
    int kind = random.Range(0, 99);
    if (near_moon(x, y)) continue;
    // The draw from 0 to 99 works as a percentage: 62 dim, 28 medium, 7 bright and 3 bright with
    // arms.
    if (kind < 62) {
      image(x, y) = kStarDim;
    } else if (kind < 90) {
      image(x, y) = kStarMid;
    } else if (kind < 97) {
      image(x, y) = kStarBright;
    } else {
      image.Set(x, y, kStarBright);
      // Arms can fall outside the picture, at x = -1 for a star in column 0, so they go through
      // Set instead of direct pixel access.
      image.Set(x - 1, y, kStarArm);
      image.Set(x + 1, y, kStarArm);
      image.Set(x, y - 1, kStarArm);
      image.Set(x, y + 1, kStarArm);
    }
  }
  // A few hand-placed big twinkles.
  const int twinkles[][2] = {{22, 18}, {76, 104}, {180, 58}, {240, 22}, {118, 120}, {150, 8}};
  for (const auto& t : twinkles) {
    int x = t[0], y = t[1];
    image.Set(x, y, kStarBright);
    for (int d = 1; d <= 2; ++d) {
      Rgb arm = d == 1 ? kStarMid : kStarDim;
      image.Set(x - d, y, arm);
      image.Set(x + d, y, arm);
      image.Set(x, y - d, arm);
      image.Set(x, y + d, arm);
    }
  }
}

void DrawMoon(RgbImage& image) {
  // The margin of 14 leaves room for the halo, whose outermost test reaches 13 pixels beyond the
  // rim.
  for (int y = kMoonY - kMoonRadius - 14; y <= kMoonY + kMoonRadius + 14; ++y)
    for (int x = kMoonX - kMoonRadius - 14; x <= kMoonX + kMoonRadius + 14; ++x) {
      if (!image.Contains(x, y)) continue;
      double dx = x + 0.5 - kMoonX, dy = y + 0.5 - kMoonY;
      double distance = std::sqrt(dx * dx + dy * dy);
      if (distance > kMoonRadius) {
        // Halo: dithered rings that fade into the sky.
        double beyond = distance - kMoonRadius;
        int threshold = Bayer4(x, y);
        // A pixel that fails one ring's threshold still gets a chance in the next. One pixel
        // beyond the rim, thresholds under 12 take the near glow, 12 and 13 take the far glow
        // through int(14.4) = 14, and higher ones leave the sky as it is. In the outer ring the
        // limit shrinks with distance and truncates to 0 from about 11.4 pixels, which ends the
        // halo softly.
        if (beyond < 3 && threshold < 12)
          image(x, y) = kMoonGlowNear;
        else if (beyond < 7 && threshold < int(16 - beyond * 1.6))
          image(x, y) = (beyond < 4.5 && threshold < 6) ? kMoonGlowNear : kMoonGlowFar;
        else if (beyond < 13 && threshold < int(9 - beyond * 0.7))
          image(x, y) = kMoonGlowFar;
        continue;
      }
      // Lit from the upper right: a shadowed crescent on the lower left, dithered at its edge.
      double lx = dx - kMoonRadius * 0.3, ly = dy + kMoonRadius * 0.3;
      // Signed distance from a second circle, shifted 8.4 pixels right and up with a radius of
      // 28.56. Negative values are inside it, in the light; positive ones belong to the crescent.
      double lit_edge = std::sqrt(lx * lx + ly * ly) - kMoonRadius * 1.02;
      const Rgb ramp[] = {kMoonLight, kMoonMid, kMoonShade};
      // The pieces join without a step: -6 gives 0 (light), 0 gives 1 (medium) and +3 gives 2
      // (shade). Larger distances are clamped to shade by Dithered.
      double position = lit_edge < -6 ? 0 : lit_edge < 0 ? 1 + lit_edge / 6 : 1 + lit_edge / 3;
      image(x, y) = Dithered(ramp, 3, position, x, y);
    }
  // Maria and craters.
  struct Spot {
    double x, y, rx, ry;
  };
  // Offsets from the moon's centre and radii. Later spots paint over earlier ones where they
  // overlap.
  const Spot spots[] = {{-7, -8, 6, 4}, {4, -2, 4, 3}, {-3, 6, 7, 4.5}, {9, 9, 3, 2.5},
                        {10, -11, 2.5, 2}, {-13, 2, 2.5, 3}, {1, 14, 2, 1.5}};
  for (const Spot& spot : spots) {
    Path path;
    path.Ellipse(kMoonX + spot.x, kMoonY + spot.y, spot.rx, spot.ry);
    Mask mask = RasterizeCrisp(path, W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (!In(mask, x, y)) continue;
        // Bright lower-right crater rims sell the relief.
        bool rim = !In(mask, x + 1, y + 1);
        // Every fifth diagonal is darker, which gives the flat spot some texture.
        image(x, y) = rim ? kMoonLight : ((x + y) % 5 == 0 ? kMoonShade : kMoonCrater);
      }
  }
}

// ---- land ------------------------------------------------------------------------------------

// 257 samples of zero-ended 1D noise by midpoint displacement from a fixed seed; each halving of
// the step scales the displacement by `persistence`.
std::vector<double> Noise(uint32_t seed, double roughness, double persistence) {
  const int n = 256;
  std::vector<double> h(n + 1, 0);
  Random random(seed);
  double amplitude = roughness;
  // Each pass fills the points halfway between those already set: first 128 from 0 and 256, then
  // 64 and 192, down to the odd indices at step 2. Both neighbours are therefore ready whenever a
  // point is computed.
  for (int step = n; step > 1; step /= 2) {
    for (int i = step / 2; i < n; i += step) {
      // The remainder 0..20000 maps to -1..1 in steps of 0.0001.
      double jitter = (random.Next() % 20001) / 10000.0 - 1.0;
      h[i] = (h[i - step / 2] + h[i + step / 2]) / 2 + jitter * amplitude;
    }
    amplitude *= persistence;
  }
  return h;
}

struct Peak {
  int x, y, left, right;  // summit and half-widths of the foot
};

// Entry 0 of each ramp is used near the summit and the last one towards the foot. DrawRange passes
// the lengths 2 and 3 as literals, so they must change together with these arrays.
struct RangeStyle {
  Rgb shadow[2], lit[3], snow_shadow, snow_lit;
};

// A range of peaks, back to front: shadowed left faces, moonlit right faces, snow caps.
void DrawRange(RgbImage& image, const Peak* peaks, int count, int foot, const RangeStyle& style,
               uint32_t seed) {
  // Three different seeds keep outline, ridge and snow line from following the same bumps. The
  // lower the persistence, the smoother the curve, so the ridge wobbles least at fine scale.
  // Indices wrap with & 255, and the zero ends keep that seam small.
  std::vector<double> edge = Noise(seed, 4, 0.86);
  std::vector<double> crease = Noise(seed ^ 0x9e3779b9u, 4, 0.7);
  std::vector<double> snowline = Noise(seed ^ 0x85ebca6bu, 4, 0.9);
  for (int i = 0; i < count; ++i) {
    const Peak& p = peaks[i];
    // The foot must lie below the summit, because the height is a divisor further down. The right
    // half-width must not be 0 either, since the summit column divides by it.
    const double height = foot - p.y;
    for (int x = std::max(0, p.x - p.left); x <= std::min(W - 1, p.x + p.right); ++x) {
      double side = x < p.x ? double(p.x - x) / p.left : double(x - p.x) / p.right;
      // The noise is scaled by 0 at the summit and reaches full strength a third of the way out,
      // so the peak stays exactly at p.y. For the peak {26, 100, 40, 36} with foot 170, column 44
      // has side 0.5 and starts at 135 plus noise. The offset i * 37 gives neighbouring peaks
      // different stretches of the curve.
      int top = int(p.y + side * height + edge[(x + i * 37) & 255] * std::min(1.0, side * 3));
      for (int y = std::max(0, top); y < H; ++y) {
        double along = (y - p.y) / height;
        // The ridge leans towards the wider flank as it descends, and its wobble grows from
        // nothing at the summit.
        double ridge_x = p.x + along * (p.right - p.left) * 0.3 + crease[y & 255] * along * 1.5;
        bool is_lit = x >= ridge_x;
        // Snow reaches lower close to the ridge: up to 5 * 1.6 = 8 pixels at the ridge itself,
        // fading to none 5 pixels away.
        double gully = std::max(0.0, 5 - std::fabs(x - ridge_x)) * 1.6;
        // Snow covers about the top 24% of the height. Reading the noise at x * 2 makes its edge
        // more ragged than the outline.
        double snow_bottom = p.y + height * 0.24 + snowline[(x * 2 + i * 53) & 255] + gully;
        Rgb color;
        if (y < snow_bottom)
          color = is_lit ? style.snow_lit : style.snow_shadow;
        else if (is_lit)
          color = Dithered(style.lit, 3, along * 2.4, x, y);
        else
          color = Dithered(style.shadow, 2, along * 1.6, x, y);
        image(x, y) = color;
      }
    }
  }
}

void DrawMountains(RgbImage& image) {
  const Peak far_peaks[] = {{26, 100, 40, 36}, {88, 94, 44, 42}, {150, 102, 38, 40},
                            {182, 112, 30, 40}, {252, 108, 30, 30}};
  // The paler far range goes first, so that the darker near peaks cover it.
  DrawRange(image, far_peaks, int(std::size(far_peaks)), 170,
            {{Hex(0x28266a), Hex(0x201e58)}, {Hex(0x4a4896), Hex(0x3c3a86), Hex(0x302e72)},
             Hex(0x6c70b8), Hex(0xa8ace4)},
            0x51E77A11u);
  const Peak near_peaks[] = {{58, 120, 40, 34}, {122, 114, 34, 38}, {170, 126, 30, 28}};
  DrawRange(image, near_peaks, int(std::size(near_peaks)), 178,
            {{Hex(0x18184a), Hex(0x12123c)}, {Hex(0x343478), Hex(0x282866), Hex(0x1e1e54)},
             Hex(0x5a5ca8), Hex(0x9ca0e0)},
            0x0B1A5EEDu);
}

// A castle on the left cliff: towers with cone roofs, battlements, lit windows and pennants.
void DrawCastle(RgbImage& image) {
  // Cliff, walls, towers and poles share one mask, so the moonlit rim runs round the castle as a
  // whole instead of outlining each block.
  Path walls;
  walls.Polygon({{0, 224}, {0, 126}, {6, 122}, {42, 122}, {47, 132}, {51, 148}, {58, 168},
                 {64, 224}});                                       // cliff
  walls.Rect(0, 108, 46, 124);                                      // curtain wall
  for (int x = 0; x < 46; x += 4) walls.Rect(x, 105, x + 2, 108);
  walls.Rect(13, 78, 31, 110);                                      // keep
  for (int x = 13; x < 31; x += 4) walls.Rect(x, 75, x + 2, 78);
  walls.Rect(18, 65, 26, 78);                                       // spire tower
  walls.Rect(2, 92, 10, 108);                                       // left tower
  walls.Rect(34, 88, 42, 108);                                      // right tower
  // The poles reach two and one pixels below the apexes of their roofs, at 54 and 71. The roofs
  // are painted later and hide those ends.
  walls.Rect(22, 48, 23, 56);                                       // flagpoles
  walls.Rect(38, 64, 39, 72);
  Mask wall_mask = RasterizeCrisp(walls, W, H);
  PaintSilhouette(image, wall_mask, kSilhouette, kSilhouetteRim);

  // Roofs overhang their towers; the right half catches the moon.
  struct Cone {
    double left, right, eaves, apex;
  };
  // Each cone is two pixels wider than its tower on both sides, and its eaves lie one pixel below
  // the tower's top: the left tower spans 2..10 from row 92, its roof 0..12 down to row 93.
  const Cone cones[] = {{16, 28, 66, 54}, {0, 12, 93, 78}, {32, 44, 89, 71}};
  for (const Cone& cone : cones) {
    double middle = (cone.left + cone.right) / 2;
    Path roof;
    roof.Polygon({{cone.left, cone.eaves}, {middle, cone.apex}, {cone.right, cone.eaves}});
    Mask roof_mask = RasterizeCrisp(roof, W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (!In(roof_mask, x, y)) continue;
        bool edge = !In(roof_mask, x + 1, y) || !In(roof_mask, x, y - 1);
        image(x, y) = edge ? kRoofRim : (x >= middle ? kRoofLit : kRoofShade);
      }
  }
  // Pennants.
  const Rgb flag = Hex(0xd03040), flag_dark = Hex(0x801828);
  // The comparison adds 1 to y for the last two columns, so the cloth droops at its free end. It
  // starts at x = 23, right beside the pole.
  for (int i = 0; i < 5; ++i) {
    image.Set(23 + i, 48 + (i > 2), flag);
    image.Set(23 + i, 49 + (i > 2), i < 4 ? flag_dark : flag);
  }
  for (int i = 0; i < 4; ++i) {
    image.Set(39 + i, 64 + (i > 1), flag);
    image.Set(39 + i, 65 + (i > 1), flag_dark);
  }
  // Arched windows: a warm top, a deeper bottom.
  const int windows[][2] = {{17, 84}, {26, 84}, {17, 95}, {26, 95}, {21, 69},
                            {5, 97}, {37, 94}, {37, 102}, {9, 113}, {33, 113}};
  for (const auto& w : windows) {
    image.Set(w[0], w[1], kWindowWarm);
    image.Set(w[0] + 1, w[1], kWindowWarm);
    image.Set(w[0], w[1] + 1, kWindowWarm);
    image.Set(w[0] + 1, w[1] + 1, kWindowWarm);
    image.Set(w[0], w[1] + 2, kWindowDeep);
    image.Set(w[0] + 1, w[1] + 2, kWindowDeep);
  }
  // Gate: a dark arch with a glimmer of torchlight.
  for (int y = 115; y < 124; ++y)
    for (int x = 19; x < 25; ++x)
      if (!(y == 115 && (x == 19 || x == 24))) image(x, y) = Hex(0x040410);
  image.Set(21, 122, kWindowDeep);
  image.Set(22, 122, kWindowDeep);
  image.Set(21, 123, kWindowDeep);
  image.Set(22, 123, kWindowDeep);
}

// The fennec drake, sitting on its crag against the moon, facing left; origin between its feet.
Path DrakePath(double fx, double fy) {
  // y grows downwards, so the body has negative y and the feet stand on y = 0. The final Scaled
  // call keeps the size and moves that origin to (fx, fy).
  Path drake;
  drake.Rect(-9, -14, -5.5, 0);                                            // front leg
  drake.Polygon({{-10, -13}, {-11, -22}, {-9.5, -28}, {-5, -31}, {0, -23}, {2, -13}, {-4, -9}});
  drake.Ellipse(4, -7, 8, 7);                                              // haunch
  drake.Rect(-1, -2, 11, 0);                                               // hind paw
  drake.Ellipse(-9, -31, 5, 4.5);                                          // head
  drake.Polygon({{-12, -34}, {-21, -30.5}, {-20.5, -28.5}, {-11, -27}});   // snout
  drake.Polygon({{-13.5, -33}, {-16, -50}, {-8, -35}});                    // near ear
  drake.Polygon({{-8.5, -34.5}, {-4, -49}, {-3.5, -30}});                  // far ear
  // The leading edge is straight; the three curves after it form the scalloped trailing edge back
  // to the body.
  Contour wing{{-3, -22}, {-2, -28}, {8, -39}, {22, -47}};
  QuadTo(wing, {17, -41}, {24, -36}, 6);
  QuadTo(wing, {15, -32}, {20, -26}, 6);
  QuadTo(wing, {9, -24}, {3, -16}, 6);
  drake.Add(wing);
  Contour tail{{10, -3}};
  CubicTo(tail, {18, -1}, {25, -8}, {22, -19});
  // This corner next to the tail's end makes the barb before the second curve returns to the body.
  tail.push_back({19.5, -15});
  CubicTo(tail, {19, -10}, {15, -9}, {11, -10});
  drake.Add(tail);
  return drake.Scaled(1, 1, fx, fy);
}

void DrawCrag(RgbImage& image) {
  Path crag;
  crag.Polygon({{168, 224}, {178, 182}, {188, 160}, {194, 142}, {200, 130}, {204, 122},
                {228, 122}, {233, 130}, {240, 136}, {248, 146}, {256, 150}, {256, 224}});
  // Drake and rock go into the same mask, so no rim separates the feet from the stone. The eye is
  // painted separately at (203, 91), which is (-11, -31) from the drake's origin, and has to move
  // along with it.
  crag.Add(DrakePath(214, 122));
  Mask mask = RasterizeCrisp(crag, W, H);
  PaintSilhouette(image, mask, kSilhouette, kSilhouetteRim);
  // One glinting eye.
  image.Set(203, 91, Hex(0xffd040));
}

// Pines: jagged tiers that widen downwards.
void PaintPines(RgbImage& image, uint32_t seed, int count, int base_low, int base_high,
                int height_low, int height_high, Rgb fill, Rgb rim, int ground) {
  Mask mask(W, H);
  Random random(seed);
  for (int i = 0; i < count; ++i) {
    // Centres may lie up to 6 pixels outside the picture, so that trees are cut off by its sides
    // instead of stopping short of them.
    int cx = random.Range(-6, W + 6);
    int base = random.Range(base_low, base_high);
    int height = random.Range(height_low, height_high);
    int top = base - height;
    for (int y = std::max(0, top); y < H; ++y) {
      // t runs from 0 at the tip to 1 at the base, and height must not be 0.
      double t = double(y - top) / height;
      double tier = std::fmod(t * 4.0, 1.0);
      // Four times on the way down, tier climbs from 0 towards 1 and drops back, which cuts the
      // branches in. At height 20, row 4 has t = 0.2 and half = 1.88 * 0.91 = 1.71, while row 5
      // has t = 0.25 and half = 2.1 * 0.55 = 1.16. Below the base only the trunk is left.
      double half = (y >= base) ? 1.5 : (1 + t * height * 0.22) * (0.55 + 0.45 * tier);
      for (int x = int(cx - half); x <= int(cx + half); ++x)
        if (x >= 0 && x < W) mask(x, y) = 1.f;
    }
  }
  // Solid ground hides the trunks' lower ends and whatever was painted behind them. Being in the
  // same mask, it gets no rim where trees stand on it.
  for (int y = ground; y < H; ++y)
    for (int x = 0; x < W; ++x) mask(x, y) = 1.f;
  PaintSilhouette(image, mask, fill, rim);
}

// ---- logo ------------------------------------------------------------------------------------

constexpr double kLetterHeight = 34;  // letters are 24 wide

// Outlines in letter units with y downwards. A character without a case yields an empty path,
// which draws nothing but still takes up its advance in WordPath.
Path LetterPath(char letter) {
  Path p;
  switch (letter) {
    case 'F':
      p.Polygon({{0, 2}, {2, 0}, {24, 0}, {24, 11}, {19, 6}, {7, 6}, {7, 14}, {18, 14}, {18, 20},
                 {7, 20}, {7, 30}, {10, 34}, {0, 34}});
      break;
    case 'E':
      p.Polygon({{0, 2}, {2, 0}, {24, 0}, {24, 11}, {19, 6}, {7, 6}, {7, 14}, {18, 14}, {18, 20},
                 {7, 20}, {7, 28}, {19, 28}, {24, 23}, {24, 34}, {2, 34}, {0, 32}});
      break;
    case 'N':
      p.Polygon({{0, 2}, {2, 0}, {8, 0}, {17, 18}, {17, 0}, {24, 0}, {24, 34}, {17, 34}, {7, 15},
                 {7, 30}, {10, 34}, {0, 34}});
      break;
    case 'R':
      p.Polygon({{0, 2}, {2, 0}, {19, 0}, {24, 5}, {24, 14}, {19, 19}, {24, 29}, {24, 34},
                 {16, 34}, {10, 20}, {7, 20}, {7, 30}, {10, 34}, {0, 34}});
      // The contour added with true is the hole in the bowl.
      p.Add({{7, 6}, {16, 6}, {17, 7}, {17, 13}, {16, 14}, {7, 14}}, true);
      break;
    case 'A':
      // The inner edges run parallel to the outer ones, which move 9 across in 34 down. At y = 27
      // that gives 6 + 7 * 9 / 34 = 7.85, and the hole's corners at y = 22 and its tip at 11.3 lie
      // on the same lines.
      p.Polygon({{0, 34}, {9, 0}, {15, 0}, {24, 34}, {18, 34}, {16.15, 27}, {7.85, 27}, {6, 34}});
      p.Add({{9.2, 22}, {14.8, 22}, {12, 11.3}}, true);
      break;
    case 'K':
      p.Polygon({{0, 2}, {2, 0}, {7, 0}, {7, 13}, {16, 0}, {24, 0}, {13, 16}, {24, 34}, {16, 34},
                 {9, 22}, {7, 24}, {7, 30}, {10, 34}, {0, 34}});
      break;
    case 'I':  // the numeral: 20 x 48
      p.Polygon({{0, 0}, {20, 0}, {20, 6}, {15, 9}, {15, 39}, {20, 42}, {20, 48}, {0, 48},
                 {0, 42}, {5, 39}, {5, 9}, {0, 6}});
      break;
  }
  return p;
}

// Lays letters out left to right and leans them forward.
Path WordPath(const std::string& word, double x, double y, double advance, double height,
              double lean) {
  // height must be that of the letters used, 34 or 48 for the numeral, so that the baseline stays
  // at x while the top shifts by lean * height, 6.12 for the main word. Its advance of 27 leaves 3
  // pixels between the 24-wide letters, which the two-pixel rings of PaintLogo close.
  Path word_path;
  for (size_t i = 0; i < word.size(); ++i) {
    Path letter = LetterPath(word[i]);
    // x' = x + lean * (height - y): the top moves right.
    word_path.Add(letter.Transformed(1, -lean, 0, 1, x + i * advance + lean * height, y));
  }
  return word_path;
}

struct LogoStyle {
  // Borrowed, not copied: the array must outlive the PaintLogo call and hold ramp_size colours.
  const Rgb* ramp;  // top to bottom
  int ramp_size;
  Rgb highlight;    // top edges
  Rgb outline;      // first ring
  Rgb outer;        // second ring
  Rgb shadow;
};

void PaintLogo(RgbImage& image, const Mask& mask, int top, int bottom, const LogoStyle& style) {
  Mask ring1 = Dilate(mask);
  Mask ring2 = Dilate(ring1);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The shadow is the outer ring's shape moved 2 right and 3 down, painted only where the logo
      // itself will not be.
      if (In(ring2, x - 2, y - 3) && !In(ring2, x, y)) image(x, y) = style.shadow;
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!In(ring2, x, y)) continue;
      if (!In(ring1, x, y)) {
        image(x, y) = style.outer;
        continue;
      }
      if (!In(mask, x, y)) {
        image(x, y) = style.outline;
        continue;
      }
      // Spreads the ramp over the rows from top to bottom, which must differ. With 12 colours over
      // 34 rows, row 17 gives 17 * 12 / 34 = 6, and the dark entry 5 covers just rows 15 and 16.
      int index = (y - top) * style.ramp_size / (bottom - top);
      // A bevel: left edges take the colour one step up the ramp, right and lower edges one step
      // down. In strokes one pixel wide the two cancel out.
      if (!In(mask, x - 1, y)) index -= 1;
      if (!In(mask, x + 1, y) || !In(mask, x, y + 1)) index += 1;
      index = std::clamp(index, 0, style.ramp_size - 1);
      // All three pixels above must be outside the mask, which keeps the stair steps of slanted
      // strokes from being highlighted.
      bool top_edge = !In(mask, x - 1, y - 1) && !In(mask, x, y - 1) && !In(mask, x + 1, y - 1);
      image(x, y) = top_edge ? style.highlight : style.ramp[index];
    }
}

void DrawLogo(RgbImage& image) {
  // FENNRAKE: chrome-gold with a dark horizon line across the middle.
  const Rgb gold[] = {Hex(0xfff6c0), Hex(0xffe480), Hex(0xf8c840), Hex(0xf0a828), Hex(0xd88018),
                      Hex(0x6a2010), Hex(0xffc048), Hex(0xf89828), Hex(0xe07818), Hex(0xc05810),
                      Hex(0x984008), Hex(0x702c08)};
  const int word_top = 10;
  Path word = WordPath("FENNRAKE", 18, word_top, 27, kLetterHeight, 0.18);
  Mask word_mask = RasterizeCrisp(word, W, H);
  PaintLogo(image, word_mask, word_top, word_top + int(kLetterHeight),
            {gold, int(std::size(gold)), Hex(0xffffff), Hex(0x3a1006), Hex(0x000000),
             Hex(0x04040e)});

  // III: crimson with a gold rim.
  const Rgb crimson[] = {Hex(0xffb0a8), Hex(0xff7868), Hex(0xf04848), Hex(0xd82838),
                         Hex(0xb81830), Hex(0x941028), Hex(0x700820), Hex(0x500418)};
  const int numeral_top = 52, numeral_height = 48;
  Path numeral = WordPath("III", 96, numeral_top, 23, numeral_height, 0.18);
  Mask numeral_mask = RasterizeCrisp(numeral, W, H);
  PaintLogo(image, numeral_mask, numeral_top, numeral_top + numeral_height,
            {crimson, int(std::size(crimson)), Hex(0xffe8e0), Hex(0xf8c048), Hex(0x200408),
             Hex(0x04040e)});
}

// Four-pointed glints on the logo's corners.
void DrawGlints(RgbImage& image) {
  // Centre and arm length. The positions are fixed to the logo's corners and do not follow changes
  // to the WordPath arguments in DrawLogo.
  const int glints[][3] = {{25, 11, 4}, {237, 12, 3}, {107, 53, 3}};
  for (const auto& g : glints) {
    int x = g[0], y = g[1], reach = g[2];
    image.Set(x, y, kStarBright);
    for (int d = 1; d <= reach; ++d) {
      Rgb arm = d < reach ? Hex(0xfff8d0) : Hex(0xf8d070);
      image.Set(x - d, y, arm);
      image.Set(x + d, y, arm);
      image.Set(x, y - d, arm);
      image.Set(x, y + d, arm);
    }
    image.Set(x - 1, y - 1, Hex(0xfff8d0));
    image.Set(x + 1, y - 1, Hex(0xfff8d0));
    image.Set(x - 1, y + 1, Hex(0xfff8d0));
    image.Set(x + 1, y + 1, Hex(0xfff8d0));
  }
}

// Embers drifting up from the forest towards the drake.
void DrawEmbers(RgbImage& image) {
  Random random(0xE3BE25u);
  for (int i = 0; i < 22; ++i) {
    int x = random.Range(60, 250), y = random.Range(118, 190);
    // Leaves the rows around the start prompt, and the tagline's area, free of embers. A skipped
    // ember does not make the draw for its size, so changing these bounds also moves the embers
    // after it.
    if ((y >= 166 && y <= 179) || (y >= 104 && y <= 118 && x > 60 && x < 196)) continue;
    bool big = random.Range(0, 3) == 0;
    image.Set(x, y, big ? Hex(0xffe070) : Hex(0xf89830));
    if (big) image.Set(x, y + 1, Hex(0xc05018));
  }
}

void DrawCaptions(RgbImage& image) {
  // DrawText takes its ramp as an array of exactly kGlyphSize colours, one for each glyph row.
  const Rgb push[kGlyphSize] = {Hex(0xffffff), Hex(0xfff8c8), Hex(0xfff090), Hex(0xffe060),
                                Hex(0xf8c840), Hex(0xf0a830), Hex(0xe08820)};
  const Rgb credit[kGlyphSize] = {Hex(0xe8ecff), Hex(0xd0d8f8), Hex(0xc0c8f0), Hex(0xb0b8e8),
                                  Hex(0xa0a8e0), Hex(0x9098d0), Hex(0x8088c0)};
  const Rgb outline = Hex(0x000000), shadow = Hex(0x05060e);
  auto centred = [](const std::string& text) { return (W - TextWidth(text)) / 2; };
  const std::string tagline = "THE EMBER DRAKE";
  const std::string push_start = "PUSH START BUTTON";
  // The space also ends the hex escape: without it, \x would take the digits of 1994 as part of
  // the same character.
  const std::string copyright = "\x01 1994 FENNRAKE SOFT";
  const std::string rights = "ALL RIGHTS RESERVED";
  DrawText(image, centred(tagline), 108, tagline, credit, outline, shadow);
  DrawText(image, centred(push_start), 170, push_start, push, outline, shadow);
  DrawText(image, centred(copyright), 196, copyright, credit, outline, shadow);
  DrawText(image, centred(rights), 207, rights, credit, outline, shadow);
}

}  // namespace

RgbImage RenderTitle() {
  // Layers are painted back to front, each straight over the last, so the order of calls decides
  // what covers what. The back forest hides the feet of the mountains, the front forest those of
  // cliff and crag, and the captions come last to stay readable. Fixed seeds make the picture the
  // same on each run.
  RgbImage image(W, H);
  DrawSky(image);
  DrawStars(image);
  DrawMoon(image);
  DrawMountains(image);
  PaintPines(image, 0x7EE5u, 70, 166, 176, 14, 26, kBackForest, kBackForestRim, 176);
  DrawCastle(image);
  DrawCrag(image);
  PaintPines(image, 0xF0BE57u, 46, 186, 200, 16, 34, kFrontForest, kFrontForestRim, 192);
  DrawEmbers(image);
  DrawLogo(image);
  DrawGlints(image);
  DrawCaptions(image);
  return image;
}

}  // namespace artgen
