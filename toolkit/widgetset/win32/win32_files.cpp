// The Win32 widget set: files, named in UTF-8 and opened through the wide-character API.
#include "toolkit/widgetset/win32/win32_state.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace ws {

namespace {

bool ValidName(const std::string& utf8_name) {
  return !utf8_name.empty() && utf8_name.find('\0') == std::string::npos;
}

bool IsDirectory(const WideString& name) {
  DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The system's words for an error code, without the trailing line break.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  WideString wide = length && text ? WideString(text, length) : WideString();
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
    wide.pop_back();
  // Without the system's words, its number.
  const std::string number = "system error " + std::to_string(error);
  if (wide.empty()) return number;
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                 nullptr);
  if (size <= 0) return number;
  std::string utf8(std::size_t(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &utf8[0], size, nullptr,
                          nullptr) != size)
    return number;
  return utf8;
}

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() { CloseHandle(handle); }
};

HANDLE Open(const WideString& name, DWORD access) {
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// After a failed Open: a name that is not there, or is a directory, is missing.
FileRead OpenFailed(const WideString& name, std::string* reason) {
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      (error == ERROR_ACCESS_DENIED && IsDirectory(name)))
    return FileRead::kMissing;
  *reason = SystemMessage(error);
  return FileRead::kFailed;
}

// A file on disk, not a pipe, console or other device; kRead when it is.
FileRead CheckOnDisk(HANDLE file, std::string* reason) {
  SetLastError(NO_ERROR);
  DWORD type = GetFileType(file);
  if (type == FILE_TYPE_DISK) return FileRead::kRead;
  // FILE_TYPE_UNKNOWN is also what a failure of the query gives, with the error set.
  DWORD error = type == FILE_TYPE_UNKNOWN ? GetLastError() : NO_ERROR;
  *reason = error != NO_ERROR ? SystemMessage(error) : std::string(kNotARegularFile);
  return FileRead::kFailed;
}

// Reads the open file to its end; the size known beforehand is only a hint.
FileRead ReadAll(HANDLE file, std::uint64_t size_hint, std::string* content, std::string* reason) {
  if (size_hint > content->max_size()) {
    *reason = kNotEnoughMemory;
    return FileRead::kFailed;
  }
  content->resize(std::size_t(size_hint));
  std::size_t done = 0;
  char more[4096];
  for (;;) {
    bool spare = done < content->size();
    char* into = spare ? &(*content)[done] : more;
    DWORD want = spare ? DWORD(std::min<std::size_t>(content->size() - done, 1u << 30)) : sizeof more;
    DWORD got = 0;
    if (!ReadFile(file, into, want, &got, nullptr)) {
      *reason = SystemMessage(GetLastError());
      content->clear();
      return FileRead::kFailed;
    }
    if (got == 0) break;
    if (!spare) content->append(more, got);
    done += got;
  }
  content->resize(done);
  return FileRead::kRead;
}

}  // namespace

bool FileExists(const std::string& utf8_name) {
  if (!ValidName(utf8_name)) return false;
  DWORD attributes = GetFileAttributesW(Widen(utf8_name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileRead ReadWholeFile(const std::string& utf8_name, std::string* content, std::string* reason) {
  content->clear();
  if (!ValidName(utf8_name)) return FileRead::kMissing;
  WideString name = Widen(utf8_name);
  // Only a file on disk is read. What the name is shows first on a handle with no access to its
  // data, so a pipe or device is never read from (under Wine a Unix FIFO is a pipe, /dev/zero a
  // character device). A disk file is then opened for reading, and checked again, should the
  // name have changed in between.
  {
    HANDLE attributes_only = Open(name, FILE_READ_ATTRIBUTES);
    if (attributes_only == INVALID_HANDLE_VALUE) return OpenFailed(name, reason);
    HandleCloser closer{attributes_only};
    if (CheckOnDisk(attributes_only, reason) != FileRead::kRead) return FileRead::kFailed;
  }
  HANDLE file = Open(name, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return OpenFailed(name, reason);
  HandleCloser closer{file};
  if (CheckOnDisk(file, reason) != FileRead::kRead) return FileRead::kFailed;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    *reason = SystemMessage(GetLastError());
    return FileRead::kFailed;
  }
  try {
    return ReadAll(file, std::uint64_t(size.QuadPart), content, reason);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  *content = std::string();
  *reason = kNotEnoughMemory;
  return FileRead::kFailed;
}

}  // namespace ws
