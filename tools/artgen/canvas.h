// Images, vector paths and the scanline rasteriser the art generator draws with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace artgen {

struct Point {
  double x = 0, y = 0;
};

using Contour = std::vector<Point>;

// Closed contours filled by the nonzero rule; a hole is a contour of opposite orientation.
class Path {
 public:
  Path& Add(Contour contour, bool hole = false);
  Path& Add(const Path& other);
  Path& Rect(double x0, double y0, double x1, double y1);
  Path& Polygon(std::initializer_list<Point> points);
  Path& Ellipse(double cx, double cy, double rx, double ry, bool hole = false);
  // Moves every point: x' = a*x + b*y + tx, y' = c*x + d*y + ty.
  Path Transformed(double a, double b, double c, double d, double tx, double ty) const;
  Path Scaled(double sx, double sy, double tx = 0, double ty = 0) const {
    return Transformed(sx, 0, 0, sy, tx, ty);
  }
  const std::vector<Contour>& contours() const { return contours_; }

 private:
  std::vector<Contour> contours_;
};

// Appends a quadratic curve from the contour's last point through control c to end.
void QuadTo(Contour& contour, Point control, Point end, int steps = 12);
void CubicTo(Contour& contour, Point c1, Point c2, Point end, int steps = 16);

// Per-pixel covered area in 0..1.
class Coverage {
 public:
  Coverage(int width, int height) : width_(width), height_(height), area_(width * height, 0.f) {}
  int width() const { return width_; }
  int height() const { return height_; }
  float at(int x, int y) const {
    return (x < 0 || y < 0 || x >= width_ || y >= height_) ? 0.f : area_[y * width_ + x];
  }
  float& operator()(int x, int y) { return area_[y * width_ + x]; }
  bool Inside(int x, int y) const { return at(x, y) >= 0.5f; }
  Coverage& Unite(const Coverage& other);
  Coverage& Subtract(const Coverage& other);
  Coverage& Intersect(const Coverage& other);

 private:
  int width_, height_;
  std::vector<float> area_;
};

// Exact horizontal coverage on `rows_per_pixel` sub-scanlines per pixel row.
Coverage Rasterize(const Path& path, int width, int height, int rows_per_pixel);
// Pixel-art rasterisation: a pixel is in when at least half of it is covered.
Coverage RasterizeCrisp(const Path& path, int width, int height);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

constexpr Rgb Hex(uint32_t rgb) {
  return Rgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}

// Top-down 8-bit RGB picture.
class RgbImage {
 public:
  RgbImage(int width, int height) : width_(width), height_(height), pixels_(width * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb& operator()(int x, int y) { return pixels_[y * width_ + x]; }
  Rgb at(int x, int y) const { return pixels_[y * width_ + x]; }
  void Set(int x, int y, Rgb color) {
    if (Contains(x, y)) pixels_[y * width_ + x] = color;
  }
  // Packed R,G,B bytes, row by row.
  std::vector<uint8_t> Bytes() const;

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

// Top-down RGBA picture with straight (not premultiplied) alpha, in floating point while drawing.
class RgbaImage {
 public:
  RgbaImage(int width, int height) : width_(width), height_(height), pixels_(width * height * 4) {}
  int width() const { return width_; }
  int height() const { return height_; }
  // Paints `color` over the picture where `coverage` says, scaled by `opacity`.
  void Paint(const Coverage& coverage, Rgb color, float opacity = 1.f);
  // Like Paint, with a vertical gradient from `top` at y0 to `bottom` at y1 (in pixels).
  void PaintGradient(const Coverage& coverage, Rgb top, Rgb bottom, double y0, double y1);
  // Packed R,G,B,A bytes, row by row; fully transparent pixels come out as 0,0,0,0.
  std::vector<uint8_t> Bytes() const;

 private:
  void Over(int index, float r, float g, float b, float alpha);
  int width_, height_;
  std::vector<float> pixels_;  // premultiplied while drawing
};

// 4x4 ordered-dither threshold in 0..15.
inline int Bayer4(int x, int y) {
  static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return kMatrix[y & 3][x & 3];
}

// Deterministic xorshift generator, the same on every platform.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed ? seed : 1u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform integer in [low, high].
  int Range(int low, int high) { return low + int(Next() % uint32_t(high - low + 1)); }

 private:
  uint32_t state_;
};

}  // namespace artgen
