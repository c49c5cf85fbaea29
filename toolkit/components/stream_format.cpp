// Names of the stream's value tags, for messages.
#include "toolkit/components/stream_format.h"

namespace stream {

const char* TagName(Tag tag) {
  static const char* const kNames[] = {
      "null",   "list",    "int8",     "int16", "int32",      "extended",    "string",
      "ident",  "false",   "true",     "binary", "set",       "long string", "nil",
      "collection", "single", "currency", "date", "wide string", "int64",     "UTF-8 string"};
  auto i = static_cast<unsigned>(tag);
  // The names stand in tag order, so the value is the index: 20 gives "UTF-8 string", while 21,
  // past the 21 entries, gets the fallback.
  return i < sizeof kNames / sizeof *kNames ? kNames[i] : "an unknown tag";
}

}  // namespace stream
