// naive-loader.exe: loads a DLL by bare name, the unsafe way, to show that a planted DLL is
// found. Prints the path of what was loaded; exits 0 when something was loaded, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: naive-loader DLL_NAME\n");
    return 2;
  }
  HMODULE module = LoadLibraryW(argv[1]);
  if (!module) {
    std::fwprintf(stderr, L"naive-loader: LoadLibraryW(%ls) failed, error %lu\n", argv[1],
                  GetLastError());
    return 1;
  }
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(module, path, MAX_PATH);
  std::wprintf(L"%ls\n", path);
  return 0;
}
