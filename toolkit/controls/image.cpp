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
  const gfx::Rect dest = DestRect(), shown = dest.Intersect(canvas.Clip());
  if (shown.Empty()) return;
  // Scaled from the picture to the device pixels that show it.
  const int scale = canvas.Scale();
  const int width = dest.Width() * scale, height = dest.Height() * scale;
  if (width <= 0 || height <= 0) return;
  if (!canvas.KeepsImagesApart()) {
    // Only what this paint shows, made again each time: kept whole, it would cost the program
    // its size in memory for as long as the window lives.
    shown_.reset();
    const gfx::Rect part{(shown.left - dest.left) * scale, (shown.top - dest.top) * scale,
                         (shown.right - dest.left) * scale, (shown.bottom - dest.top) * scale};
    canvas.DrawRows(shown.left, shown.top, ScaledRows(Picture, width, height, part));
    return;
  }
  // Kept once scaled, and made again only when the scale, the shown size or the picture changes.
  const std::uint64_t picture = PixelDigest(Picture);
  if (!shown_ || shown_->width != width || shown_->height != height || shown_from_ != picture) {
    shown_.reset();  // never two at once
    shown_ = canvas.MakeImage(ScaledRows(Picture, width, height));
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
