// Classes by name, with their property tables, for building components from a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/components/component.h"
#include "toolkit/base/types.h"

// What a property takes; the stream reader checks a value against it.
enum class TPropKind {
  kInteger,  // int8/int16/int32/int64
  kBoolean,  // false/true
  kString,   // string/long string/UTF-8 string
  kIdent,    // one of TPropInfo::idents
  kSet,      // a set of TPropInfo::idents
  kColor,    // an integer, or an ident from the colour table
  kEvent,    // ident: the name of a handler of the root form
  kBinary,   // length-prefixed file; TPropInfo::binary says which kind of picture
};

enum class TBinaryKind { kNone, kPicture, kGlyph, kIcon };

// A value as read from a stream, ready to be stored.
struct TPropValue {
  std::int64_t integer = 0;  // kInteger, kBoolean, kColor, kIdent (index), kSet (bit mask)
  std::string text;          // kString
  gfx::Bitmap bitmap;        // kBinary, decoded
  TNotifyEvent handler;      // kEvent: the handler the name was bound to
};

// The names of a named enumeration's values, in order.
struct TIdentList {
  const std::string_view* names = nullptr;
  std::size_t count = 0;
  const std::string_view* begin() const { return names; }
  const std::string_view* end() const { return names + count; }
  int IndexOf(std::string_view name) const;  // -1 when it is none of them
  std::string Joined() const;                // "a, b, c", for messages
};

struct TPropInfo {
  const char* name;
  TPropKind kind;
  void (*assign)(TComponent& target, TPropValue& value);  // may take the value's contents
  TIdentList idents;                                      // kIdent and kSet
  TBinaryKind binary = TBinaryKind::kNone;
  void (*after)(TComponent& target) = nullptr;  // runs once the value is stored
};

struct TClassInfo {
  using Create = TComponent* (*)(TComponent* owner);

  constexpr TClassInfo(const char* class_name, const TClassInfo* parent_class, Create creator)
      : name(class_name), parent(parent_class), create(creator) {}
  template <std::size_t N>
  constexpr TClassInfo(const char* class_name, const TClassInfo* parent_class, Create creator,
                       const TPropInfo (&rows)[N])
      : name(class_name), parent(parent_class), create(creator), properties(rows),
        property_count(N) {}

  const char* name;
  const TClassInfo* parent;
  Create create;  // null for classes the stream can't create
  const TPropInfo* properties = nullptr;
  std::size_t property_count = 0;

  // Looks in this class, then in its ancestors.
  const TPropInfo* FindProperty(std::string_view property) const;
  bool InheritsFrom(const TClassInfo& base) const;
};

// The creator of a TClassInfo: CreateComponent<TImage>.
template <class T>
TComponent* CreateComponent(TComponent* owner) {
  return new T(owner);
}

// The classes a stream may create children of: those registered, by name. Registering a name
// again replaces its class. A default class (the toolkit's controls, through
// RegisterStandardClasses) is one that a registration of the same name replaces, whether it
// comes before or after.
const TClassInfo* FindClass(const std::string& name);
void RegisterClass(const TClassInfo& info);
void RegisterDefaultClass(const TClassInfo& info);

// Colour names a kColor property takes; false for an unknown name.
bool ColorFromIdent(const std::string& ident, std::int64_t* color);

// The graphic class named inside a picture's binary data.
constexpr const char* kPngPictureClass = "TPngPicture";

// Decodes the file a binary property holds; raises EInvalidGraphic.
gfx::Bitmap DecodeBinary(TBinaryKind kind, const std::uint8_t* data, std::size_t size);
