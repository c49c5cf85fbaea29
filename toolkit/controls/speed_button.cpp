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

// The first of NumGlyphs images, at the canvas's scale. Made again when the glyph, NumGlyphs
// or the scale has changed since, so a glyph set later is never drawn stale.
const ws::Image* TSpeedButton::DeviceGlyph(ws::Canvas& canvas) {
  if (!Glyph.Valid()) return nullptr;
  const int scale = canvas.Scale();
  const std::uint64_t from = PixelDigest(Glyph);
  if (glyph_image_ && glyph_from_ == from && glyph_num_ == NumGlyphs && glyph_scale_ == scale)
    return glyph_image_.get();
  glyph_image_.reset();
  const bool whole = NumGlyphs <= 1 || Glyph.width < NumGlyphs;
  gfx::Bitmap first;
  if (!whole) {
    first.width = Glyph.width / NumGlyphs;
    first.height = Glyph.height;
    first.has_alpha = Glyph.has_alpha;
    first.rgba.resize(std::size_t(first.width) * 4 * Glyph.height);
    for (int y = 0; y < Glyph.height; ++y)
      std::memcpy(first.Pixel(0, y), Glyph.Pixel(0, y), std::size_t(first.width) * 4);
  }
  const gfx::Bitmap& up = whole ? Glyph : first;
  glyph_image_ = canvas.MakeImage(ScaledRows(up, up.width * scale, up.height * scale));
  glyph_from_ = from;
  glyph_num_ = NumGlyphs;
  glyph_scale_ = scale;
  return glyph_image_.get();
}

void TSpeedButton::Paint(ws::Canvas& canvas) {
  gfx::Rect r = BoundsRect();
  ws::ButtonLook look = Look();
  // Face, glyph and caption overlap: shown together, or a face without its caption is seen. (A
  // transparent button shows what lies below it, which a buffer of its own would not hold.)
  const bool composite = !Transparent;
  if (composite) canvas.BeginComposite(r);
  // Opaque: the whole rectangle, whatever the theme's face leaves out (rounded corners).
  if (!Transparent) canvas.FillRect(r, gfx::colors::kBtnFace);
  if (!Flat || look != ws::ButtonLook::kNormal) canvas.DrawButtonFace(r, look);

  const gfx::Font& font = ParentFont && Parent() ? Parent()->InheritedFont() : Font;
  const int scale = canvas.Scale();
  const ws::Image* glyph = DeviceGlyph(canvas);
  int gw = glyph ? glyph->width / scale : 0, gh = glyph ? glyph->height / scale : 0;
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
  if (gw) canvas.DrawImage(gx + shift, gy + shift, *glyph);
  if (tw) canvas.DrawText(tx + shift, ty + shift, Caption, font);
  if (composite) canvas.EndComposite();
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
