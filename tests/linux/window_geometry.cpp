// Prints the main window's measures (tests/window_geometry.h) as shell assignments, for the
// scripts that check the Linux program: eval "$(window_geometry)".
#include <cstdio>

#include "tests/window_geometry.h"

int main() {
  using namespace window_geometry;
  std::printf("client_width=%d client_height=%d\n", kClientWidth, kClientHeight);
  std::printf("picture_width=%d picture_height=%d\n", kPictureWidth, kPictureHeight);
  std::printf("button_left=%d button_top=%d button_width=%d button_height=%d\n", kButtonLeft,
              kButtonTop, kButtonWidth, kButtonHeight);
  return 0;
}
