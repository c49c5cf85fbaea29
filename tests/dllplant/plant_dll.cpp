// plant.dll: a stand-in planted under system DLL names; leaves a mark file when it is loaded.
//
// On DLL_PROCESS_ATTACH it writes "<its file name>.<process file name>.mark", holding its own
// path, into the folder named by FENNRAKE_PLANT_MARKS (beside itself when that is unset).
#include <windows.h>

#include <string>

namespace {

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return (length == 0 || length >= MAX_PATH) ? std::wstring() : std::wstring(path, length);
}

std::wstring FileName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void LeaveMark(HMODULE self) {
  const std::wstring own_path = ModulePath(self);
  std::wstring folder;
  wchar_t marks[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"FENNRAKE_PLANT_MARKS", marks, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    folder = marks;
  } else {
    size_t slash = own_path.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? L"." : own_path.substr(0, slash);
  }
  const std::wstring mark =
      folder + L"\\" + FileName(own_path) + L"." + FileName(ModulePath(nullptr)) + L".mark";
  HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, own_path.data(), DWORD(own_path.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) LeaveMark(instance);
  return TRUE;
}
