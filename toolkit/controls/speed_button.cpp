// The speed button: three looks, and a click only for a press released over it.
#include "toolkit/controls/speed_button.h"

#include <cstring>

#include "toolkit/components/properties.h"
#include "toolkit/graphics/picture.h"

ws::ButtonLook TSpeedButton::Look() const {
  if (pressed_) return inside_ ? ws::ButtonLook::kPressed : ws::ButtonLook::kNormal;
  return inside_ ? ws::ButtonLook::kHot : ws::ButtonLook::kNormal;
}

void TSpeedButton::ChangedLook(ws::ButtonLook before) {
  if (Look() == before) return;
  Invalidate();
  AccessibleChanged();
}

ws::AccessibleItem TSpeedButton::Accessible() const {
  ws::AccessibleItem item;
  item.role = ws::AccessibleRole::kPushButton;
  item.name = AccessibleNameOrText();
  item.bounds = BoundsRect();
  item.look = Look();
  item.has_action = true;
  return item;
}

void TSpeedButton::MouseEnter() {
  ws::ButtonLook before = Look();
  inside_ = true;
  ChangedLook(before);
}

void TSpeedButton::MouseLeave() {
  ws::ButtonLook before = Look();
  TGraphicControl::MouseLeave();
  pressed_ = false;  // the press is lost with the pointer (capture taken away)
  ChangedLook(before);
}

void TSpeedButton::MouseDown(int x, int y) {
  ws::ButtonLook before = Look();
  TGraphicControl::MouseDown(x, y);
  ChangedLook(before);
}

void TSpeedButton::MouseMove(int x, int y) {
  ws::ButtonLook before = Look();
  TGraphicControl::MouseMove(x, y);
  ChangedLook(before);
}

void TSpeedButton::MouseUp(int x, int y) {
  ws::ButtonLook before = Look();
  TGraphicControl::MouseUp(x, y);  // may click; the handler may do anything
  ChangedLook(before);
}

// The first of NumGlyphs images, at `scale` device pixels a pixel. The copies are checked
// against the glyph at each paint, so a glyph or NumGlyphs set since is never drawn stale; a
// glyph is small, and the compare costs no more than a copy.
const gfx::Bitmap& TSpeedButton::DeviceGlyph(int scale) {
  if (!Glyph.Valid()) return Glyph;
  const bool whole = NumGlyphs <= 1 || Glyph.width < NumGlyphs;
  if (whole && scale == 1) return Glyph;
  const int w = whole ? Glyph.width : Glyph.width / NumGlyphs;
  const std::size_t row_bytes = std::size_t(w) * 4;
  bool same = glyph_scale_ == scale && up_glyph_.width == w &&
              up_glyph_.height == Glyph.height && up_glyph_.has_alpha == Glyph.has_alpha;
  for (int y = 0; same && y < Glyph.height; ++y)
    same = std::memcmp(up_glyph_.Pixel(0, y), Glyph.Pixel(0, y), row_bytes) == 0;
  if (!same) {
    up_glyph_.width = w;
    up_glyph_.height = Glyph.height;
    up_glyph_.has_alpha = Glyph.has_alpha;
    up_glyph_.rgba.resize(row_bytes * Glyph.height);
    for (int y = 0; y < Glyph.height; ++y)
      std::memcpy(up_glyph_.Pixel(0, y), Glyph.Pixel(0, y), row_bytes);
    glyph_scale_ = scale;
    device_glyph_ = scale == 1 ? gfx::Bitmap() : ScaleBitmap(up_glyph_, w * scale, Glyph.height * scale);
  }
  return scale == 1 ? up_glyph_ : device_glyph_;
}

void TSpeedButton::Paint(ws::Canvas& canvas) {
  gfx::Rect r = BoundsRect();
  ws::ButtonLook look = Look();
  // Opaque: the whole rectangle, whatever the theme's face leaves out (rounded corners).
  if (!Transparent) canvas.FillRect(r, gfx::colors::kBtnFace);
  if (!Flat || look != ws::ButtonLook::kNormal) canvas.DrawButtonFace(r, look);

  const gfx::Font& font = ParentFont && Parent() ? Parent()->InheritedFont() : Font;
  const int scale = canvas.Scale();
  const gfx::Bitmap& glyph = DeviceGlyph(scale);
  int gw = glyph.width / scale, gh = glyph.height / scale;
  int tw = Caption.empty() ? 0 : canvas.TextWidth(Caption, font);
  int th = Caption.empty() ? 0 : canvas.TextHeight(font);
  int gap = gw && tw ? Spacing : 0;
  bool horizontal = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight;
  bool glyph_first = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphTop;

  // Along the layout axis: the group is centred (margin -1) or starts margin pixels in.
  int extent = horizontal ? Width : Height;
  int group = (horizontal ? gw + tw : gh + th) + gap;
  int start = Margin < 0 ? (extent - group) / 2 : Margin;
  int first_size = glyph_first ? (horizontal ? gw : gh) : (horizontal ? tw : th);
  int glyph_at = glyph_first ? start : start + first_size + gap;
  int text_at = glyph_first ? start + first_size + gap : start;
  if (!glyph_first && Margin >= 0) {  // the margin is measured from the glyph's edge
    glyph_at = extent - Margin - (horizontal ? gw : gh);
    text_at = glyph_at - gap - (horizontal ? tw : th);
  }

  int shift = look == ws::ButtonLook::kPressed ? 1 : 0;
  int gx, gy, tx, ty;
  if (horizontal) {
    gx = Left + glyph_at, gy = Top + (Height - gh) / 2;
    tx = Left + text_at, ty = Top + (Height - th) / 2;
  } else {
    gx = Left + (Width - gw) / 2, gy = Top + glyph_at;
    tx = Left + (Width - tw) / 2, ty = Top + text_at;
  }
  if (gw) canvas.DrawBitmap(gx + shift, gy + shift, glyph);
  if (tw) canvas.DrawText(tx + shift, ty + shift, Caption, font);
}

namespace {

// A font of its own, as the class library does it: setting any part of it turns ParentFont off.
void OwnFont(TComponent& c) { static_cast<TSpeedButton&>(c).ParentFont = false; }

constexpr TPropInfo kSpeedButtonProperties[] = {
    Prop<&TSpeedButton::Caption>("Caption"),
    Prop<&TSpeedButton::Font, &gfx::Font::name>("Font.Name", OwnFont),
    Prop<&TSpeedButton::Font, &gfx::Font::height>("Font.Height", OwnFont),
    Prop<&TSpeedButton::Font, &gfx::Font::color>("Font.Color", OwnFont),
    Prop<&TSpeedButton::ParentFont>("ParentFont"),
    BinaryProp<TBinaryKind::kGlyph, &TSpeedButton::Glyph>("Glyph.Data"),
    Prop<&TSpeedButton::NumGlyphs>("NumGlyphs"),
    Prop<&TSpeedButton::Transparent>("Transparent"),
    Prop<&TSpeedButton::Flat>("Flat"),
    Prop<&TSpeedButton::Layout>("Layout"),
    Prop<&TSpeedButton::Margin>("Margin"),
    Prop<&TSpeedButton::Spacing>("Spacing"),
};

}  // namespace

const TClassInfo TSpeedButton::kClassInfo{"TSpeedButton", &TGraphicControl::kClassInfo,
                                          CreateComponent<TSpeedButton>, kSpeedButtonProperties};
