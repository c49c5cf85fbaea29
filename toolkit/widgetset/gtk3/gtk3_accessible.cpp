// The GTK 3 client's accessible object (ATK), whose children are the toolkit's items.
//
// The client is a drawing area of a type of our own, so that its accessible object can report
// children: one ATK object per item, with the item's role and name, its extents (AtkComponent)
// and its default action as "click" (AtkAction). The children come topmost first, and an item
// holds a point only where no other lies over it, so that a reader finds the item on top
// however it searches. An action runs from the main loop, like a click, once the caller
// (assistive technology, over AT-SPI) has its answer. What the window says is the frame's
// description, which Orca speaks with the frame when the window becomes active.
#include <gtk/gtk-a11y.h>

#include <optional>
#include <string>
#include <utility>

#include "toolkit/widgetset/accessible_items.h"
#include "toolkit/widgetset/gtk3/gtk3_state.h"

namespace ws {

namespace {

constexpr char kWindowKey[] = "ws-window";  // on the area: its Window

// ---- An item

struct ItemAccessible {
  AtkObject parent;
  Window* window;  // null once the window has gone
  std::size_t index;
};

ItemAccessible* Item(gpointer object) { return static_cast<ItemAccessible*>(object); }

const AccessibleItem* ItemOf(gpointer object) {
  const ItemAccessible* item = Item(object);
  if (!item->window || item->index >= item->window->accessible_items.size()) return nullptr;
  return &item->window->accessible_items[item->index];
}

AtkObject* ItemParent(AtkObject* object) {
  Window* w = Item(object)->window;
  return w && w->area ? gtk_widget_get_accessible(w->area) : nullptr;
}

gint ItemIndexInParent(AtkObject* object) {
  const ItemAccessible* item = Item(object);
  std::size_t count = item->window ? item->window->accessible_children.size() : 0;
  return item->index < count ? gint(TopmostFirst(item->index, count)) : -1;
}

// Enabled, and showing while the client is; armed while pressed; never focusable.
AtkStateSet* ItemRefStateSet(AtkObject* object) {
  AtkStateSet* states = atk_state_set_new();
  const AccessibleItem* item = ItemOf(object);
  if (!item) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  if (gtk_widget_get_mapped(Item(object)->window->area))
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (item->look == ButtonLook::kPressed) atk_state_set_add_state(states, ATK_STATE_ARMED);
  return states;
}

// Where the client's top-left pixel lies in an item's coordinates: its parent is the client;
// window coordinates are the toplevel's, as GTK's own widgets report them.
void ClientOrigin(const Window& w, AtkCoordType coords, int* x, int* y) {
  *x = *y = 0;
  GdkWindow* area = gtk_widget_get_window(w.area);
  if (coords == ATK_XY_PARENT || !area) return;
  gdk_window_get_origin(area, x, y);
  if (coords == ATK_XY_WINDOW) {
    int toplevel_x = 0, toplevel_y = 0;
    gdk_window_get_origin(gdk_window_get_toplevel(area), &toplevel_x, &toplevel_y);
    *x -= toplevel_x;
    *y -= toplevel_y;
  }
}

void ItemGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                    AtkCoordType coords) {
  *x = *y = *width = *height = 0;
  const AccessibleItem* item = ItemOf(component);
  if (!item) return;
  ClientOrigin(*Item(component)->window, coords, x, y);
  *x += item->bounds.left;
  *y += item->bounds.top;
  *width = item->bounds.Width();
  *height = item->bounds.Height();
}

// Only where the item is the one on top.
gboolean ItemContains(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  const ItemAccessible* item = Item(component);
  if (!ItemOf(component)) return FALSE;
  int origin_x = 0, origin_y = 0;
  ClientOrigin(*item->window, coords, &origin_x, &origin_y);
  return TopmostItemAt(item->window->accessible_items, x - origin_x, y - origin_y) == item->index;
}

AtkLayer ItemGetLayer(AtkComponent*) { return ATK_LAYER_WIDGET; }

gboolean RunAction(gpointer object) {
  ItemAccessible* item = Item(object);
  if (Window* w = item->window) Guarded([&] { w->events->AccessibleAction(item->index); });
  return G_SOURCE_REMOVE;
}

gboolean ItemDoAction(AtkAction* action, gint i) {
  const AccessibleItem* item = ItemOf(action);
  if (i != 0 || !item || !item->has_action) return FALSE;
  g_idle_add_full(G_PRIORITY_DEFAULT, RunAction, g_object_ref(action), g_object_unref);
  return TRUE;
}

gint ItemNActions(AtkAction* action) {
  const AccessibleItem* item = ItemOf(action);
  return item && item->has_action ? 1 : 0;
}

const gchar* ItemActionName(AtkAction* action, gint i) {
  return i == 0 && ItemNActions(action) == 1 ? "click" : nullptr;
}

const gchar* ItemActionNothing(AtkAction*, gint) { return nullptr; }

GType ItemAccessibleType() {
  static const GType type = [] {
    auto class_init = [](gpointer klass, gpointer) {
      AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
      atk->get_parent = ItemParent;
      atk->get_index_in_parent = ItemIndexInParent;
      atk->ref_state_set = ItemRefStateSet;
    };
    GType t = g_type_register_static_simple(ATK_TYPE_OBJECT, "WsItemAccessible",
                                            sizeof(AtkObjectClass), class_init,
                                            sizeof(ItemAccessible), nullptr, GTypeFlags(0));
    auto component_init = [](gpointer iface, gpointer) {
      auto* component = static_cast<AtkComponentIface*>(iface);
      component->get_extents = ItemGetExtents;
      component->contains = ItemContains;
      component->get_layer = ItemGetLayer;
    };
    const GInterfaceInfo component{component_init, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
    auto action_init = [](gpointer iface, gpointer) {
      auto* action = static_cast<AtkActionIface*>(iface);
      action->do_action = ItemDoAction;
      action->get_n_actions = ItemNActions;
      action->get_name = ItemActionName;
      action->get_description = ItemActionNothing;
      action->get_keybinding = ItemActionNothing;
    };
    const GInterfaceInfo action{action_init, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
    return t;
  }();
  return type;
}

AtkObject* NewItemAccessible(Window& w, std::size_t index) {
  AtkObject* object = ATK_OBJECT(g_object_new(ItemAccessibleType(), nullptr));
  Item(object)->window = &w;
  Item(object)->index = index;
  const AccessibleItem& item = w.accessible_items[index];
  atk_object_set_role(object, item.role == AccessibleRole::kPushButton ? ATK_ROLE_PUSH_BUTTON
                                                                        : ATK_ROLE_IMAGE);
  if (!item.name.empty()) atk_object_set_name(object, item.name.c_str());
  return object;
}

void Defunct(AtkObject* object) {
  Item(object)->window = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(object);
}

// ---- The client area and its accessible object

Window* WindowOfArea(GtkWidget* area) {
  return area ? static_cast<Window*>(g_object_get_data(G_OBJECT(area), kWindowKey)) : nullptr;
}

Window* WindowOfAccessible(AtkObject* object) {
  return WindowOfArea(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
}

gint AreaNChildren(AtkObject* object) {
  Window* w = WindowOfAccessible(object);
  return w ? gint(w->accessible_children.size()) : 0;
}

AtkObject* AreaRefChild(AtkObject* object, gint i) {
  Window* w = WindowOfAccessible(object);
  if (!w || i < 0 || std::size_t(i) >= w->accessible_children.size()) return nullptr;
  std::size_t item = TopmostFirst(std::size_t(i), w->accessible_children.size());
  return ATK_OBJECT(g_object_ref(w->accessible_children[item]));
}

AtkObject* AreaItemAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  Window* w = WindowOfAccessible(ATK_OBJECT(component));
  if (!w) return nullptr;
  int area_x = 0, area_y = 0, width = 0, height = 0;
  atk_component_get_extents(component, &area_x, &area_y, &width, &height, coords);
  std::optional<std::size_t> item = TopmostItemAt(w->accessible_items, x - area_x, y - area_y);
  if (!item || *item >= w->accessible_children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(w->accessible_children[*item]));
}

// Made when assistive technology first asks for it; data is the area.
void AreaInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(g_type_class_peek(GTK_TYPE_WIDGET_ACCESSIBLE))->initialize(object, data);
  if (Window* w = WindowOfArea(GTK_WIDGET(data))) w->area_accessible_made = true;
}

GType AreaAccessibleType() {
  static const GType type = [] {
    auto class_init = [](gpointer klass, gpointer) {
      AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
      atk->initialize = AreaInitialize;
      atk->get_n_children = AreaNChildren;
      atk->ref_child = AreaRefChild;
    };
    GType t = g_type_register_static_simple(GTK_TYPE_WIDGET_ACCESSIBLE, "WsClientAreaAccessible",
                                            sizeof(GtkWidgetAccessibleClass), class_init,
                                            sizeof(GtkWidgetAccessible), nullptr, GTypeFlags(0));
    // The widget's own component, but for what lies at a point.
    auto component_init = [](gpointer iface, gpointer) {
      static_cast<AtkComponentIface*>(iface)->ref_accessible_at_point = AreaItemAtPoint;
    };
    const GInterfaceInfo component{component_init, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
    return t;
  }();
  return type;
}

GType AreaType() {
  static const GType type = [] {
    auto class_init = [](gpointer klass, gpointer) {
      gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), AreaAccessibleType());
      // Setting the type forgets the drawing area's role.
      gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_DRAWING_AREA);
    };
    return g_type_register_static_simple(GTK_TYPE_DRAWING_AREA, "WsClientArea",
                                         sizeof(GtkDrawingAreaClass), class_init,
                                         sizeof(GtkDrawingArea), nullptr, GTypeFlags(0));
  }();
  return type;
}

// The area's accessible object if assistive technology has asked for it; else nobody listens.
AtkObject* AreaAccessibleIfMade(Window& w) {
  return w.area && w.area_accessible_made ? gtk_widget_get_accessible(w.area) : nullptr;
}

// A new set of items: new children, and the old ones defunct. Signals name places among the
// children, topmost first.
void ReplaceChildren(Window& w) {
  AtkObject* area = AreaAccessibleIfMade(w);
  std::vector<AtkObject*> old = std::move(w.accessible_children);
  w.accessible_children.clear();
  for (std::size_t place = old.size(); place-- > 0;) {
    AtkObject* child = old[TopmostFirst(place, old.size())];
    if (area) g_signal_emit_by_name(area, "children-changed::remove", guint(place), child);
  }
  for (AtkObject* child : old) Defunct(child);
  for (std::size_t i = 0; i < w.accessible_items.size(); ++i)
    w.accessible_children.push_back(NewItemAccessible(w, i));
  const std::vector<AtkObject*>& now = w.accessible_children;
  for (std::size_t place = 0; area && place < now.size(); ++place)
    g_signal_emit_by_name(area, "children-changed::add", guint(place),
                          now[TopmostFirst(place, now.size())]);
}

}  // namespace

GtkWidget* NewClientArea(Window& w) {
  GtkWidget* area = GTK_WIDGET(g_object_new(AreaType(), nullptr));
  g_object_set_data(G_OBJECT(area), kWindowKey, &w);
  return area;
}

void FreeAccessible(Window& w) {
  if (w.area) g_object_set_data(G_OBJECT(w.area), kWindowKey, nullptr);
  for (AtkObject* child : w.accessible_children) Defunct(child);
  w.accessible_children.clear();
}

// Tells ATK what changed: a new set of items, or an item's state, name or place.
void SetAccessibleItems(Window* w, std::vector<AccessibleItem> items) {
  if (!w) return;
  std::vector<AccessibleItem> before = std::move(w->accessible_items);
  w->accessible_items = std::move(items);
  const std::vector<AccessibleItem>& after = w->accessible_items;
  AccessibleItemChanges changes = CompareAccessibleItems(before, after);
  if (changes.new_set || w->accessible_children.size() != after.size()) {
    ReplaceChildren(*w);
    return;
  }
  for (const AccessibleItemChanges::Change& c : changes.changed) {
    AtkObject* child = w->accessible_children[c.item];
    const AccessibleItem& item = after[c.item];
    bool armed = item.look == ButtonLook::kPressed;  // ATK has no state for the hot look
    if (c.look && armed != (before[c.item].look == ButtonLook::kPressed))
      atk_object_notify_state_change(child, ATK_STATE_ARMED, armed);
    if (c.name) atk_object_set_name(child, item.name.c_str());
    if (c.bounds) {
      AtkRectangle r{item.bounds.left, item.bounds.top, item.bounds.Width(),
                     item.bounds.Height()};
      g_signal_emit_by_name(child, "bounds-changed", &r);
    }
  }
}

// On the frame, which Orca presents, description and all, when the window becomes active.
void SetAccessibleDescription(Window* w, const std::string& text) {
  if (!w || !w->toplevel) return;
  atk_object_set_description(gtk_widget_get_accessible(w->toplevel), text.c_str());
}

}  // namespace ws
