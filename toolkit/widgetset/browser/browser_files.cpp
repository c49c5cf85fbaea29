// Files on a page: the ones the page fetched, beside it, before the program started.
#include <cstdint>
#include <new>
#include <stdexcept>

#include "toolkit/widgetset/browser/browser_page.h"
#include "toolkit/widgetset/widgetset.h"

namespace ws {

namespace {

// Reads files the page has already fetched: status first, then size, then the bytes. ReadWholeFile
// empties content at the start and leaves it empty on every result but kRead. A failed fetch still
// counts as existing for FileExists.
enum FileStatus { kNoSuchFile = 0, kFetched = 1, kFetchFailed = 2 };

bool ValidName(const std::string& name) {
  // Names reach the page as C strings, so one with a NUL inside would be cut there and could match
  // another file.
  return !name.empty() && name.find('\0') == std::string::npos;
}

FileRead NotEnoughMemory(std::string* content, std::string* reason) {
  content->clear();
  content->shrink_to_fit();
  *reason = kNotEnoughMemory;
  return FileRead::kFailed;
}

}  // namespace

bool FileExists(const std::string& utf8_name) {
  return ValidName(utf8_name) &&
         fennrake_page_file_status(utf8_name.c_str(), nullptr, 0) != kNoSuchFile;
}

FileRead ReadWholeFile(const std::string& utf8_name, std::string* content, std::string* reason) {
  content->clear();
  if (!ValidName(utf8_name)) return FileRead::kMissing;
  char why[256] = "";
  switch (fennrake_page_file_status(utf8_name.c_str(), why, int(sizeof why))) {
    case kNoSuchFile: return FileRead::kMissing;
    case kFetchFailed: *reason = why; return FileRead::kFailed;
  }
  const double size = fennrake_page_file_size(utf8_name.c_str());
  // Compared as doubles before the cast below, because converting a double too large for size_t is
  // undefined.
  if (size > double(content->max_size())) return NotEnoughMemory(content, reason);
  try {
    content->resize(std::size_t(size));
  } catch (const std::bad_alloc&) {
    return NotEnoughMemory(content, reason);
  } catch (const std::length_error&) {
    return NotEnoughMemory(content, reason);
  }
  if (!content->empty())
    fennrake_page_copy_file(utf8_name.c_str(), reinterpret_cast<std::uint8_t*>(content->data()));
  return FileRead::kRead;
}

}  // namespace ws
