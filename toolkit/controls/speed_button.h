// The speed button: a raised face with a glyph and a caption, never focused.
#pragma once

#include <string>

#include "toolkit/components/named_enum.h"
#include "toolkit/controls/control.h"

NAMED_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom);

class TSpeedButton : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }

  std::string Caption;
  gfx::Font Font{gfx::Font::kDefaultFace, 0, gfx::colors::kDefault};
  bool ParentFont = true;
  gfx::Bitmap Glyph;  // all NumGlyphs images side by side
  int NumGlyphs = 1;
  // Transparent off: the whole rectangle is painted. Flat: no face until hot or pressed.
  bool Transparent = false, Flat = false;
  TButtonLayout Layout = TButtonLayout::blGlyphLeft;
  int Margin = -1;  // -1: glyph and caption centred together
  int Spacing = 4;  // pixels between glyph and caption

  ws::ButtonLook Look() const;
  void Paint(ws::Canvas& canvas) override;
  // A push button named by its caption (or its AccessibleName), in its look; its default
  // action is a click.
  ws::AccessibleItem Accessible() const override;
  std::string ShownText() const override { return Caption; }

  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y) override;

 private:
  void ChangedLook(ws::ButtonLook before);
  const gfx::Bitmap& DeviceGlyph(int scale);
  gfx::Bitmap up_glyph_;      // the first of NumGlyphs images, when Glyph holds several
  gfx::Bitmap device_glyph_;  // up_glyph_ at glyph_scale_, when that is not 1
  int glyph_scale_ = 1;
};
