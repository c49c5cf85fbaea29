// The program-wide resource list: named byte blocks registered at module initialisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TResource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// One registered block. Its owner keeps it, and the data it names, for as long as the program
// may look for it (static data); the list links entries through `next`, so that registering
// allocates nothing and module initialisation cannot fail there.
struct TResourceEntry {
  const char* name;
  const char* type;
  const std::uint8_t* data;
  std::size_t size;
  TResourceEntry* next = nullptr;  // the list's
};

// Registering a name and type again replaces the block registered before.
void RegisterResource(TResourceEntry& entry);
// Returns false when nothing is registered under that name and type.
bool FindResource(const std::string& name, const std::string& type, TResource* found);

constexpr const char* kFormDataResourceType = "FORMDATA";
