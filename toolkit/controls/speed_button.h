// The speed button: a raised face with a glyph and a caption, never focused.
#pragma once

#include <cstdint>
#include <memory>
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
  // Opaque unless Transparent.
  gfx::Rect OpaqueRect() const override { return Transparent ? gfx::Rect{} : BoundsRect(); }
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
  const ws::Image* DeviceGlyph(ws::Canvas& canvas);
  // The first of NumGlyphs images as the device shows it, and what it was made from.
  std::unique_ptr<ws::Image> glyph_image_;
  std::uint64_t glyph_from_ = 0;
  int glyph_num_ = 0, glyph_scale_ = 0;
};
