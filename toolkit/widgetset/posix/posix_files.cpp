// Files through POSIX, for the widget sets of POSIX systems; names go to the system as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

FileRead Failed(int error, std::string* content, std::string* reason) {
  content->clear();
  *reason = std::strerror(error);
  return FileRead::kFailed;
}

}  // namespace

bool FileExists(const std::string& utf8_name) {
  struct stat st;
  return ValidName(utf8_name) && stat(utf8_name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

FileRead ReadWholeFile(const std::string& utf8_name, std::string* content, std::string* reason) {
  content->clear();
  if (!ValidName(utf8_name)) return FileRead::kMissing;
  int fd;
  do fd = open(utf8_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR) return FileRead::kMissing;
    return Failed(errno, content, reason);
  }
  FdCloser closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return Failed(errno, content, reason);
  if (S_ISDIR(st.st_mode)) return FileRead::kMissing;
  if (st.st_size > 0 && std::uint64_t(st.st_size) <= content->max_size() / 2)
    content->reserve(std::size_t(st.st_size));
  // The size is a hint: read until the end, however the file changes meanwhile.
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(errno, content, reason);
    if (got == 0) break;
    content->append(buffer, std::size_t(got));
  }
  return FileRead::kRead;
}

}  // namespace ws
