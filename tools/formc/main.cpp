// formc: compiles a window description into a C++ source that registers its stream and binds
// its form class, and, optionally, the raw stream.
//   formc DESCRIPTION --header CLASS.h --cpp OUT.cpp [--stream OUT.bin] [--depfile OUT.d]
// CLASS.h is the include path of the header that declares the description's form class.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "form_compiler.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::strerror(errno));
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Written whole or not at all, so a failed build leaves no half file behind.
  std::string temp = path + ".tmp";
  std::ofstream out(temp, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out || std::rename(temp.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

int Usage() {
  std::cerr << "usage: formc DESCRIPTION --header CLASS.h --cpp OUT.cpp [--stream OUT.bin] "
               "[--depfile OUT.d]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, header, cpp, stream_out, depfile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string* value = arg == "--cpp"       ? &cpp
                         : arg == "--header"  ? &header
                         : arg == "--stream"  ? &stream_out
                         : arg == "--depfile" ? &depfile
                                              : nullptr;
    if (value && i + 1 < argc) {
      *value = argv[++i];
    } else if (arg.empty() || arg[0] == '-' || !input.empty()) {
      return Usage();
    } else {
      input = arg;
    }
  }
  if (input.empty() || cpp.empty() || header.empty()) return Usage();
  try {
    std::vector<std::uint8_t> text;
    try {
      text = ReadFile(input);
    } catch (const std::exception& e) {
      throw std::runtime_error(input + ": " + e.what());
    }
    CompiledForm form = CompileForm(std::string(text.begin(), text.end()), input, ReadFile);
    WriteFile(cpp, GeneratedSource(form, header, input));
    if (!stream_out.empty())
      WriteFile(stream_out, std::string(form.stream.begin(), form.stream.end()));
    if (!depfile.empty()) {
      // Never empty: CMake drops an empty one, and ninja then rebuilds every time.
      std::string deps = cpp + ": " + input;
      for (const std::string& f : form.files) deps += " " + f;
      WriteFile(depfile, deps + "\n");
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
