// artgen: writes the title picture and the emblem files into a folder, or the program's icon.
#include <cstdio>
#include <exception>
#include <string>

#include "emblem.h"
#include "encoders.h"
#include "icon.h"
#include "title.h"

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (!(argc == 2 && first != "--icon") && !(argc == 3 && first == "--icon")) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n       %s --icon ICO_FILE\n",
                 argc > 0 ? argv[0] : "artgen", argc > 0 ? argv[0] : "artgen");
    return 2;
  }
  try {
    using namespace artgen;
    if (first == "--icon") {
      WriteFile(argv[2], BuildProgramIcon());
      return 0;
    }
    const std::string folder = first;
    RgbImage title = RenderTitle();
    WriteFile(folder + "/title.png", EncodePng(title.Bytes(), title.width(), title.height(), 3));

    RgbaImage small = RenderEmblem(32);
    WriteFile(folder + "/emblem-32.bmp", EncodeBmp32(small.Bytes(), 32, 32));

    RgbaImage large = RenderEmblem(256);
    std::vector<uint8_t> png = EncodePng(large.Bytes(), 256, 256, 4);
    WriteFile(folder + "/emblem-256.ico", EncodeIcoWithPng(png, 256, 256));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "artgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
