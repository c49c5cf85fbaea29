// The picture control.
#include "toolkit/controls/image.h"

#include <cstring>

#include "toolkit/graphics/picture.h"

ws::Rect TImage::DestRect() const {
  ws::Rect r = PlacePicture(Picture.width, Picture.height, Width, Height, Stretch, Proportional,
                            Center);
  return {Left + r.left, Top + r.top, Left + r.right, Top + r.bottom};
}

void TImage::Paint(ws::Canvas& canvas) {
  if (Picture.width == 0 || Picture.height == 0) return;
  ws::Rect dest = DestRect();
  if (dest.Empty()) return;
  const ws::Bitmap* shown = &Picture;
  if (dest.Width() != Picture.width || dest.Height() != Picture.height) {
    if (scaled_.width != dest.Width() || scaled_.height != dest.Height())
      scaled_ = ScaleBitmap(Picture, dest.Width(), dest.Height());
    shown = &scaled_;
  }
  canvas.DrawBitmap(dest.left, dest.top, *shown);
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
