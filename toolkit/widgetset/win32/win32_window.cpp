// The Win32 widget set: window class and procedure, message loop, message boxes, icons.
#include "toolkit/widgetset/win32/win32_state.h"

#include <windowsx.h>

#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "toolkit/base/error.h"

namespace ws {

namespace {

constexpr wchar_t kWindowClassName[] = L"WsWindow";

// Our windows, by their procedure's binding.
Window* WindowOf(HWND hwnd) { return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

BOOL CALLBACK RepaintOurs(HWND hwnd, LPARAM) {
  if (WindowOf(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

// The one way out of the widget set for an exception the window procedure kept. The quit
// message its barrier posted (to end a modal loop of the system in between) goes too: left
// queued, it would end the next loop or box at once, the error box among them. Paints that
// were skipped meanwhile are done again.
void RethrowPending() {
  Win32State& s = State();
  if (!s.relay.Pending()) return;
  if (s.quit_posted) {
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    s.quit_posted = false;
  }
  if (s.paint_skipped) {
    s.paint_skipped = false;
    EnumThreadWindows(GetCurrentThreadId(), RepaintOurs, 0);
  }
  s.relay.RethrowPending();
}

// ---- Icons

// A 32-bit icon with straight alpha; the AND mask is all zero (the alpha decides).
HICON IconFromBitmap(const Bitmap& b) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = b.width;
  info.bmiHeader.biHeight = -b.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color) return nullptr;
  auto* dst = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0, n = std::size_t(b.width) * b.height; i < n; ++i) {
    const std::uint8_t* src = &b.rgba[i * 4];
    dst[i * 4 + 0] = src[2];
    dst[i * 4 + 1] = src[1];
    dst[i * 4 + 2] = src[0];
    dst[i * 4 + 3] = b.has_alpha ? src[3] : 255;
  }
  std::vector<std::uint8_t> zeros(std::size_t((b.width + 15) / 16 * 2) * b.height);
  HBITMAP mask = CreateBitmap(b.width, b.height, 1, 1, zeros.data());
  HICON icon = nullptr;
  if (mask) {
    ICONINFO icon_info{TRUE, 0, 0, mask, color};
    icon = CreateIconIndirect(&icon_info);
    DeleteObject(mask);
  }
  DeleteObject(color);
  return icon;
}

// The application's icons, from the group LoadAppIcon found; loaded once, on first use.
void LoadAppIconImages(Win32State& s) {
  if (s.app_icon_group.empty()) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto load = [&](int width_metric, int height_metric) {
    return static_cast<HICON>(LoadImageW(instance, s.app_icon_group.c_str(), IMAGE_ICON,
                                         GetSystemMetrics(width_metric),
                                         GetSystemMetrics(height_metric), LR_DEFAULTCOLOR));
  };
  s.app_icon_big = load(SM_CXICON, SM_CYICON);
  s.app_icon_small = load(SM_CXSMICON, SM_CYSMICON);
  s.app_icon_group.clear();
}

// ---- Mouse

POINT PointFrom(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

void ArmLeaveTracking(Window& w) {
  if (w.tracking_leave) return;
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, w.hwnd, 0};
  w.tracking_leave = TrackMouseEvent(&track) != FALSE;
}

void CancelLeaveTracking(Window& w) {
  if (!w.tracking_leave) return;
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_CANCEL, w.hwnd, 0};
  TrackMouseEvent(&track);
  w.tracking_leave = false;
}

// Ends the capture of a press of ours; the WM_CAPTURECHANGED it sends is no loss. A capture
// held on would take every click, the close box's too.
void ReleaseOurCapture(Window& w) {
  if (GetCapture() != w.hwnd) return;
  w.releasing_capture = true;
  bool released = ReleaseCapture() != FALSE;
  std::string error = released ? std::string() : ErrorText("ReleaseCapture");
  w.releasing_capture = false;
  if (!released) throw Exception("ws::Window: " + error);
}

void OnMouseMove(Window& w, LPARAM lp) {
  ArmLeaveTracking(w);
  POINT p = PointFrom(lp);
  w.pointer.Move(p.x, p.y);
}

void OnButtonDown(Window& w, LPARAM lp) {
  ArmLeaveTracking(w);
  SetCapture(w.hwnd);
  POINT p = PointFrom(lp);
  w.pointer.Down(p.x, p.y);
}

void OnButtonUp(Window& w, LPARAM lp) {
  if (!w.pointer.Held()) return;  // the press was not ours
  ReleaseOurCapture(w);
  POINT p = PointFrom(lp);
  RECT client{};
  GetClientRect(w.hwnd, &client);
  if (w.pointer.Up(p.x, p.y, PtInRect(&client, p))) CancelLeaveTracking(w);
}

void OnMouseLeave(Window& w) {
  w.tracking_leave = false;
  w.pointer.Leave();
}

void OnCaptureChanged(Window& w, HWND new_capture) {
  if (w.releasing_capture || new_capture == w.hwnd) return;
  w.pointer.CaptureLost();
}

void OnCancelMode(Window& w) {
  if (!w.pointer.Held()) return;
  ReleaseOurCapture(w);
  w.pointer.CaptureLost();
}

// ---- Painting

struct PaintScope {
  explicit PaintScope(HWND window) : hwnd(window), dc(BeginPaint(window, &paint)) {}
  ~PaintScope() { EndPaint(hwnd, &paint); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HWND hwnd;
  PAINTSTRUCT paint{};
  HDC dc;
};

// A paint that fails is done again once the failure has been raised (RethrowPending).
void OnPaint(Window& w) {
  PaintScope scope(w.hwnd);
  const RECT& r = scope.paint.rcPaint;
  if (!scope.dc || r.right <= r.left || r.bottom <= r.top) return;
  PaintClient(w, scope.dc, Rect{r.left, r.top, r.right, r.bottom});
}

void OnPrintClient(Window& w, HDC dc) {
  if (dc) PaintClient(w, dc, Rect{0, 0, w.client_width, w.client_height});
}

// ---- The window procedure

// Our messages; false for those the default procedure handles (too, for WM_CANCELMODE).
bool Dispatch(Window& w, HWND hwnd, UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_PAINT: OnPaint(w); return true;
    case WM_PRINTCLIENT: OnPrintClient(w, reinterpret_cast<HDC>(wp)); return true;
    case WM_ERASEBKGND: *result = 1; return true;
    case WM_MOUSEMOVE: OnMouseMove(w, lp); return true;
    case WM_LBUTTONDOWN: OnButtonDown(w, lp); return true;
    case WM_LBUTTONUP: OnButtonUp(w, lp); return true;
    case WM_MOUSELEAVE: OnMouseLeave(w); return true;
    case WM_CAPTURECHANGED: OnCaptureChanged(w, reinterpret_cast<HWND>(lp)); return true;
    case WM_CANCELMODE: OnCancelMode(w); return false;
    case WM_CLOSE: w.events->CloseRequested(); return true;
    case WM_GETOBJECT: return AnswerGetObject(w, wp, lp, result);
    case WM_SETFOCUS: ClientFocused(w); return false;
    case kAccessibleActionMessage: w.events->AccessibleAction(std::size_t(wp)); return true;
    case WM_THEMECHANGED:
      ForgetButtonTheme(w);
      [[fallthrough]];
    case WM_SYSCOLORCHANGE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return false;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      w.hwnd = nullptr;
      return false;
    default: return false;
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) {
    auto* w = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    // Unbound, every message would go to the default procedure: the window would neither
    // paint nor close. It gives the value before (0 here), so only the last error tells.
    SetLastError(0);
    if (!SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w)) &&
        GetLastError() != 0) {
      w->create_error = ErrorText("SetWindowLongPtrW");
      return FALSE;  // CreateWindowExW fails
    }
    w->hwnd = hwnd;
    return DefWindowProcW(hwnd, message, wp, lp);
  }
  Window* w = WindowOf(hwnd);
  if (!w) return DefWindowProcW(hwnd, message, wp, lp);
  Win32State& s = State();
  LRESULT result = 0;
  bool handled = false;
  // Exceptions must not cross the system's frames: the relay keeps one for RethrowPending, and
  // until then no window calls the toolkit (nor closes: the toolkit decides that).
  if (!s.relay.Guard([&] { handled = Dispatch(*w, hwnd, message, wp, lp, &result); })) {
    if (message == WM_PAINT) s.paint_skipped = true;
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      w->hwnd = nullptr;
    }
    // A modal loop of the system (moving the window, a menu) ends at a quit message, and ours
    // then raises the exception; a message box is not ended: it waits for its answer.
    if (!s.quit_posted && s.boxes_up == 0) {
      PostQuitMessage(0);
      s.quit_posted = true;
    }
    return message == WM_CLOSE ? 0 : DefWindowProcW(hwnd, message, wp, lp);
  }
  return handled ? result : DefWindowProcW(hwnd, message, wp, lp);
}

void SetIcons(HWND hwnd, HICON big_icon, HICON small_icon) {
  if (big_icon) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
  if (small_icon)
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
}

void FreeIcons(Window& w) {
  if (w.icon_big) DestroyIcon(w.icon_big);
  if (w.icon_small) DestroyIcon(w.icon_small);
  w.icon_big = w.icon_small = nullptr;
}

// Unbinds and destroys the HWND (no callbacks while it goes), then frees what the window owns.
void FreeWindow(Window& w) {
  FreeAccessible(w);
  if (w.hwnd) {
    SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(w.hwnd);
    w.hwnd = nullptr;
  }
  FreePaintResources(w);
  FreeIcons(w);
}

}  // namespace

Win32State& State() {
  // Never freed: forms are destroyed at exit, after any static state would be.
  static Win32State* state = new Win32State;
  return *state;
}

std::string ErrorText(const char* call) {
  return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// Bytes that are not UTF-8 become U+FFFD; what fails is the system, and text shown without what
// it dropped would say something else.
WideString Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (length <= 0) throw Exception("ws::Widen: " + ErrorText("MultiByteToWideChar"));
  WideString wide(std::size_t(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], length) != length)
    throw Exception("ws::Widen: " + ErrorText("MultiByteToWideChar"));
  return wide;
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // Windows 7 without the search-path update knows no LOAD_LIBRARY_SEARCH_* flags.
  wchar_t dir[MAX_PATH];
  UINT length = GetSystemDirectoryW(dir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  WideString path(dir, length);
  path += L'\\';
  path += name;
  return LoadLibraryW(path.c_str());
}

COLORREF ResolveColor(Color c, SystemColor fallback) {
  // The system colours carry their Windows indices.
  return gfx::IsPlainColor(c) ? c : GetSysColor(int(gfx::SystemColorOf(c, fallback)));
}

void Initialize() {
  Win32State& s = State();
  if (s.initialized) return;
  // Later loads (ours and the system's) then search the system folder only.
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto set_dirs = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set_dirs) set_dirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  s.instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = s.instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClassName;
  s.window_class = RegisterClassExW(&wc);
  if (!s.window_class) throw Exception("ws::Initialize: " + ErrorText("RegisterClassExW"));
  s.initialized = true;
}

void SetAppTitle(const std::string& title) { State().app_title = Widen(title); }

bool LoadAppIcon(const std::string& name) {
  Win32State& s = State();
  if (s.app_icon_big) DestroyIcon(s.app_icon_big);
  if (s.app_icon_small) DestroyIcon(s.app_icon_small);
  s.app_icon_big = s.app_icon_small = nullptr;
  s.app_icon_group.clear();
  WideString wide = Widen(name);
  if (wide.empty() || !FindResourceW(GetModuleHandleW(nullptr), wide.c_str(), RT_GROUP_ICON))
    return false;
  s.app_icon_group = wide;
  return true;
}

// The caption's icon, and the task bar's (and Alt+Tab's). A size the system does not tell (0)
// is left out: the window goes without that icon.
std::vector<int> IconSizes() {
  Win32State& s = State();
  s.small_icon_side = GetSystemMetrics(SM_CXSMICON);
  s.big_icon_side = GetSystemMetrics(SM_CXICON);
  std::vector<int> sides;
  for (int side : {s.small_icon_side, s.big_icon_side})
    if (side > 0) sides.push_back(side);
  return sides;
}

Window* CreateWindow(const WindowSpec& wspec, WindowEvents* events) {
  Initialize();
  RethrowPending();
  Win32State& s = State();
  std::unique_ptr<Window> window = NewWindow<Window>(wspec, events);
  Window& w = *window;
  // In IconSizes() order: the small icon, then the big one, of those it named. One that cannot
  // be made leaves the window without it.
  std::size_t next = 0;
  if (s.small_icon_side > 0 && next < wspec.icons.size())
    w.icon_small = IconFromBitmap(wspec.icons[next++]);
  if (s.big_icon_side > 0 && next < wspec.icons.size())
    w.icon_big = IconFromBitmap(wspec.icons[next++]);
  // A fixed frame: no sizing border, no maximise box.
  DWORD style = WS_OVERLAPPED | WS_CAPTION;
  if (wspec.system_menu) style |= WS_SYSMENU;
  if (wspec.minimize_box) style |= WS_MINIMIZEBOX;
  DWORD ex_style = WS_EX_APPWINDOW;
  RECT frame{0, 0, wspec.client_width, wspec.client_height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (wspec.centred) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
  }
  WideString caption = wspec.caption.empty() ? s.app_title : Widen(wspec.caption);
  HWND hwnd = ::CreateWindowExW(ex_style, kWindowClassName, caption.c_str(), style, x, y, width,
                                height, nullptr, nullptr, s.instance, &w);
  if (!hwnd) {
    std::string error = w.create_error.empty() ? ErrorText("CreateWindowExW") : w.create_error;
    FreeWindow(w);
    RethrowPending();
    throw Exception("ws::CreateWindow \"" + wspec.caption + "\": " + error);
  }
  if (s.relay.Pending()) {
    FreeWindow(w);
    RethrowPending();
  }
  // The frame may differ from what AdjustWindowRectEx assumed (caption metrics); correct it.
  RECT client{};
  GetClientRect(hwnd, &client);
  if (client.right != wspec.client_width || client.bottom != wspec.client_height) {
    SetWindowPos(hwnd, nullptr, 0, 0, width + wspec.client_width - client.right,
                 height + wspec.client_height - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (w.icon_big || w.icon_small) {
    SetIcons(hwnd, w.icon_big ? w.icon_big : w.icon_small, w.icon_small ? w.icon_small : w.icon_big);
  } else {
    LoadAppIconImages(s);
    SetIcons(hwnd, s.app_icon_big, s.app_icon_small);
  }
  return window.release();
}

// The command of the process's first show: minimised, with or without activation, as the
// starter (a shortcut's "Run") asked; anything else shows normally (a fixed window is not
// maximised). Windows applies the starter's command to a first ShowWindow by itself, Wine
// does not, so it is passed on both.
int FirstShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNORMAL;
  switch (startup.wShowWindow) {
    case SW_SHOWMINIMIZED: return SW_SHOWMINIMIZED;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: return SW_SHOWMINNOACTIVE;
    default: return SW_SHOWNORMAL;
  }
}

void ShowWindow(Window* w) {
  if (!w || !w->hwnd) return;
  Win32State& s = State();
  int command = s.first_show_done ? SW_SHOWNORMAL : FirstShowCommand();
  s.first_show_done = true;
  ::ShowWindow(w->hwnd, command);
  if (command == SW_SHOWNORMAL) SetForegroundWindow(w->hwnd);
  UpdateWindow(w->hwnd);
  RethrowPending();
}

void Invalidate(Window* w, const Rect& r) {
  if (!w || !w->hwnd || r.Empty()) return;
  RECT rc{r.left, r.top, r.right, r.bottom};
  InvalidateRect(w->hwnd, &rc, FALSE);
}

void DestroyWindow(Window* w) {
  if (!w) return;
  FreeWindow(*w);
  delete w;
}

void RunLoop() {
  RethrowPending();
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) throw Exception("ws::RunLoop: " + ErrorText("GetMessageW"));
    if (got == 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (State().relay.Pending()) break;  // a callback threw
  }
  RethrowPending();
}

void QuitLoop() { PostQuitMessage(0); }

MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) {
  UINT type = buttons == MsgButtons::kOkCancel ? MB_OKCANCEL : MB_OK;
  switch (icon) {
    case MsgIcon::kError: type |= MB_ICONERROR; break;
    case MsgIcon::kWarning: type |= MB_ICONWARNING; break;
    case MsgIcon::kInformation: type |= MB_ICONINFORMATION; break;
    case MsgIcon::kNone: break;
  }
  HWND owner = GetActiveWindow();
  if (!owner) type |= MB_TASKMODAL;
  Win32State& s = State();
  WideString caption, wide_text;
  try {
    caption = title.empty() ? s.app_title : Widen(title);
    wide_text = Widen(text);
  } catch (const std::exception& e) {
    // The user sees nothing: the error goes where no box is needed.
    throw MessageBoxNotShown("ws::ShowMessageBox: " +
                             std::string(dynamic_cast<const std::bad_alloc*>(&e)
                                             ? "not enough memory for the text"
                                             : e.what()));
  }
  // A quit already queued (the loop was ending) would end the box before the user saw it: it
  // waits until the box is answered.
  MSG quit;
  bool quit_queued = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  ++s.boxes_up;
  int result = MessageBoxW(owner, wide_text.c_str(), caption.c_str(), type);
  --s.boxes_up;
  std::string error = result ? std::string() : ErrorText("MessageBoxW");
  if (quit_queued) PostQuitMessage(int(quit.wParam));
  if (result == IDOK) return MsgResult::kOk;
  if (result == IDCANCEL) return MsgResult::kCancel;
  // 0: no box could be made, or its loop ended with no answer.
  throw MessageBoxNotShown("ws::ShowMessageBox: " + error);
}

}  // namespace ws
