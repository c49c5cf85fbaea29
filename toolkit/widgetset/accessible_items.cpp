// What a widget set works out from the toolkit's accessible items.
#include "toolkit/widgetset/accessible_items.h"

namespace ws {

// Compares two lists of accessible items position by position, and finds the item under a point. A
// differing length or role sets new_set and leaves changed empty, so the per-item pass runs only
// when the same index is valid in both lists.
AccessibleItemChanges CompareAccessibleItems(const std::vector<AccessibleItem>& before,
                                             const std::vector<AccessibleItem>& after) {
  AccessibleItemChanges changes;
  changes.new_set = before.size() != after.size();
  for (std::size_t i = 0; !changes.new_set && i < after.size(); ++i)
    changes.new_set = before[i].role != after[i].role;
  if (changes.new_set) return changes;
  for (std::size_t i = 0; i < after.size(); ++i) {
    AccessibleItemChanges::Change c{i, before[i].look != after[i].look,
                                    before[i].name != after[i].name,
                                    !(before[i].bounds == after[i].bounds)};
    if (c.look || c.name || c.bounds) changes.changed.push_back(c);
  }
  return changes;
}

std::optional<std::size_t> TopmostItemAt(const std::vector<AccessibleItem>& items, int x, int y) {
  // The test comes before the decrement: with three items the body sees 2, 1, 0, and an empty list
  // never enters it.
  for (std::size_t i = items.size(); i-- > 0;)
    if (items[i].bounds.Contains(x, y)) return i;
  return std::nullopt;
}

}  // namespace ws
