// The picture control.
#include "toolkit/controls/image.h"

#include "toolkit/components/properties.h"
#include "toolkit/graphics/picture.h"

gfx::Rect TImage::DestRect() const {
  gfx::Rect r = PlacePicture(Picture.width, Picture.height, Width, Height, Stretch, Proportional,
                            Center);
  return {Left + r.left, Top + r.top, Left + r.right, Top + r.bottom};
}

void TImage::Paint(ws::Canvas& canvas) {
  if (!Picture.Valid()) return;
  gfx::Rect dest = DestRect();
  if (dest.Intersect(canvas.Clip()).Empty()) return;
  // Scaled once, from the picture to the device pixels that show it.
  const int scale = canvas.Scale();
  const int width = dest.Width() * scale, height = dest.Height() * scale;
  if (width <= 0 || height <= 0) return;
  const std::uint64_t picture = PixelDigest(Picture);
  if (!shown_ || shown_->width != width || shown_->height != height || shown_from_ != picture) {
    shown_.reset();  // never two at once
    gfx::Bitmap scaled =
        width == Picture.width && height == Picture.height ? Picture : ScaleBitmap(Picture, width, height);
    shown_ = canvas.MakeImage(std::move(scaled));
    shown_from_ = picture;
  }
  canvas.DrawImage(dest.left, dest.top, *shown_);
}

gfx::Rect TImage::OpaqueRect() const {
  if (!Picture.Valid() || Picture.has_alpha) return {};
  return DestRect().Intersect(BoundsRect());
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
