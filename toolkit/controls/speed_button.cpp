// The speed button: three looks, and a click only for a press released over it.
#include "toolkit/controls/speed_button.h"

#include <cstring>

#include "toolkit/forms/form.h"
#include "toolkit/graphics/picture.h"

ws::ButtonLook TSpeedButton::Look() const {
  if (pressed_) return inside_ ? ws::ButtonLook::kPressed : ws::ButtonLook::kNormal;
  return inside_ ? ws::ButtonLook::kHot : ws::ButtonLook::kNormal;
}

void TSpeedButton::ChangedLook(ws::ButtonLook before) {
  if (Look() != before) Invalidate();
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

const ws::Bitmap& TSpeedButton::UpGlyph() {
  if (NumGlyphs <= 1 || Glyph.width < NumGlyphs) return Glyph;
  int w = Glyph.width / NumGlyphs;
  if (up_glyph_.width != w) {
    up_glyph_.width = w;
    up_glyph_.height = Glyph.height;
    up_glyph_.has_alpha = Glyph.has_alpha;
    up_glyph_.rgba.resize(std::size_t(w) * Glyph.height * 4);
    for (int y = 0; y < Glyph.height; ++y)
      std::memcpy(up_glyph_.Pixel(0, y), Glyph.Pixel(0, y), std::size_t(w) * 4);
  }
  return up_glyph_;
}

void TSpeedButton::Paint(ws::Canvas& canvas) {
  ws::Rect r = BoundsRect();
  ws::ButtonLook look = Look();
  if (!Flat || look != ws::ButtonLook::kNormal)
    canvas.DrawButtonFace(r, look);
  else if (!Transparent)
    canvas.FillRect(r, ws::colors::kBtnFace);

  const ws::Font& font = ParentFont && Parent() ? Parent()->Font : Font;
  const ws::Bitmap& glyph = UpGlyph();
  int gw = glyph.width, gh = glyph.height;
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

TSpeedButton& Button(TComponent& c) { return static_cast<TSpeedButton&>(c); }
void SetCaption(TComponent& c, const TPropValue& v) { Button(c).Caption = v.text; }
void SetFontName(TComponent& c, const TPropValue& v) {
  Button(c).Font.name = v.text;
  Button(c).ParentFont = false;
}
void SetFontHeight(TComponent& c, const TPropValue& v) {
  Button(c).Font.height = int(v.integer);
  Button(c).ParentFont = false;
}
void SetFontColor(TComponent& c, const TPropValue& v) {
  Button(c).Font.color = ws::Color(v.integer);
  Button(c).ParentFont = false;
}
void SetParentFont(TComponent& c, const TPropValue& v) { Button(c).ParentFont = v.integer != 0; }
void SetGlyph(TComponent& c, const TPropValue& v) {
  Button(c).Glyph = DecodeBmp(v.bytes.data(), v.bytes.size());
}
void SetNumGlyphs(TComponent& c, const TPropValue& v) { Button(c).NumGlyphs = int(v.integer); }
void SetTransparent(TComponent& c, const TPropValue& v) { Button(c).Transparent = v.integer != 0; }
void SetFlat(TComponent& c, const TPropValue& v) { Button(c).Flat = v.integer != 0; }
void SetLayout(TComponent& c, const TPropValue& v) {
  Button(c).Layout = TButtonLayout(v.integer);
}
void SetMargin(TComponent& c, const TPropValue& v) { Button(c).Margin = int(v.integer); }
void SetSpacing(TComponent& c, const TPropValue& v) { Button(c).Spacing = int(v.integer); }
TComponent* Create(TComponent* owner) { return new TSpeedButton(owner); }

}  // namespace

const TClassInfo TSpeedButton::kClassInfo{
    "TSpeedButton",
    &TGraphicControl::kClassInfo,
    Create,
    {
        {"Caption", TPropKind::kString, SetCaption},
        {"Font.Name", TPropKind::kString, SetFontName},
        {"Font.Height", TPropKind::kInteger, SetFontHeight},
        {"Font.Color", TPropKind::kColor, SetFontColor},
        {"ParentFont", TPropKind::kBoolean, SetParentFont},
        {"Glyph.Data", TPropKind::kBinary, SetGlyph, {}, TBinaryKind::kGlyph},
        {"NumGlyphs", TPropKind::kInteger, SetNumGlyphs},
        {"Transparent", TPropKind::kBoolean, SetTransparent},
        {"Flat", TPropKind::kBoolean, SetFlat},
        {"Layout", TPropKind::kIdent, SetLayout,
         {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}},
        {"Margin", TPropKind::kInteger, SetMargin},
        {"Spacing", TPropKind::kInteger, SetSpacing},
    }};
