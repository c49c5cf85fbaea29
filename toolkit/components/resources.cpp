// The program-wide resource list.
#include "toolkit/components/resources.h"

#include <map>
#include <utility>

namespace {

// Built on first use, so registration from any module's initialisation finds it ready.
std::map<std::pair<std::string, std::string>, TResource>& ResourceList() {
  static std::map<std::pair<std::string, std::string>, TResource> list;
  return list;
}

}  // namespace

void RegisterResource(const std::string& name, const std::string& type, const std::uint8_t* data,
                      std::size_t size) {
  ResourceList()[{name, type}] = TResource{data, size};
}

bool FindResource(const std::string& name, const std::string& type, TResource* found) {
  auto it = ResourceList().find({name, type});
  if (it == ResourceList().end()) return false;
  *found = it->second;
  return true;
}
