// expected_picture: writes the title picture as the window must show it, as a PPM, for the
// suites that check the window's pixels from the shell.
//
//   expected_picture TITLE_PNG OUT.ppm
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TITLE_PNG OUT.ppm\n", argv[0]);
    return 2;
  }
  const std::string out_path = argv[2];
  try {
    std::string ppm = expected_picture::Ppm(expected_picture::ScaledTitle(ReadFile(argv[1])));
    std::ofstream out(out_path, std::ios::binary);
    out.write(ppm.data(), std::streamsize(ppm.size()));
    if (!out) throw std::runtime_error("cannot write " + out_path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "expected_picture: %s\n", e.what());
    return 1;
  }
  return 0;
}
