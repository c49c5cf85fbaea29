// Private state of the GTK 3 widget set, shared by its window and canvas code.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include "toolkit/widgetset/widgetset.h"

namespace ws {

// The desktop-entry id: program name, window class and themed icon name.
constexpr char kApplicationId[] = "io.github.fennrake.FennrakeIII";

// The theme's colours and button style, looked up on first use and again after a theme change.
struct ThemeCache {
  bool loaded = false;
  std::uint32_t window_pixel = 0xF0F0F0;  // 0x00RRGGBB
  std::uint32_t button_text_pixel = 0x000000;
  GtkStyleContext* button = nullptr;  // owned; a "button" node inside a "window" node
};

struct GtkState {
  bool initialized = false;
  bool quit_requested = false;  // QuitLoop outside gtk_main: the next RunLoop returns at once
  std::string app_title;
  ThemeCache theme;
  // A failure inside a signal handler, raised again once control is back in our code.
  std::exception_ptr pending_error;
};

// Never freed: forms are destroyed at exit, after any static state would be.
GtkState& State();

struct Window {
  GtkWidget* toplevel = nullptr;
  GtkWidget* area = nullptr;  // the client: exactly client_width x client_height
  WindowEvents* events = nullptr;
  Color background = colors::kBtnFace;
  int client_width = 0, client_height = 0;

  // Back buffer: the whole client in CAIRO_FORMAT_RGB24, painted where it is dirty.
  cairo_surface_t* buffer = nullptr;
  Rect stale;  // the part of the buffer the toolkit has changed since it was drawn
  std::map<std::pair<std::string, int>, PangoFontDescription*> fonts;  // owned

  // Mouse.
  bool button_down = false;     // a left press of ours, held by the implicit grab
  bool mouse_reported = false;  // the toolkit has seen the mouse since the last leave
  bool has_last_move = false;
  int last_x = 0, last_y = 0;
};

// Canvas side (gtk3_canvas.cpp).
ThemeCache& Theme();
void ForgetTheme();
// Resolves a colour to a buffer pixel; kDefault gives default_pixel.
std::uint32_t ResolvePixel(Color c, std::uint32_t default_pixel);
// Brings the back buffer up to date (draws what is stale) and shows its `dirty` part through cr.
void PaintClient(Window& w, cairo_t* cr, const Rect& dirty);
void FreePaintResources(Window& w);

}  // namespace ws
