// fault-loadlibrary.exe: prints where LoadLibraryW, GetCommandLineW and GetModuleHandleW lie in
// a process of its own bitness, in hexadecimal, for the fault driver to start the DLL in a
// program of that bitness.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

int main() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return 1;
  for (const char* name : {"LoadLibraryW", "GetCommandLineW", "GetModuleHandleW"}) {
    void* address = reinterpret_cast<void*>(GetProcAddress(kernel, name));
    if (!address) return 1;
    std::printf("%llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(address)));
  }
  std::printf("\n");
  return 0;
}
