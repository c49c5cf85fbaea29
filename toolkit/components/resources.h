// The program-wide resource list: named byte blocks registered at module initialisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TResource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Stores the reference only; data must outlive the program (static data).
void RegisterResource(const std::string& name, const std::string& type, const std::uint8_t* data,
                      std::size_t size);
// Returns false when nothing is registered under that name and type.
bool FindResource(const std::string& name, const std::string& type, TResource* found);

constexpr const char* kFormDataResourceType = "FORMDATA";
