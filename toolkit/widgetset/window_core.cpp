// The start of every widget set's CreateWindow.
#include "toolkit/widgetset/window_core.h"

#include "toolkit/base/error.h"

namespace ws {

namespace {

// Validates the window arguments first and only then copies them into the core, so a failed check
// leaves the core as it was. Each icon's own Valid() decides whether it passes, and the caption
// goes into the message to tell windows apart.
void CheckIcon(const WindowSpec& wspec, const Bitmap& b) {
  if (b.Valid()) return;
  throw Exception("ws::CreateWindow \"" + wspec.caption + "\": the icon bitmap is " +
                  std::to_string(b.width) + "x" + std::to_string(b.height) + " with " +
                  std::to_string(b.rgba.size()) + " bytes of pixels");
}

}  // namespace

void StartWindow(WindowCore& core, const WindowSpec& wspec, WindowEvents* events) {
  if (!events) throw Exception("ws::CreateWindow \"" + wspec.caption + "\": no WindowEvents");
  if (wspec.client_width <= 0 || wspec.client_height <= 0) {
    throw Exception("ws::CreateWindow \"" + wspec.caption + "\": client size " +
                    std::to_string(wspec.client_width) + "x" +
                    std::to_string(wspec.client_height) + " is not positive");
  }
  for (const Bitmap& icon : wspec.icons) CheckIcon(wspec, icon);
  // The core holds a plain pointer and does not own the events object, which has to outlive its
  // use here.
  core.events = events;
  core.background = wspec.background;
  core.client_width = wspec.client_width;
  core.client_height = wspec.client_height;
  core.pointer.Bind(events);
}

}  // namespace ws
