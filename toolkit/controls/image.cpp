// The picture control.
#include "toolkit/controls/image.h"

#include <algorithm>

#include "toolkit/components/properties.h"
#include "toolkit/graphics/picture.h"

gfx::Rect TImage::DestRect() const {
  gfx::Rect r = PlacePicture(Picture.width, Picture.height, Width, Height, Stretch, Proportional,
                            Center);
  return {Left + r.left, Top + r.top, Left + r.right, Top + r.bottom};
}

void TImage::Paint(ws::Canvas& canvas) {
  if (Picture.width == 0 || Picture.height == 0) return;
  gfx::Rect dest = DestRect();
  gfx::Rect shown = dest.Intersect(canvas.Clip());
  if (shown.Empty()) return;
  // Scaled once, from the picture to the device pixels that show it.
  const int scale = canvas.Scale();
  const int width = dest.Width() * scale, height = dest.Height() * scale;
  if (width == Picture.width && height == Picture.height) {
    canvas.DrawBitmap(dest.left, dest.top, Picture);
    return;
  }
  // A band of client rows at a time, only where the paint reaches: a kept copy at the shown
  // size would hold a second client-sized bitmap for the life of the window.
  constexpr int kBandBytes = 64 * 1024;
  const int band_rows = std::max(1, kBandBytes / (shown.Width() * scale * scale * 4));
  for (int top = shown.top; top < shown.bottom; top += band_rows) {
    int bottom = std::min(shown.bottom, top + band_rows);
    gfx::Rect part{(shown.left - dest.left) * scale, (top - dest.top) * scale,
                  (shown.right - dest.left) * scale, (bottom - dest.top) * scale};
    canvas.DrawBitmap(shown.left, top, ScaleBitmapPart(Picture, width, height, part));
  }
}

ws::AccessibleItem TImage::Accessible() const {
  ws::AccessibleItem item;
  item.role = ws::AccessibleRole::kImage;
  item.name = AccessibleNameOrText();
  item.bounds = BoundsRect();
  return item;
}

namespace {

constexpr TPropInfo kImageProperties[] = {
    Prop<&TImage::Stretch>("Stretch"),
    Prop<&TImage::Proportional>("Proportional"),
    Prop<&TImage::Center>("Center"),
    BinaryProp<TBinaryKind::kPicture, &TImage::Picture>("Picture.Data"),
};

}  // namespace

const TClassInfo TImage::kClassInfo{"TImage", &TGraphicControl::kClassInfo,
                                    CreateComponent<TImage>, kImageProperties};
