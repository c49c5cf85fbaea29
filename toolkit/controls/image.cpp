// The picture control.
#include "toolkit/controls/image.h"

#include <algorithm>

#include "toolkit/graphics/picture.h"

ws::Rect TImage::DestRect() const {
  ws::Rect r = PlacePicture(Picture.width, Picture.height, Width, Height, Stretch, Proportional,
                            Center);
  return {Left + r.left, Top + r.top, Left + r.right, Top + r.bottom};
}

void TImage::Paint(ws::Canvas& canvas) {
  if (Picture.width == 0 || Picture.height == 0) return;
  ws::Rect dest = DestRect();
  ws::Rect shown = dest.Intersect(canvas.Clip());
  if (shown.Empty()) return;
  if (dest.Width() == Picture.width && dest.Height() == Picture.height) {
    canvas.DrawBitmap(dest.left, dest.top, Picture);
    return;
  }
  // Scaled a band at a time, only where the paint reaches: a kept copy at the shown size
  // would hold a second client-sized bitmap for the life of the window.
  constexpr int kBandBytes = 64 * 1024;
  const int band_rows = std::max(1, kBandBytes / (shown.Width() * 4));
  for (int top = shown.top; top < shown.bottom; top += band_rows) {
    int bottom = std::min(shown.bottom, top + band_rows);
    ws::Rect part{shown.left - dest.left, top - dest.top, shown.right - dest.left,
                  bottom - dest.top};
    canvas.DrawBitmap(shown.left, top,
                      ScaleBitmapPart(Picture, dest.Width(), dest.Height(), part));
  }
}

namespace {

TImage& Image(TComponent& c) { return static_cast<TImage&>(c); }
void SetStretch(TComponent& c, const TPropValue& v) { Image(c).Stretch = v.integer != 0; }
void SetProportional(TComponent& c, const TPropValue& v) { Image(c).Proportional = v.integer != 0; }
void SetCenter(TComponent& c, const TPropValue& v) { Image(c).Center = v.integer != 0; }
void SetPicture(TComponent& c, const TPropValue& v) {
  Image(c).Picture = DecodePng(v.bytes.data(), v.bytes.size());
}
TComponent* Create(TComponent* owner) { return new TImage(owner); }

}  // namespace

const TClassInfo TImage::kClassInfo{
    "TImage",
    &TGraphicControl::kClassInfo,
    Create,
    {
        {"Stretch", TPropKind::kBoolean, SetStretch},
        {"Proportional", TPropKind::kBoolean, SetProportional},
        {"Center", TPropKind::kBoolean, SetCenter},
        {"Picture.Data", TPropKind::kBinary, SetPicture, {}, TBinaryKind::kPicture},
    }};
