// Private state of the Win32 widget set, shared by its window and canvas code.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The interface uses these names; the macros would rename them.
#undef CreateWindow
#undef DrawText

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "toolkit/widgetset/exception_relay.h"
#include "toolkit/widgetset/window_core.h"

namespace ws {

// UTF-16 text for the W functions. Its own allocator type keeps the C++ runtime's prebuilt
// WideString (some 35 KB in a static build) out; only what is used gets compiled.
template <class T>
struct WideAllocator : std::allocator<T> {
  WideAllocator() = default;
  template <class U>
  WideAllocator(const WideAllocator<U>&) {}
  template <class U>
  struct rebind {
    using other = WideAllocator<U>;
  };
};
using WideString = std::basic_string<wchar_t, std::char_traits<wchar_t>, WideAllocator<wchar_t>>;

using ThemeHandle = HANDLE;

// uxtheme.dll, loaded from the system folder on first use; all null when it is missing.
struct UxTheme {
  bool load_tried = false;
  HMODULE module = nullptr;
  HMODULE helper_module = nullptr;  // msimg32.dll, which uxtheme uses
  ThemeHandle(WINAPI* open_theme_data)(HWND, LPCWSTR) = nullptr;
  HRESULT(WINAPI* close_theme_data)(ThemeHandle) = nullptr;
  HRESULT(WINAPI* draw_theme_background)(ThemeHandle, HDC, int, int, const RECT*,
                                         const RECT*) = nullptr;
  BOOL(WINAPI* is_theme_active)() = nullptr;
  BOOL(WINAPI* is_app_themed)() = nullptr;
};

struct Win32State {
  bool initialized = false;
  HINSTANCE instance = nullptr;
  ATOM window_class = 0;
  WideString app_title;
  HICON app_icon_big = nullptr, app_icon_small = nullptr;  // owned; from LoadAppIcon
  UxTheme theme;
  ExceptionRelay relay;  // out of the window procedure
};

Win32State& State();

struct CachedFont {
  HFONT font = nullptr;  // owned unless it is the stock fallback
  bool owned = false;
  int height = 0;        // tmHeight
};

struct Window : WindowCore {
  HWND hwnd = nullptr;
  HICON icon_big = nullptr, icon_small = nullptr;  // owned; made from WindowSpec::icon

  // Back buffer: a client-sized top-down 32-bit DIB section selected into buffer_dc.
  HDC buffer_dc = nullptr;
  HBITMAP buffer_bitmap = nullptr;
  HGDIOBJ buffer_old_bitmap = nullptr;
  std::uint32_t* buffer_pixels = nullptr;
  int buffer_width = 0, buffer_height = 0;

  ThemeHandle button_theme = nullptr;
  bool button_theme_tried = false;
  std::map<std::pair<WideString, int>, CachedFont> fonts;

  // Mouse: a press of ours holds the capture.
  bool releasing_capture = false;  // our own ReleaseCapture is running
  bool tracking_leave = false;     // TrackMouseEvent(TME_LEAVE) is armed
};

WideString Widen(const std::string& utf8);
COLORREF ResolveColor(Color c, int default_sys_color);

// Canvas side (win32_canvas.cpp).
// Brings the back buffer (kept client-sized) up to date: draws what changed. False while the
// client is empty (minimised): there is nothing to show.
bool PaintClient(Window& w);
void ForgetButtonTheme(Window& w);  // after WM_THEMECHANGED
void FreePaintResources(Window& w);

}  // namespace ws
