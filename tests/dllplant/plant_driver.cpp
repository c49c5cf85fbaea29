// plant-driver.exe: runs a program until its window has painted, then closes it with WM_CLOSE.
//
//   plant-driver EXE TITLE SETTLE_MS
//
// Starts EXE in its own folder, waits for its visible top-level window TITLE, forces a full
// repaint, waits SETTLE_MS, closes it and prints "exit CODE" once the program has ended. Exits 0
// when the window appeared and the program ended on WM_CLOSE. Its limits are multiplied by
// FENNRAKE_TIME_SCALE.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "tests/e2e/bounded.h"

namespace {

struct Search {
  DWORD pid;
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  wchar_t text[256] = L"";
  GetWindowTextW(hwnd, text, 256);
  if (owner == search->pid && IsWindowVisible(hwnd) && std::wstring(text) == search->title) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForWindow(DWORD pid, const wchar_t* title, DWORD timeout_ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeout_ms; Sleep(50)) {
    Search search{pid, title, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
  }
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fwprintf(stderr, L"usage: plant-driver EXE TITLE SETTLE_MS\n");
    return 2;
  }
  std::wstring exe = argv[1];
  const wchar_t* title = argv[2];
  const DWORD settle_ms = DWORD(_wtoi(argv[3]));
  std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
  std::wstring command = L"\"" + exe + L"\"";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    std::fwprintf(stderr, L"plant-driver: cannot start %ls, error %lu\n", exe.c_str(),
                  GetLastError());
    return 1;
  }
  CloseHandle(process.hThread);
  int status = 0;
  HWND window = WaitForWindow(process.dwProcessId, title, e2e::Scaled(20000));
  if (!window) {
    std::fwprintf(stderr, L"plant-driver: no window \"%ls\" within %lu s\n", title,
                  e2e::Scaled(20000) / 1000);
    status = 1;
  } else {
    // Paints everything, the button included, while the planted DLLs could still be loaded.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, e2e::Scaled(5000), &ignored);
    Sleep(settle_ms);
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, e2e::Scaled(10000)) != WAIT_OBJECT_0) {
    std::fwprintf(stderr, L"plant-driver: %ls still running %lu s after WM_CLOSE\n", exe.c_str(),
                  e2e::Scaled(10000) / 1000);
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    status = 1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::wprintf(L"exit %lu\n", code);
  CloseHandle(process.hProcess);
  return status;
}
