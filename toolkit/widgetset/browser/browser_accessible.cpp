// What readers find in a window on the page: an element over the canvas for each item, topmost
// first, and the window's region described by what it says.
#include <utility>

#include "toolkit/widgetset/accessible_items.h"
#include "toolkit/widgetset/browser/browser_page.h"
#include "toolkit/widgetset/browser/browser_state.h"

namespace ws {

namespace {

void SetItem(const Window& w, std::size_t i) {
  const AccessibleItem& item = w.accessible_items[i];
  const std::size_t count = w.accessible_items.size();
  fennrake_page_set_item(w.page_id, int(TopmostFirst(i, count)), int(i), int(item.role),
                         item.name.c_str(), item.bounds.left, item.bounds.top, item.bounds.right,
                         item.bounds.bottom, item.has_action);
}

}  // namespace

void SetAccessibleItems(Window* w, std::vector<AccessibleItem> items) {
  if (!w) return;
  AccessibleItemChanges changes = CompareAccessibleItems(w->accessible_items, items);
  w->accessible_items = std::move(items);
  if (changes.new_set) {
    fennrake_page_set_item_count(w->page_id, int(w->accessible_items.size()));
    for (std::size_t i = 0; i < w->accessible_items.size(); ++i) SetItem(*w, i);
    return;
  }
  for (const AccessibleItemChanges::Change& change : changes.changed)
    if (change.name || change.bounds) SetItem(*w, change.item);
}

void SetAccessibleDescription(Window* w, const std::string& text) {
  if (w) fennrake_page_set_description(w->page_id, text.c_str());
}

}  // namespace ws
