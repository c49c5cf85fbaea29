// The part of a window's back buffer that the toolkit has changed since it was last drawn.
#pragma once

#include "toolkit/widgetset/widgetset.h"

namespace ws {

// Invalidations add to it; a paint takes it, draws it into the buffer again and copies the
// rest as it is, so an exposure (restore, an overlapping window gone) only copies.
class ChangedArea {
 public:
  void Add(const Rect& r) { area_ = area_.Union(r); }
  // What changed within bounds; afterwards nothing is changed.
  Rect Take(const Rect& bounds) {
    Rect taken = area_.Intersect(bounds);
    area_ = Rect{};
    return taken;
  }

 private:
  Rect area_;
};

}  // namespace ws
