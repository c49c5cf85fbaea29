// artgen: writes the title picture and the emblem files into a folder, the program's icon, or
// the emblem as a hicolor icon theme.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "emblem.h"
#include "encoders.h"
#include "icon.h"
#include "title.h"

namespace {

constexpr char kIconName[] = "io.github.fennrake.FennrakeIII";

// ICON_THEME_FOLDER/<size>x<size>/apps/<name>.png for each size a desktop looks for.
void WriteHicolorIcons(const std::string& theme_folder) {
  using namespace artgen;
  // The emblem is rendered anew at each size instead of being scaled from one picture.
  // create_directories also makes missing parents and accepts folders that already exist, so the
  // command can be repeated on the same theme.
  for (int size : {16, 32, 48, 128, 256}) {
    const std::string dims = std::to_string(size) + "x" + std::to_string(size);
    const std::string folder = theme_folder + "/" + dims + "/apps";
    std::filesystem::create_directories(folder);
    RgbaImage emblem = RenderEmblem(size);
    WriteFile(folder + "/" + kIconName + ".png", EncodePng(emblem.Bytes(), size, size, 4));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  const bool option = first == "--icon" || first == "--hicolor";
  // Two forms pass: one argument that is no option, or an option with exactly one value. A lone
  // --icon has argc 2 but is an option, so it gets the usage text instead of being taken for a
  // folder name.
  if (!(argc == 2 && !option) && !(argc == 3 && option)) {
    // argc can be 0 when the caller passes no argument list, and argv[0] is then null.
    const char* self = argc > 0 ? argv[0] : "artgen";
    std::fprintf(stderr,
                 "usage: %s OUTPUT_FOLDER\n       %s --icon ICO_FILE\n"
                 "       %s --hicolor ICON_THEME_FOLDER\n",
                 self, self, self);
    return 2;
  }
  // Exceptions end here with status 1; status 2 is kept for wrong arguments.
  try {
    using namespace artgen;
    if (first == "--icon") {
      WriteFile(argv[2], BuildProgramIcon());
      return 0;
    }
    if (first == "--hicolor") {
      WriteHicolorIcons(argv[2]);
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
