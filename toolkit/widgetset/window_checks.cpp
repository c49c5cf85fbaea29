// The checks every widget set makes of what CreateWindow is given.
#include "toolkit/widgetset/window_checks.h"

#include "toolkit/error.h"

namespace ws {

namespace {

// Argument checks run in order, events pointer first, then client size, then icons, and the first
// failure throws. An icon needs positive sides and at least width * height * 4 bytes of pixels;
// surplus bytes pass.
void CheckIcon(const Bitmap& b) {
  // The sign tests come first, since a negative side cast to size_t would turn huge. A 16x16 icon
  // needs 1024 bytes.
  if (b.width <= 0 || b.height <= 0 ||
      b.rgba.size() < std::size_t(b.width) * std::size_t(b.height) * 4) {
    throw Exception("ws::CreateWindow: the icon bitmap is " + std::to_string(b.width) + "x" +
                    std::to_string(b.height) + " with " + std::to_string(b.rgba.size()) +
                    " bytes of pixels");
  }
}

}  // namespace

void CheckWindowArguments(const WindowSpec& wspec, const WindowEvents* events) {
  if (!events) throw Exception("ws::CreateWindow \"" + wspec.caption + "\": no WindowEvents");
  if (wspec.client_width <= 0 || wspec.client_height <= 0) {
    throw Exception("ws::CreateWindow \"" + wspec.caption + "\": client size " +
                    std::to_string(wspec.client_width) + "x" +
                    std::to_string(wspec.client_height) + " is not positive");
  }
  if (wspec.icon) CheckIcon(*wspec.icon);
  if (wspec.icon && wspec.small_icon) CheckIcon(*wspec.small_icon);
}

}  // namespace ws
