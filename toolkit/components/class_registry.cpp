// Classes by name, with their property tables.
#include "toolkit/components/class_registry.h"

#include <map>

#include "toolkit/graphics/picture.h"

namespace {

// The map is a local static, built on the first call, so a registration made during another
// module's initialisation finds it ready. It holds pointers only: each TClassInfo must outlive its
// entry.
std::map<std::string, const TClassInfo*>& Registry() {
  static std::map<std::string, const TClassInfo*> registry;
  return registry;
}

}  // namespace

int TIdentList::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < count; ++i)
    if (names[i] == name) return int(i);
  return -1;
}

std::string TIdentList::Joined() const {
  std::string all;
  for (std::string_view n : *this) (all += all.empty() ? "" : ", ") += n;
  return all;
}

// The walk starts at this class, so a row here hides an ancestor's row of the same name.
const TPropInfo* TClassInfo::FindProperty(std::string_view property) const {
  for (const TClassInfo* c = this; c; c = c->parent)
    for (std::size_t i = 0; i < c->property_count; ++i)
      if (property == c->properties[i].name) return &c->properties[i];
  return nullptr;
}

// Compares addresses, not names; a class inherits from itself.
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

// emplace leaves an existing entry alone, where RegisterClass overwrites it, so a default never
// displaces a class already registered.
void RegisterDefaultClass(const TClassInfo& info) { Registry().emplace(info.name, &info); }

// Matching is case-sensitive, and an unknown name leaves *color untouched. Colours are unsigned,
// so clWindow widens to the positive 0x80000005, not to a negative number.
bool ColorFromIdent(const std::string& ident, std::int64_t* color) {
  static const struct {
    const char* name;
    gfx::Color color;
  } kColors[] = {
      {"clBlack", gfx::colors::kBlack},     {"clWhite", gfx::colors::kWhite},
      {"clBtnFace", gfx::colors::kBtnFace}, {"clBtnText", gfx::colors::kBtnText},
      {"clWindow", gfx::colors::kWindow},   {"clWindowText", gfx::colors::kWindowText},
      {"clDefault", gfx::colors::kDefault},
  };
  for (const auto& c : kColors)
    if (ident == c.name) {
      *color = c.color;
      return true;
    }
  return false;
}

gfx::Bitmap DecodeBinary(TBinaryKind kind, const std::uint8_t* data, std::size_t size) {
  switch (kind) {
    case TBinaryKind::kPicture: return DecodePng(data, size);
    case TBinaryKind::kGlyph: return DecodeBmp(data, size);
    case TBinaryKind::kIcon: return DecodeIco(data, size);
    case TBinaryKind::kNone: break;
  }
  // kNone ends up here, as does a kind outside the enumeration.
  throw EInvalidGraphic("not a picture property");
}
