// What the main window measures, in client pixels: one place for every suite that checks it
// (unit tests, the Linux program's tests, the end-to-end driver under Wine).
#pragma once

namespace window_geometry {

constexpr int kClientWidth = 594, kClientHeight = 519;
// The picture control, which reaches past the client's right edge, and the title picture,
// scaled into it from its top-left corner.
constexpr int kImageControlWidth = 704, kImageControlHeight = 512;
constexpr int kPictureWidth = 585, kPictureHeight = 512;
// The error button, drawn over the picture.
constexpr int kButtonLeft = 96, kButtonTop = 296, kButtonWidth = 400, kButtonHeight = 56;
constexpr int kButtonRight = kButtonLeft + kButtonWidth, kButtonBottom = kButtonTop + kButtonHeight;

}  // namespace window_geometry
