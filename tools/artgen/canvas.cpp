// Vector paths, scanline rasterisation and picture buffers for the art generator.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

// Turns vector contours into per-pixel coverage and blends colours through that coverage into
// float pictures, which are finally packed into bytes. Path fixes each contour's direction on
// entry, using the sign of the shoelace area, and Rasterize relies on those directions when it
// sums windings. Coverage masks can be combined before painting. RgbaImage keeps premultiplied
// colour until Bytes() divides the alpha back out, so paint calls layer in the order they are
// made.
double SignedArea(const Contour& contour) {
  double twice = 0;
  for (size_t i = 0, n = contour.size(); i < n; ++i) {
    const Point& a = contour[i];
    const Point& b = contour[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

uint8_t ToByte(float value) {
  // Clamping first keeps the cast in range; 0.5 becomes 127.5 and rounds to 128.
  return uint8_t(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
}

}  // namespace

Path& Path::Add(Contour contour, bool hole) {
  // Fewer than three points enclose no area, so such a contour is dropped without an error.
  if (contour.size() < 3) return *this;
  // Outer contours run one way, holes the other, so nonzero winding cuts the holes out.
  bool positive = SignedArea(contour) > 0;
  // Outer contours end up with positive area and holes with negative. Rect(0, 0, 2, 1) has area +2
  // and is kept as it is, while the same points passed as a hole are reversed.
  if (positive == hole) std::reverse(contour.begin(), contour.end());
  contours_.push_back(std::move(contour));
  return *this;
}

Path& Path::Add(const Path& other) {
  // These contours were oriented when they entered the other path, so they are copied without
  // another check.
  contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
  return *this;
}

Path& Path::Rect(double x0, double y0, double x1, double y1) {
  return Add({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Path& Path::Polygon(std::initializer_list<Point> points) { return Add(Contour(points)); }

Path& Path::Ellipse(double cx, double cy, double rx, double ry, bool hole) {
  // The point count grows with the larger radius: 10 gives 40 points, and anything up to 4 gets
  // the minimum of 16.
  const int steps = std::max(16, int(std::max(rx, ry) * 4));
  Contour contour;
  for (int i = 0; i < steps; ++i) {
    double angle = 2 * M_PI * i / steps;
    contour.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
  }
  return Add(std::move(contour), hole);
}

Path Path::Transformed(double a, double b, double c, double d, double tx, double ty) const {
  Path out;
  for (const Contour& contour : contours_) {
    Contour moved;
    for (const Point& p : contour)
      moved.push_back({a * p.x + b * p.y + tx, c * p.x + d * p.y + ty});
    out.contours_.push_back(std::move(moved));
  }
  // A mirroring transform flips every orientation, which keeps holes holes under nonzero fill.
  return out;
}

void QuadTo(Contour& contour, Point control, Point end, int steps) {
  // The contour must already hold a point. It is copied because push_back may reallocate and would
  // invalidate a reference.
  Point start = contour.back();
  // Starts at 1 because the start point is already in the contour; the last step has u = 0 and
  // lands exactly on the end.
  for (int i = 1; i <= steps; ++i) {
    double t = double(i) / steps, u = 1 - t;
    contour.push_back({u * u * start.x + 2 * u * t * control.x + t * t * end.x,
                       u * u * start.y + 2 * u * t * control.y + t * t * end.y});
  }
}

void CubicTo(Contour& contour, Point c1, Point c2, Point end, int steps) {
  Point start = contour.back();
  for (int i = 1; i <= steps; ++i) {
    double t = double(i) / steps, u = 1 - t;
    double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    contour.push_back({w0 * start.x + w1 * c1.x + w2 * c2.x + w3 * end.x,
                       w0 * start.y + w1 * c1.y + w2 * c2.y + w3 * end.y});
  }
}

Coverage& Coverage::Unite(const Coverage& other) {
  // Both masks must have the same dimensions, as one index walks both. Taking the maximum keeps
  // overlapping shapes from adding up past full coverage.
  for (size_t i = 0; i < area_.size(); ++i) area_[i] = std::max(area_[i], other.area_[i]);
  return *this;
}

Coverage& Coverage::Subtract(const Coverage& other) {
  // Keeps the share the other mask leaves free: 0.8 with 0.5 subtracted gives 0.4.
  for (size_t i = 0; i < area_.size(); ++i) area_[i] *= 1.f - other.area_[i];
  return *this;
}

Coverage& Coverage::Intersect(const Coverage& other) {
  for (size_t i = 0; i < area_.size(); ++i) area_[i] = std::min(area_[i], other.area_[i]);
  return *this;
}

Coverage Rasterize(const Path& path, int width, int height, int rows_per_pixel) {
  struct Crossing {
    double x;
    int winding;
  };
  Coverage coverage(width, height);
  std::vector<Crossing> crossings;
  const float row_weight = 1.f / rows_per_pixel;
  for (int y = 0; y < height; ++y) {
    for (int sub = 0; sub < rows_per_pixel; ++sub) {
      // Samples the middle of each sub-row; with 4 per pixel, row 0 is cut at 0.125, 0.375, 0.625
      // and 0.875.
      const double scan_y = y + (sub + 0.5) / rows_per_pixel;
      crossings.clear();
      for (const Contour& contour : path.contours()) {
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
          const Point& a = contour[i];
          const Point& b = contour[(i + 1) % n];
          // One end counts as on or above the line and the other as strictly below, so a vertex
          // lying on the line is not counted for both of its edges. Horizontal edges are skipped
          // too, which keeps the division below from hitting zero.
          if ((a.y <= scan_y) == (b.y <= scan_y)) continue;
          double x = a.x + (scan_y - a.y) * (b.x - a.x) / (b.y - a.y);
          crossings.push_back({x, b.y > a.y ? 1 : -1});
        }
      }
      std::sort(crossings.begin(), crossings.end(),
                [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].winding;
        // Zero winding means the gap up to the next crossing is outside the shape or within a
        // hole.
        if (winding == 0) continue;
        // Span [x0, x1) is inside: add its overlap with each pixel.
        double x0 = std::clamp(crossings[i].x, 0.0, double(width));
        double x1 = std::clamp(crossings[i + 1].x, 0.0, double(width));
        for (int px = int(x0); px < width && px < x1; ++px) {
          // A span from 1.25 to 3.5 adds 0.75 to pixel 1, 1 to pixel 2 and 0.5 to pixel 3, each
          // scaled by the sub-row's weight.
          double overlap = std::min(x1, px + 1.0) - std::max(x0, double(px));
          if (overlap > 0) coverage(px, y) += float(overlap) * row_weight;
        }
      }
    }
  }
  // Summing float weights can round slightly above 1, which would break later steps such as 1 -
  // area.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) coverage(x, y) = std::min(coverage(x, y), 1.f);
  return coverage;
}

Coverage RasterizeCrisp(const Path& path, int width, int height) {
  Coverage soft = Rasterize(path, width, height, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) soft(x, y) = soft(x, y) >= 0.5f ? 1.f : 0.f;
  return soft;
}

std::vector<uint8_t> RgbImage::Bytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(pixels_.size() * 3);
  for (const Rgb& p : pixels_) bytes.insert(bytes.end(), {p.r, p.g, p.b});
  return bytes;
}

void RgbaImage::Over(int index, float r, float g, float b, float alpha) {
  // Four floats per pixel. The colour is multiplied by its alpha here and the old pixel fades by
  // the remainder, so the stored values stay premultiplied.
  float* p = &pixels_[index * 4];
  p[0] = r * alpha + p[0] * (1 - alpha);
  p[1] = g * alpha + p[1] * (1 - alpha);
  p[2] = b * alpha + p[2] * (1 - alpha);
  p[3] = alpha + p[3] * (1 - alpha);
}

void RgbaImage::Paint(const Coverage& coverage, Rgb color, float opacity) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      float alpha = coverage.at(x, y) * opacity;
      if (alpha > 0) Over(y * width_ + x, color.r / 255.f, color.g / 255.f, color.b / 255.f, alpha);
    }
}

void RgbaImage::PaintGradient(const Coverage& coverage, Rgb top, Rgb bottom, double y0, double y1) {
  for (int y = 0; y < height_; ++y) {
    // Measured at the pixel centre: with y0 = 0 and y1 = 4, row 0 gets 0.125 and row 3 gets 0.875.
    // Rows beyond either end take that end's colour.
    float t = float(std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0));
    float r = (top.r + (bottom.r - top.r) * t) / 255.f;
    float g = (top.g + (bottom.g - top.g) * t) / 255.f;
    float b = (top.b + (bottom.b - top.b) * t) / 255.f;
    for (int x = 0; x < width_; ++x) {
      float alpha = coverage.at(x, y);
      if (alpha > 0) Over(y * width_ + x, r, g, b, alpha);
    }
  }
}

std::vector<uint8_t> RgbaImage::Bytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    float alpha = pixels_[i + 3];
    uint8_t a = ToByte(alpha);
    // Testing the rounded byte also catches alphas too faint to show, and keeps the division below
    // away from zero.
    if (a == 0) {
      bytes.insert(bytes.end(), {0, 0, 0, 0});
      continue;
    }
    bytes.insert(bytes.end(), {ToByte(pixels_[i] / alpha), ToByte(pixels_[i + 1] / alpha),
                               ToByte(pixels_[i + 2] / alpha), a});
  }
  return bytes;
}

}  // namespace artgen
