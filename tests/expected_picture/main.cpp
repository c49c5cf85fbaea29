// expected_picture: writes the title picture as the window must show it, as a PPM, for the
// suites that check the window's pixels from the shell; without OUT.ppm it only checks it.
//
//   expected_picture ART_FOLDER [OUT.ppm]             held to the digest beside the art
//   expected_picture --unchecked TITLE_PNG OUT.ppm    the toolkit's scaling alone
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/expected_picture/expected_picture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace expected_picture;
  const bool unchecked = argc == 4 && std::strcmp(argv[1], "--unchecked") == 0;
  if (!unchecked && (argc < 2 || argc > 3 || argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: %s ART_FOLDER [OUT.ppm]\n       %s --unchecked TITLE_PNG OUT.ppm\n",
                 argv[0], argv[0]);
    return 2;
  }
  try {
    if (unchecked) {
      WriteFile(argv[3], Ppm(ScaledTitle(ReadFile(argv[2]))));
      return 0;
    }
    const std::string folder = argv[1];
    Picture picture = ExpectedTitle(ReadFile(folder + "/" + kTitleName),
                                    ReadFile(folder + "/" + kDigestName));
    if (argc == 3) WriteFile(argv[2], Ppm(picture));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "expected_picture: %s\n", e.what());
    return 1;
  }
  return 0;
}
