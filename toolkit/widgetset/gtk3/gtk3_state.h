// Private state of the GTK 3 widget set, shared by its window and canvas code.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/widgetset/exception_relay.h"
#include "toolkit/widgetset/window_core.h"

namespace ws {

// The desktop-entry id: program name, window class and themed icon name.
constexpr char kApplicationId[] = "io.github.fennrake.FennrakeIII";

// The theme's colours and button style, looked up on first use and again after a theme change.
struct ThemeCache {
  bool loaded = false;
  std::uint32_t window_pixel = 0xF0F0F0;  // 0x00RRGGBB
  std::uint32_t button_text_pixel = 0x000000;
  bool view_loaded = false;
  std::uint32_t view_pixel = 0xFFFFFF, view_text_pixel = 0x000000;  // a text view's
  GtkStyleContext* button = nullptr;  // owned; a "button" node inside a "window" node
};

struct GtkState {
  bool initialized = false;
  bool quit_requested = false;  // QuitLoop outside gtk_main: the next RunLoop returns at once
  std::string app_title;
  ThemeCache theme;
  ExceptionRelay relay;  // out of signal handlers
  bool draw_skipped = false;  // while an exception was kept: redraw once it is raised
};

// Never freed: forms are destroyed at exit, after any static state would be.
GtkState& State();

// Runs a handler's body; exceptions must not cross GTK's frames, so they wait for the next
// raise (RunLoop, whose gtk_main a new one ends; a message box's loop goes on). False when the
// body did not run to its end.
template <typename Body>
bool Guarded(Body body) {
  ExceptionRelay& relay = State().relay;
  const bool kept_before = relay.Pending();
  if (relay.Guard(body)) return true;
  if (!kept_before && gtk_main_level() > 0) gtk_main_quit();
  return false;
}

struct Window : WindowCore {
  GtkWidget* toplevel = nullptr;
  GtkWidget* area = nullptr;  // the client: exactly client_width x client_height

  std::map<std::pair<std::string, int>, PangoFontDescription*> fonts;  // owned
  PangoContext* text_context = nullptr;  // owned; at the screen's font options when made

  // What assistive technology is told of the client's controls: the items, and an ATK object
  // for each (owned), which the area's accessible object has as its children.
  std::vector<AccessibleItem> accessible_items;
  std::vector<AtkObject*> accessible_children;
  bool area_accessible_made = false;
};

// Canvas side (gtk3_canvas.cpp).
ThemeCache& Theme();
void ForgetTheme();
// A colour as a pixel (0x00RRGGBB), in the theme's colours; `fallback` is what kDefault means where
// it is used.
std::uint32_t ResolvePixel(Color c, SystemColor fallback);
// Paints the client's `dirty` part into cr, GTK's frame at the window's device scale. On a
// failure the part shows the window's background, and the exception goes on.
void PaintClient(Window& w, cairo_t* cr, const Rect& dirty);
// The screen's font options changed: text is laid out again in the new ones.
void ForgetTextContext(Window& w);
void FreePaintResources(Window& w);

// Accessibility side (gtk3_accessible.cpp).
// The client: a drawing area whose accessible object has the window's items as its children.
GtkWidget* NewClientArea(Window& w);
// Before the widgets go: assistive technology still holding an item finds it defunct.
void FreeAccessible(Window& w);

}  // namespace ws
