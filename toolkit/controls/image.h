// The picture control: draws its picture placed and scaled within its bounds.
#pragma once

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
  // An image named by its AccessibleName, with no action: a picture is not operated.
  ws::AccessibleItem Accessible() const override;
};
