// Builds component streams byte by byte, so tests can make streams the compiler never would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/components/stream_format.h"

// Each call appends to one byte buffer and returns the builder, so a stream is written as a single
// chain in stream order. Nothing checks order, nesting or a missing End, which lets a test leave
// out, repeat or cut short any part.
class StreamBuilder {
 public:
  StreamBuilder& Signature(const std::string& s = "TPF0") { return Raw(s); }
  StreamBuilder& Raw(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  StreamBuilder& Byte(std::uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  // Low byte first: 0x1234 with n = 2 appends 34 12. n may be at most 8, the width of v.
  StreamBuilder& Le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i)));
    return *this;
  }
  // The length prefix is one byte, so it matches the text only up to 255 characters.
  StreamBuilder& Short(const std::string& s) { return Byte(std::uint8_t(s.size())).Raw(s); }
  StreamBuilder& Tag(stream::Tag t) { return Byte(std::uint8_t(t)); }
  StreamBuilder& Object(const std::string& cls, const std::string& name) { return Short(cls).Short(name); }
  StreamBuilder& Int(const std::string& prop, std::int16_t v) {
    return Short(prop).Tag(stream::Tag::kInt16).Le(std::uint16_t(v), 2);
  }
  StreamBuilder& Bool(const std::string& prop, bool v) {
    return Short(prop).Tag(v ? stream::Tag::kTrue : stream::Tag::kFalse);
  }
  StreamBuilder& String(const std::string& prop, const std::string& v) {
    return Short(prop).Tag(stream::Tag::kString).Short(v);
  }
  StreamBuilder& Ident(const std::string& prop, const std::string& v) {
    return Short(prop).Tag(stream::Tag::kIdent).Short(v);
  }
  StreamBuilder& End() { return Byte(0); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};
