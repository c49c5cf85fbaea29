// Vector drawing of the emblem; shapes are laid out on a 256-unit square and scaled to the size.
#include "emblem.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

const Rgb kInk = Hex(0x1c0c16);
const Rgb kGoldTop = Hex(0xffe680), kGoldBottom = Hex(0xc27418);
const Rgb kFieldTop = Hex(0x3452bc), kFieldBottom = Hex(0x141a5a);
const Rgb kFurTop = Hex(0xffa040), kFurBottom = Hex(0xd45a12);
const Rgb kEarInner = Hex(0xffd0a0), kMuzzle = Hex(0xfff4e2);
const Rgb kWingTop = Hex(0xa02840), kWingBottom = Hex(0x581030), kWingBone = Hex(0xd85060);
const Rgb kIris = Hex(0xffcc30), kHorn = Hex(0xf6eccc), kGem = Hex(0xe83040);

// Mirrors a contour drawn on the left half onto the right half (x -> 256 - x).
Contour Mirrored(const Contour& contour) {
  Contour out;
  for (const Point& p : contour) out.push_back({256 - p.x, p.y});
  return out;
}

// Shield outline pulled in by `inset` units.
Contour Shield(double inset) {
  Contour c{{44 + inset, 52 + inset}};
  QuadTo(c, {128, 38 + inset}, {212 - inset, 52 + inset});
  CubicTo(c, {214 - inset, 156}, {184 - inset * 0.8, 204}, {128, 246 - inset * 1.5});
  CubicTo(c, {72 + inset * 0.8, 204}, {42 + inset, 156}, {44 + inset, 52 + inset});
  return c;
}

// Bat wing spreading out from behind the left of the shield, clawed wrist up.
Contour LeftWing() {
  Contour c{{68, 80}};
  QuadTo(c, {44, 44}, {22, 22});
  c.push_back({14, 4});   // claw
  c.push_back({16, 24});
  QuadTo(c, {4, 40}, {0, 64});
  QuadTo(c, {24, 80}, {6, 122});
  QuadTo(c, {34, 126}, {30, 166});
  QuadTo(c, {50, 152}, {66, 170});
  return c;
}

// The wing's finger bones, as thin wedges from the wrist.
Path LeftWingBones() {
  Path bones;
  bones.Polygon({{18, 22}, {25, 26}, {3, 64}, {0, 63}});
  bones.Polygon({{20, 26}, {27, 28}, {8, 121}, {5, 120}});
  bones.Polygon({{24, 27}, {30, 28}, {32, 165}, {28, 165}});
  return bones;
}

Contour LeftEar() {
  Contour c{{72, 134}};
  QuadTo(c, {38, 76}, {34, 8});
  QuadTo(c, {92, 36}, {124, 102});
  return c;
}

Contour LeftInnerEar() {
  Contour c{{82, 122}};
  QuadTo(c, {56, 78}, {50, 32});
  QuadTo(c, {92, 60}, {112, 104});
  return c;
}

Contour Face() {
  Contour c{{128, 94}};
  CubicTo(c, {92, 94}, {64, 116}, {58, 150});
  CubicTo(c, {60, 178}, {102, 206}, {128, 218});
  CubicTo(c, {154, 206}, {196, 178}, {198, 150});
  CubicTo(c, {192, 116}, {164, 94}, {128, 94});
  return c;
}

Contour Muzzle() {
  Contour c{{62, 160}};
  QuadTo(c, {100, 150}, {128, 170});
  QuadTo(c, {156, 150}, {194, 160});
  CubicTo(c, {184, 188}, {150, 212}, {128, 218});
  CubicTo(c, {106, 212}, {72, 188}, {62, 160});
  return c;
}

// An almond eye centred at (cx, cy), tilted so the outer corner rises.
Contour Eye(double cx, double cy, double half_width, double half_height, double tilt) {
  Contour c;
  const int steps = 32;
  for (int i = 0; i < steps; ++i) {
    double t = 2 * M_PI * i / steps;
    double x = half_width * std::cos(t);
    double y = half_height * std::sin(t) * (0.6 + 0.4 * std::fabs(std::sin(t)));
    c.push_back({cx + x * std::cos(tilt) - y * std::sin(tilt),
                 cy + x * std::sin(tilt) + y * std::cos(tilt)});
  }
  return c;
}

Contour LeftHorn() {
  Contour c{{108, 104}};
  QuadTo(c, {106, 80}, {96, 58});
  QuadTo(c, {118, 74}, {122, 100});
  return c;
}

// Grows a coverage by `radius` pixels (a soft morphological dilation).
Coverage Grow(const Coverage& in, double radius) {
  Coverage out(in.width(), in.height());
  const int reach = int(std::ceil(radius));
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      float best = 0;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          double weight = std::clamp(radius + 0.5 - std::sqrt(double(dx * dx + dy * dy)), 0.0, 1.0);
          best = std::max(best, float(in.at(x + dx, y + dy) * weight));
        }
      out(x, y) = best;
    }
  return out;
}

}  // namespace

RgbaImage RenderEmblem(int size) {
  const double scale = size / 256.0;
  const int rows = std::max(4, 1024 / size);
  // The layout leaves a small margin so the outline is never cut off.
  const double fit = scale * 0.94, margin = size * 0.03;
  auto raster = [&](const Path& path) {
    return Rasterize(path.Scaled(fit, fit, margin, margin), size, size, rows);
  };
  // Head parts are laid out large and shrunk onto the shield.
  const double k = 0.86;
  auto head_raster = [&](const Path& path) {
    return raster(path.Transformed(k, 0, 0, k, 128 * (1 - k), 124 * (1 - k) + 10));
  };
  auto both = [](const Contour& left) { return Path().Add(left).Add(Mirrored(left)); };
  const double line = std::max(1.0, size / 44.0);
  const bool detailed = size >= 40;

  RgbaImage image(size, size);
  Coverage shield = raster(Path().Add(Shield(0)));
  Coverage wings = raster(both(LeftWing()));
  Coverage ears = head_raster(both(LeftEar()));
  Coverage face = head_raster(Path().Add(Face()));
  Coverage head = ears;
  head.Unite(face);
  Coverage silhouette = shield;
  silhouette.Unite(head).Unite(wings);

  image.Paint(Grow(silhouette, line), kInk);
  image.PaintGradient(wings, kWingTop, kWingBottom, 40 * scale, 180 * scale);
  if (size >= 24) {
    Path bones = LeftWingBones();
    bones.Add(bones.Transformed(-1, 0, 0, 1, 256, 0));
    image.Paint(raster(bones), kWingBone);
  }
  image.Paint(Grow(shield, line), kInk);
  image.PaintGradient(shield, kGoldTop, kGoldBottom, 40 * scale, 220 * scale);
  Coverage field = raster(Path().Add(Shield(size >= 24 ? 15 : 20)));
  image.Paint(Grow(field, line * 0.6), kInk, detailed ? 1.f : 0.f);
  image.PaintGradient(field, kFieldTop, kFieldBottom, 60 * scale, 230 * scale);

  image.Paint(Grow(head, line), kInk);
  image.PaintGradient(head, kFurTop, kFurBottom, 30 * scale, 200 * scale);
  image.Paint(head_raster(both(LeftInnerEar())), kEarInner);
  if (size >= 24) {
    Coverage horns = head_raster(both(LeftHorn()));
    image.Paint(Grow(horns, line * 0.7), kInk);
    image.Paint(horns, kHorn);
  }
  Coverage muzzle = head_raster(Path().Add(Muzzle()));
  muzzle.Intersect(face);
  image.Paint(muzzle, kMuzzle);

  // Eyes: golden with slit pupils where there is room, bold dark almonds where there is not.
  double eye_height = detailed ? 10 : 13;
  image.Paint(head_raster(Path().Add(Eye(98, 146, 17, eye_height, -0.35))
                              .Add(Eye(158, 146, 17, eye_height, 0.35))),
              kInk);
  if (detailed) {
    image.Paint(head_raster(Path().Add(Eye(98, 146, 13, 7, -0.35)).Add(Eye(158, 146, 13, 7, 0.35))),
                kIris);
    image.Paint(head_raster(Path().Ellipse(99, 146, 2.6, 7).Ellipse(157, 146, 2.6, 7)), kInk);
    image.Paint(head_raster(Path().Ellipse(93, 142, 2.5, 2.5).Ellipse(153, 142, 2.5, 2.5)),
                Hex(0xffffff));
  }
  // Nose and forehead gem.
  image.Paint(head_raster(Path().Polygon({{112, 190}, {144, 190}, {128, 206}})), kInk);
  if (size >= 24) {
    Path gem;
    gem.Polygon({{128, 108}, {138, 122}, {128, 136}, {118, 122}});
    image.Paint(Grow(head_raster(gem), line * 0.6), kInk);
    image.Paint(head_raster(gem), kGem);
  }
  return image;
}

}  // namespace artgen
