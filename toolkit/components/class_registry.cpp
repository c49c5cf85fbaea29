// Classes by name, with their property tables.
#include "toolkit/components/class_registry.h"

#include <cstring>
#include <map>

#include "toolkit/widgetset/widgetset.h"

std::vector<const TClassInfo*> StandardClasses();  // the toolkit's controls

namespace {

std::map<std::string, const TClassInfo*>& Registry() {
  static std::map<std::string, const TClassInfo*> registry = [] {
    std::map<std::string, const TClassInfo*> classes;
    for (const TClassInfo* c : StandardClasses()) classes[c->name] = c;
    return classes;
  }();
  return registry;
}

}  // namespace

const TPropInfo* TClassInfo::FindProperty(const std::string& property) const {
  for (const TClassInfo* c = this; c; c = c->parent)
    for (const TPropInfo& p : c->properties)
      if (property == p.name) return &p;
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& base) const {
  for (const TClassInfo* c = this; c; c = c->parent)
    if (c == &base) return true;
  return false;
}

const TClassInfo* FindClass(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

void RegisterClass(const TClassInfo& info) { Registry()[info.name] = &info; }

bool ColorFromIdent(const std::string& ident, std::int64_t* color) {
  static const struct {
    const char* name;
    ws::Color color;
  } kColors[] = {
      {"clBlack", ws::colors::kBlack},     {"clWhite", ws::colors::kWhite},
      {"clBtnFace", ws::colors::kBtnFace}, {"clBtnText", ws::colors::kBtnText},
      {"clDefault", ws::colors::kDefault},
  };
  for (const auto& c : kColors)
    if (ident == c.name) {
      *color = c.color;
      return true;
    }
  return false;
}
