// Classes by name, with their property tables, for building components from a stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/components/component.h"

// What a property takes; the stream reader checks a value against it.
enum class TPropKind {
  kInteger,  // int8/int16/int32/int64
  kBoolean,  // false/true
  kString,   // string/long string/UTF-8 string
  kIdent,    // one of TPropInfo::idents
  kSet,      // a set of TPropInfo::idents
  kColor,    // an integer, or an ident from the colour table
  kEvent,    // ident: the name of a handler of the root form
  kBinary,   // length-prefixed bytes; TPropInfo::binary says what they hold
};

enum class TBinaryKind { kNone, kPicture, kGlyph, kIcon };

struct TPropValue {
  std::int64_t integer = 0;  // kInteger, kBoolean, kColor, kIdent (index), kSet (bit mask)
  std::string text;          // kString, kIdent, kEvent
  std::vector<std::uint8_t> bytes;  // kBinary: the file the property holds
  TNotifyEvent handler;             // kEvent: the handler the name was bound to
};

struct TPropInfo {
  const char* name;
  TPropKind kind;
  void (*set)(TComponent& target, const TPropValue& value);
  std::vector<const char*> idents = {};  // kIdent and kSet
  TBinaryKind binary = TBinaryKind::kNone;
};

struct TClassInfo {
  const char* name;
  const TClassInfo* parent;
  TComponent* (*create)(TComponent* owner);  // null for classes the stream can't create
  std::vector<TPropInfo> properties;

  const TPropInfo* FindProperty(const std::string& property) const;
  bool InheritsFrom(const TClassInfo& base) const;
};

// The classes a stream may create children of. Filled with the toolkit's controls on first use.
const TClassInfo* FindClass(const std::string& name);
void RegisterClass(const TClassInfo& info);

// Colour names a kColor property takes; false for an unknown name.
bool ColorFromIdent(const std::string& ident, std::int64_t* color);

// The graphic class named inside a picture's binary data.
constexpr const char* kPngPictureClass = "TPngPicture";
