// Fuzz target: the INI reader over arbitrary text, then every lookup on what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/files/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the escaping mode, so both are covered from one corpus.
  bool escape = size > 0 && (data[0] & 1);
  TIniFile ini = TIniFile::FromText(text, escape);
  TIniFile moved = std::move(ini);  // names and values must survive a move
  for (const std::string& section : moved.ReadSections()) {
    if (!moved.SectionExists(section)) __builtin_trap();
    for (const std::string& key : moved.ReadSection(section)) {
      if (!moved.ValueExists(section, key)) __builtin_trap();
      moved.ReadString(section, key, "");
    }
  }
  return 0;
}
