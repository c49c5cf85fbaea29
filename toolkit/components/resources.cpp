// The program-wide resource list.
#include "toolkit/components/resources.h"

namespace {

// Constant-initialised, so registration from any module's initialisation finds it ready.
TResourceEntry* list_head = nullptr;

}  // namespace

void RegisterResource(TResourceEntry& entry) {
  entry.next = list_head;
  list_head = &entry;
}

bool FindResource(const std::string& name, const std::string& type, TResource* found) {
  // The latest registration comes first.
  for (const TResourceEntry* e = list_head; e; e = e->next)
    if (name == e->name && type == e->type) {
      *found = TResource{e->data, e->size};
      return true;
    }
  return false;
}
