// The program's icon file: the emblem at several sizes and colour depths in one ICO.
#pragma once

#include <cstdint>
#include <vector>

namespace artgen {

// ICO bytes with 14 images of the emblem, in this order: 256, 48, 32, 16 at 1 bit; 48, 32, 16
// at 4 bits; 48, 32, 16 at 8 bits; 256, 48, 32, 16 at 32 bits. The 256x256 32-bit image is a
// PNG; the others are DIBs with doubled height and an AND mask (1 = transparent, alpha < 128).
std::vector<uint8_t> BuildProgramIcon();

}  // namespace artgen
