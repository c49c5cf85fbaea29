// The picture control: draws its picture placed and scaled within its bounds.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/controls/control.h"

class TImage : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }

  bool Stretch = false, Proportional = false, Center = false;
  gfx::Bitmap Picture;  // decoded once, from the stream's picture data

  // Where the picture goes, in the form's client pixels.
  gfx::Rect DestRect() const;
  void Paint(ws::Canvas& canvas) override;
  // Where it shows a picture without alpha.
  gfx::Rect OpaqueRect() const override;
  // An image named by its AccessibleName, with no action: a picture is not operated.
  ws::AccessibleItem Accessible() const override;

 private:
  // The picture as the device shows it, where the canvas keeps images apart: scaled once, at
  // the first paint at a scale, and made again only when the scale, the shown size or the
  // picture changes.
  std::unique_ptr<ws::Image> shown_;
  std::uint64_t shown_from_ = 0;  // the picture's digest then
};
