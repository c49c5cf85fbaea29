// The 256x224 title picture.
#pragma once

#include "canvas.h"

namespace artgen {

constexpr int kTitleWidth = 256;
constexpr int kTitleHeight = 224;

RgbImage RenderTitle();

}  // namespace artgen
