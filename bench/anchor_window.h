// What the benchmark's anchor programs share with fennrake.exe's window: a fixed frame with a
// caption, system menu and minimise box, a client of the window's size, centred on the screen;
// and the plain message loop they run it with.
#pragma once

#include <windows.h>

#include "tests/window_layout.h"

namespace anchor {

constexpr int kClientWidth = LAYOUT_CLIENT_WIDTH, kClientHeight = LAYOUT_CLIENT_HEIGHT;

// Creates, shows and paints the window of a registered class, then runs the loop until it is
// closed. Returns the exit code: 1 when the window cannot be created.
inline int RunWindow(HINSTANCE instance, const wchar_t* class_name, const wchar_t* title,
                     int show) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_APPWINDOW);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, class_name, title, style,
                              (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                              nullptr, instance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace anchor
