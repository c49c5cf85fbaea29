// Property table rows made from member pointers; a row's kind follows its member's type.
//
//   Prop<&TControl::Left>("Left")                                  int: an integer
//   Prop<&TForm::Font, &gfx::Font::name>("Font.Name")              a member of a member
//   Prop<&TForm::BorderStyle>("BorderStyle")                       a NAMED_ENUM: its names
//   BinaryProp<TBinaryKind::kIcon, &TForm::Icon>("Icon.Data")      a picture file, decoded
//
// int, bool, std::string, gfx::Color, TNotifyEvent, named enumerations and TSets of them are
// properties; a member of any other type is a compile error.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "toolkit/components/class_registry.h"
#include "toolkit/components/named_enum.h"

namespace properties {

template <class M>
struct Member;
template <class C, class T>
struct Member<T C::*> {
  using Class = C;
};

// The class a member path starts in, and the type it ends in.
template <auto First, auto... Rest>
struct PathStart {
  using Class = typename Member<decltype(First)>::Class;
};
template <auto... Path>
using ObjectOf = typename PathStart<Path...>::Class;
template <auto... Path>
struct PathEnd {
  using Type = std::remove_reference_t<decltype((std::declval<ObjectOf<Path...>&>() .* ... .* Path))>;
};
template <auto... Path>
using FieldOf = typename PathEnd<Path...>::Type;

template <class>
constexpr bool kNoKind = false;

template <class T>
constexpr TPropKind KindOf() {
  if constexpr (std::is_same_v<T, bool>) return TPropKind::kBoolean;
  else if constexpr (std::is_same_v<T, int>) return TPropKind::kInteger;
  else if constexpr (std::is_same_v<T, gfx::Color>) return TPropKind::kColor;
  else if constexpr (std::is_same_v<T, std::string>) return TPropKind::kString;
  else if constexpr (std::is_same_v<T, TNotifyEvent>) return TPropKind::kEvent;
  else if constexpr (std::is_same_v<T, gfx::Bitmap>) return TPropKind::kBinary;
  else if constexpr (IsSet<T>::value) return TPropKind::kSet;
  else if constexpr (IsNamedEnum<T>::value) return TPropKind::kIdent;
  else static_assert(kNoKind<T>, "a property member must be int, bool, std::string, gfx::Color, "
                                 "TNotifyEvent, gfx::Bitmap, a NAMED_ENUM or a TSet of one");
}

template <class Enum>
constexpr TIdentList IdentsOf() {
  return {EnumNames<Enum>::kNames.data(), EnumNames<Enum>::kNames.size()};
}

template <class T>
constexpr TIdentList IdentsFor() {
  if constexpr (IsSet<T>::value) return IdentsOf<typename IsSet<T>::Element>();
  else if constexpr (IsNamedEnum<T>::value) return IdentsOf<T>();
  else return {};
}

template <auto... Path>
void Assign(TComponent& target, TPropValue& value) {
  using Field = FieldOf<Path...>;
  Field& field = (static_cast<ObjectOf<Path...>&>(target) .* ... .* Path);
  if constexpr (std::is_same_v<Field, bool>) field = value.integer != 0;
  else if constexpr (std::is_same_v<Field, std::string>) field = std::move(value.text);
  else if constexpr (std::is_same_v<Field, TNotifyEvent>) field = value.handler;
  else if constexpr (std::is_same_v<Field, gfx::Bitmap>) field = std::move(value.bitmap);
  else if constexpr (IsSet<Field>::value) field = Field::FromBits(std::uint64_t(value.integer));
  else field = Field(value.integer);
}

}  // namespace properties

template <auto... Path>
constexpr TPropInfo Prop(const char* name, void (*after)(TComponent&) = nullptr) {
  using Field = properties::FieldOf<Path...>;
  static_assert(!std::is_same_v<Field, gfx::Bitmap>, "a picture member is a BinaryProp");
  return {name, properties::KindOf<Field>(), &properties::Assign<Path...>,
          properties::IdentsFor<Field>(), TBinaryKind::kNone, after};
}

template <TBinaryKind Kind, auto... Path>
constexpr TPropInfo BinaryProp(const char* name) {
  static_assert(std::is_same_v<properties::FieldOf<Path...>, gfx::Bitmap>,
                "a binary property stores a gfx::Bitmap");
  static_assert(Kind != TBinaryKind::kNone, "a binary property names its kind of file");
  return {name, TPropKind::kBinary, &properties::Assign<Path...>, {}, Kind};
}
