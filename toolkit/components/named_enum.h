// Enumerations whose values have names in streams, and sets of them.
//
//   NAMED_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom);
//
// declares `enum class TButtonLayout` and its names, made from the same list, so the two can't
// disagree in number or order: EnumNames<TButtonLayout>::kNames[1] is "blGlyphRight".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

template <class Enum>
struct EnumNames;  // specialised by NAMED_ENUM

template <class T, class = void>
struct IsNamedEnum {
  static constexpr bool value = false;
};
template <class T>
struct IsNamedEnum<T, std::void_t<decltype(EnumNames<T>::kNames)>> {
  static constexpr bool value = true;
};

namespace named_enum {

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::size_t Count(std::string_view list) {
  std::size_t n = 1;
  for (char c : list) n += c == ',';
  return n;
}

// "a, b, c" into {"a", "b", "c"}.
template <std::size_t N>
constexpr std::array<std::string_view, N> Split(std::string_view list) {
  std::array<std::string_view, N> names{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    std::size_t end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    std::size_t b = at, e = end;
    while (b < e && IsSpace(list[b])) ++b;
    while (e > b && IsSpace(list[e - 1])) --e;
    names[i] = list.substr(b, e - b);
    at = end + 1;
  }
  return names;
}

}  // namespace named_enum

#define NAMED_ENUM(Name, ...)                                                         \
  enum class Name { __VA_ARGS__ };                                                    \
  template <>                                                                         \
  struct EnumNames<Name> {                                                            \
    static constexpr auto kNames =                                                    \
        named_enum::Split<named_enum::Count(#__VA_ARGS__)>(#__VA_ARGS__);             \
  }

// A set of a named enumeration's values, as a bit mask (bit i for the value i).
template <class Enum>
class TSet {
 public:
  static_assert(EnumNames<Enum>::kNames.size() <= 64, "a set holds at most 64 values");
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<Enum> members) {
    for (Enum e : members) bits_ |= Bit(e);
  }
  static constexpr TSet FromBits(std::uint64_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr bool Contains(Enum e) const { return (bits_ & Bit(e)) != 0; }
  constexpr std::uint64_t Bits() const { return bits_; }
  constexpr bool operator==(const TSet& o) const { return bits_ == o.bits_; }
  constexpr bool operator!=(const TSet& o) const { return bits_ != o.bits_; }

 private:
  static constexpr std::uint64_t Bit(Enum e) { return std::uint64_t(1) << unsigned(e); }
  std::uint64_t bits_ = 0;
};

template <class T>
struct IsSet {
  static constexpr bool value = false;
};
template <class Enum>
struct IsSet<TSet<Enum>> {
  static constexpr bool value = true;
  using Element = Enum;
};
