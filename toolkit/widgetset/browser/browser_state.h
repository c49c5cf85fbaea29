// Private state of the browser widget set, shared by its window, canvas and accessibility code.
// The page's side is browser_page.js; browser_page.h is what it gives.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "toolkit/widgetset/exception_relay.h"
#include "toolkit/widgetset/window_core.h"

namespace ws {

struct Window : WindowCore {
  int page_id = 0;  // the page's number for its elements
  int scale = 1;    // device pixels a client pixel, of its canvas
  std::string caption;
  bool show_asked = false;  // shown as soon as no box waits
  bool shown = false;
  std::vector<AccessibleItem> accessible_items;  // as last handed over
};

// A box asked for, and what its answer goes to.
struct AskedBox {
  std::string text, title;
  MsgIcon icon;
  MsgButtons buttons;
  MsgAnswered answered;
};

// The system colours as the page shows them, looked up when first drawn.
struct PageColours {
  bool loaded = false;
  std::uint32_t window = 0xFFFFFF, window_text = 0x000000;
  std::uint32_t face = 0xF0F0F0, face_text = 0x000000;
};

struct BrowserState {
  std::string app_title;
  std::vector<Window*> windows;  // made and not yet destroyed
  std::deque<AskedBox> boxes;    // the first is up
  bool loop_going = false;       // RunLoop has been called, and QuitLoop not since
  bool quit_before_loop = false; // QuitLoop before RunLoop: the loop never starts
  bool entry_returned = false;
  bool ended = false;
  PageColours colours;
  ExceptionRelay relay;  // out of the toolkit's callbacks
};

// Never freed: forms are destroyed at exit, after any static state would be.
BrowserState& State();

Window* WindowOf(int page_id);  // null when it is gone

// Canvas side (browser_canvas.cpp).
std::uint32_t ResolvePixel(Color c, SystemColor fallback);
// Draws what changed of the window into its canvas.
void PaintChanged(Window& w);

}  // namespace ws
