// What every widget set's window starts with, and the checks of what CreateWindow is given.
#pragma once

#include <memory>

#include "toolkit/widgetset/changed_area.h"
#include "toolkit/widgetset/pointer_filter.h"
#include "toolkit/widgetset/widgetset.h"

namespace ws {

// The portable part of a window; each widget set's Window derives from it.
struct WindowCore {
  WindowEvents* events = nullptr;
  Color background = colors::kBtnFace;
  int client_width = 0, client_height = 0;
  PointerFilter pointer;
  ChangedArea changed;  // of the back buffer
};

// The start of every CreateWindow: checks the arguments and fills the core. Throws Exception
// naming the window and what is wrong: no events, a client size that is not positive, or an
// icon whose pixels do not fill its size.
void StartWindow(WindowCore& core, const WindowSpec& wspec, WindowEvents* events);

// A widget set's new Window (derived from WindowCore), started.
template <class W>
std::unique_ptr<W> NewWindow(const WindowSpec& wspec, WindowEvents* events) {
  auto window = std::make_unique<W>();
  StartWindow(*window, wspec, events);
  return window;
}

}  // namespace ws
