// The binary component stream: signature and value tags.
//
// Stream:   "TPF0" object
// object:   shortstr class, shortstr name, { shortstr property, value }, 0, { object }, 0
// shortstr: length byte, bytes. Integers little-endian.
#pragma once

#include <cstdint>

namespace stream {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

enum class Tag : std::uint8_t {
  kNull = 0,
  kList = 1,
  kInt8 = 2,
  kInt16 = 3,
  kInt32 = 4,
  kExtended = 5,
  kString = 6,
  kIdent = 7,
  kFalse = 8,
  kTrue = 9,
  kBinary = 10,
  kSet = 11,
  kLString = 12,
  kNil = 13,
  kCollection = 14,
  kSingle = 15,
  kCurrency = 16,
  kDate = 17,
  kWString = 18,
  kInt64 = 19,
  kUtf8String = 20,
};

const char* TagName(Tag tag);

}  // namespace stream
