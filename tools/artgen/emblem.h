// The program's emblem, a fennec drake's head on a shield, drawn at any size.
#pragma once

#include "canvas.h"

namespace artgen {

// Square RGBA picture of the emblem, `size` pixels wide, on a transparent background.
RgbaImage RenderEmblem(int size);

}  // namespace artgen
