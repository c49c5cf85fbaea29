// Files by name, as the platform's file system sees them.
#pragma once

#include <string>

#include "toolkit/base/error.h"

// Raised for a file that exists but cannot be read; the message names it and the reason.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// True when the attribute query succeeds and does not mark a directory.
bool FileExists(const std::string& file_name);
