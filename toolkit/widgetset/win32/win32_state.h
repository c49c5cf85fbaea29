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
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/widgetset/exception_relay.h"
#include "toolkit/widgetset/window_core.h"

struct IUnknown;  // COM's, from the headers only the accessibility side includes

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
  HRESULT(WINAPI* get_theme_color)(ThemeHandle, int, int, int, COLORREF*) = nullptr;
  BOOL(WINAPI* is_theme_active)() = nullptr;
  BOOL(WINAPI* is_app_themed)() = nullptr;
};

// What the client's MSAA object needs, loaded from the system folder when assistive technology
// first asks for it: oleacc.dll (the object reference), oleaut32.dll (the strings it hands out,
// which the caller frees) and ole32.dll (the thread's apartment). All null when one is missing.
struct AccessibilityLibraries {
  bool load_tried = false;
  HMODULE oleacc = nullptr, oleaut32 = nullptr, ole32 = nullptr;
  LRESULT(WINAPI* lresult_from_object)(REFIID, WPARAM, IUnknown*) = nullptr;
  HRESULT(WINAPI* create_std_accessible_object)(HWND, LONG, REFIID, void**) = nullptr;
  wchar_t*(WINAPI* sys_alloc_string_len)(const wchar_t*, UINT) = nullptr;  // a BSTR
  HRESULT(WINAPI* co_initialize_ex)(void*, DWORD) = nullptr;
  bool apartment_entered = false;
};

struct Win32State {
  bool initialized = false;
  HINSTANCE instance = nullptr;
  ATOM window_class = 0;
  WideString app_title;
  // The icon group LoadAppIcon found. Its icons are loaded when a window without icons of its
  // own first needs them: most bring their own, and two LoadImageW calls are start-up time.
  WideString app_icon_group;
  HICON app_icon_big = nullptr, app_icon_small = nullptr;  // owned
  UxTheme theme;
  AccessibilityLibraries accessibility;
  ExceptionRelay relay;  // out of the window procedure
  bool quit_posted = false;    // by the procedure's barrier, for RethrowPending to take back
  bool paint_skipped = false;  // while an exception was kept: repaint once it is raised
  int boxes_up = 0;            // message boxes of ours, which a failure does not end
  bool first_show_done = false;  // the starter's show command is the first show's only
  // The icon sides IconSizes() last named (0: the system did not tell; no icon of that size).
  int small_icon_side = 0, big_icon_side = 0;
};

Win32State& State();

// A top-down 32-bit DIB section selected into a memory DC of its own; all null when not made.
struct MemorySurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  std::uint32_t* pixels = nullptr;
};

struct CachedFont {
  std::string face;      // "": the default
  int asked_height = 0;  // as gfx::Font means it
  HFONT font = nullptr;  // owned
  int height = 0;        // tmHeight
};

struct Window : WindowCore {
  HWND hwnd = nullptr;
  std::string create_error;  // why the window procedure refused the window at WM_NCCREATE
  HICON icon_big = nullptr, icon_small = nullptr;  // owned; made from WindowSpec::icons

  ThemeHandle button_theme = nullptr;
  bool button_theme_tried = false;
  std::vector<CachedFont> fonts;  // the one or two a window draws with

  // What assistive technology is told of the client's controls and of what the window says,
  // and the client's MSAA object (win32_accessible.cpp) once it has been asked for; one
  // reference is the window's.
  std::vector<AccessibleItem> accessible_items;
  std::string accessible_description;
  IUnknown* accessible = nullptr;

  // Mouse: a press of ours holds the capture.
  bool releasing_capture = false;  // our own ReleaseCapture is running
  bool tracking_leave = false;     // TrackMouseEvent(TME_LEAVE) is armed
};

// "CALL failed (error N)", N the thread's last error.
std::string ErrorText(const char* call);
// UTF-16 for the W functions; throws Exception when the system cannot convert it.
WideString Widen(const std::string& utf8);
// A colour as the system shows it now; `fallback` is what kDefault means where it is used.
COLORREF ResolveColor(Color c, SystemColor fallback);

// A DLL from the system folder only, or null.
HMODULE LoadSystemLibrary(const wchar_t* name);
template <typename Fn>
void Resolve(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Canvas side (win32_canvas.cpp).
// Paints `area` of the client onto `dc`. False while the client is empty (minimised): there
// is nothing to show.
bool PaintClient(Window& w, HDC dc, const Rect& area);
void ForgetButtonTheme(Window& w);  // after WM_THEMECHANGED
void FreePaintResources(Window& w);

// Accessibility side (win32_accessible.cpp).
// Posted by the MSAA object for a default action; wParam: the item's index.
constexpr UINT kAccessibleActionMessage = WM_APP + 1;
// WM_GETOBJECT: answers OBJID_CLIENT with the client's MSAA object; false for what the default
// procedure answers (other objects, or no oleacc.dll).
bool AnswerGetObject(Window& w, WPARAM wp, LPARAM lp, LRESULT* result);
// Before the HWND goes: clients still holding the object find it disconnected.
void FreeAccessible(Window& w);
// WM_SETFOCUS: the window has come to the front, and readers hear what it says.
void ClientFocused(Window& w);

}  // namespace ws
