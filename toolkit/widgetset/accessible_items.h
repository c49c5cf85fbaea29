// What a widget set works out from the toolkit's accessible items: how a new list differs from
// the last, which item lies on top at a point, and the order screen readers get them in.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "toolkit/widgetset/widgetset.h"

namespace ws {

// How a new list of items differs from the one before it.
struct AccessibleItemChanges {
  // Items came or went, or one is of another kind: readers fetch the whole list again.
  bool new_set = false;
  // Otherwise each item whose look, name or bounds changed, by index, in order.
  struct Change {
    std::size_t item;
    bool look, name, bounds;
    bool operator==(const Change& o) const {
      return item == o.item && look == o.look && name == o.name && bounds == o.bounds;
    }
  };
  std::vector<Change> changed;
};

AccessibleItemChanges CompareAccessibleItems(const std::vector<AccessibleItem>& before,
                                             const std::vector<AccessibleItem>& after);

// The item on top at a point in client pixels: the last, in painting order, whose bounds hold
// it; none where no item lies.
std::optional<std::size_t> TopmostItemAt(const std::vector<AccessibleItem>& items, int x, int y);

// Readers are handed the items topmost first, so that a reader that takes the first child
// holding a point finds the same item as the hit test. Between an item's index in painting
// order and its place among the children, both ways.
constexpr std::size_t TopmostFirst(std::size_t i, std::size_t count) { return count - 1 - i; }

}  // namespace ws
