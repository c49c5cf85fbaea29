// Files through POSIX, for the widget sets of POSIX systems; names go to the system as they are.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "toolkit/widgetset/widgetset.h"

namespace ws {

namespace {

bool ValidName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

FileRead Refused(const char* why, std::string* content, std::string* reason) {
  content->clear();
  content->shrink_to_fit();
  *reason = why;
  return FileRead::kFailed;
}

// The system's words for an error, in UTF-8 whatever the locale: strerror speaks the locale's
// language in the locale's charset. Words that cannot be converted give way to the C locale's.
std::string SystemWords(int error) {
  std::string words = std::strerror(error);
  const char* charset = nl_langinfo(CODESET);
  bool ascii = std::all_of(words.begin(), words.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii || std::strcmp(charset, "UTF-8") == 0) return words;
  iconv_t to_utf8 = iconv_open("UTF-8", charset);
  if (to_utf8 != iconv_t(-1)) {
    std::string converted(words.size() * 4, '\0');  // room for any charset's characters
    char* in = words.data();
    char* out = converted.data();
    std::size_t in_left = words.size(), out_left = converted.size();
    bool done = iconv(to_utf8, &in, &in_left, &out, &out_left) != std::size_t(-1) && in_left == 0;
    iconv_close(to_utf8);
    if (done) {
      converted.resize(converted.size() - out_left);
      return converted;
    }
  }
  if (locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0))) {
    words = strerror_l(error, c);
    freelocale(c);
    return words;
  }
  return "system error " + std::to_string(error);
}

FileRead Failed(int error, std::string* content, std::string* reason) {
  return Refused(SystemWords(error).c_str(), content, reason);
}

bool Missing(int error) { return error == ENOENT || error == ENOTDIR || error == EISDIR; }

// Reads fd to its end into content; the size known beforehand is only a hint.
FileRead ReadAll(int fd, off_t size_hint, std::string* content, std::string* reason) {
  try {
    if (size_hint > 0) {
      if (std::uint64_t(size_hint) > content->max_size())
        return Refused(kNotEnoughMemory, content, reason);
      content->reserve(std::size_t(size_hint));
    }
    char buffer[65536];
    for (;;) {
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Failed(errno, content, reason);
      if (got == 0) return FileRead::kRead;
      content->append(buffer, std::size_t(got));
    }
  } catch (const std::bad_alloc&) {
    return Refused(kNotEnoughMemory, content, reason);
  } catch (const std::length_error&) {
    return Refused(kNotEnoughMemory, content, reason);
  }
}

}  // namespace

bool FileExists(const std::string& utf8_name) {
  struct stat st;
  return ValidName(utf8_name) && stat(utf8_name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

FileRead ReadWholeFile(const std::string& utf8_name, std::string* content, std::string* reason) {
  content->clear();
  if (!ValidName(utf8_name)) return FileRead::kMissing;
  // Only a regular file is read, and what the name is shows before anything opens it: the open
  // of a FIFO waits for a writer, a device may never end, and opening one can do anything the
  // device does.
  struct stat st;
  if (stat(utf8_name.c_str(), &st) != 0)
    return Missing(errno) ? FileRead::kMissing : Failed(errno, content, reason);
  if (S_ISDIR(st.st_mode)) return FileRead::kMissing;
  if (!S_ISREG(st.st_mode)) return Refused(kNotARegularFile, content, reason);
  int fd;
  // Non-blocking, should the name have become a FIFO since.
  do fd = open(utf8_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Missing(errno) ? FileRead::kMissing : Failed(errno, content, reason);
  FdCloser closer{fd};
  if (fstat(fd, &st) != 0) return Failed(errno, content, reason);
  if (S_ISDIR(st.st_mode)) return FileRead::kMissing;
  if (!S_ISREG(st.st_mode)) return Refused(kNotARegularFile, content, reason);
  return ReadAll(fd, st.st_size, content, reason);
}

}  // namespace ws
