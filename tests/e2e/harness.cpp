// Win32 helpers of the e2e driver: process, windows, captures, SendInput, message boxes.
#include "tests/e2e/harness.h"

#include <cstdio>

#include "tests/e2e/bounded.h"

namespace e2e {

// Starts the program under test, finds its windows by process id, captures their pixels and drives
// them with injected mouse and keyboard input. App::Launch returns once the main window is up and
// activation has calmed down. Keys go to whatever window has the focus, so BringToFront belongs
// before them and SettleInput after them. Most waits are polling loops whose limits pass through
// Scaled, and those that give up throw a Failure describing what was seen instead. The mouse
// functions share g_mouse_target, so a button event lands where the last move went.
std::string Narrow(const std::wstring& text) {
  // The conversion call rejects a length of 0, so empty text returns before it.
  if (text.empty()) return {};
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  // The length is passed explicitly, so n counts no terminating null and the string gets exactly
  // the converted characters.
  std::wstring out(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

std::wstring SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer through the buffer argument, hence the cast
  // and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, since no
  // arguments are supplied.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  // System messages usually end in a line break, which would split the sentence the text is put
  // into.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return message;
}

std::string LastErrorText() {
  // Read before anything else, because later calls may overwrite the thread's last error.
  DWORD code = GetLastError();
  std::wstring text = SystemMessage(code);
  return "error " + std::to_string(code) + (text.empty() ? "" : ": " + Narrow(text));
}

std::string Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    const wchar_t* escape = c == L'\r'   ? L"\\r"
                            : c == L'\n' ? L"\\n"
                            : c == L'\t' ? L"\\t"
                                         : nullptr;
    if (escape)
      out += escape;
    else
      out += c;
  }
  return Narrow(out);
}

// ---- the program under test ----

namespace {
// A null hwnd yields thread id 0, which GetGUIThreadInfo takes as the foreground thread, so
// FocusReport works before there is a window.
GUITHREADINFO ThreadInfo(HWND hwnd) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info);
  return info;
}

// A new window is activated, and under Wine often deactivated and activated again as the X
// focus follows; keys sent in between lose their modifiers. Waits until foreground and active
// window have stayed the same for 250 ms (3 s at most, scaled).
void WaitActivationQuiet(HWND hwnd) {
  HWND foreground = nullptr, active = nullptr;
  // Unsigned subtraction keeps elapsed times right when the tick count wraps: from 0xFFFFFFF0 to
  // 0x10 is 32 ms. The other loops here rely on this too.
  DWORD start = GetTickCount(), same_since = start;
  // Running out of time is no error here; the caller simply goes on.
  while (GetTickCount() - start < Scaled(3000)) {
    HWND f = GetForegroundWindow(), a = ThreadInfo(hwnd).hwndActive;
    if (f != foreground || a != active) {
      foreground = f;
      active = a;
      same_since = GetTickCount();
    } else if (GetTickCount() - same_since >= 250) {
      return;
    }
    Sleep(25);
  }
}
}  // namespace

// Returns as soon as the process exists, without waiting for a window. A caller that needs one
// calls WaitForWindow next, as Launch does.
std::unique_ptr<App> App::Start(const std::wstring& exe, const std::wstring& work_dir,
                                const std::wstring& arguments, int show_command) {
  std::unique_ptr<App> app(new App);
  // The quotes keep a path with spaces together as the first argument: C:\a b\x.exe with -v
  // becomes "C:\a b\x.exe" -v. The string is a local copy because CreateProcessW needs a writable
  // buffer.
  std::wstring command_line = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (show_command != kNoShowCommand) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(show_command);
  }
  // Taken before the process is created, so window_shown_after_ms_ includes the creation itself.
  app->started_at_ = GetTickCount();
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      work_dir.c_str(), &startup, &app->process_))
    throw Failure("cannot start " + Narrow(exe) + " in " + Narrow(work_dir) + ": " +
                  LastErrorText());
  app->pid_ = app->process_.dwProcessId;
  return app;
}

std::unique_ptr<App> App::Launch(const std::wstring& exe, const std::wstring& work_dir,
                                 const std::wstring& title, DWORD timeout_ms,
                                 int show_command) {
  std::unique_ptr<App> app = Start(exe, work_dir, {}, show_command);
  app->WaitForWindow(title, timeout_ms);
  return app;
}

void App::WaitForWindow(const std::wstring& title, DWORD timeout_ms) {
  timeout_ms = Scaled(timeout_ms);
  DWORD start = GetTickCount();
  // Each miss looks for a message box, then for an exit, then at the clock, so a startup failure
  // is reported with its own text or exit code and not as a timeout.
  while (!(window_ = FindMainWindow(pid_, title))) {
    if (HWND box = FindMessageBox(pid_, 0))
      throw Failure("a message box \"" + Narrow(WindowText(box)) + "\" came up instead of the " +
                    "window: \"" + Escaped(MessageBoxText(box)) + "\"");
    if (!Running())
      throw Failure("the program exited with code " + std::to_string(ExitCode()) +
                    " before showing a window titled \"" + Narrow(title) + "\"");
    if (GetTickCount() - start > timeout_ms)
      throw Failure("no visible window titled \"" + Narrow(title) + "\" of process " +
                    std::to_string(pid_) + " within " + std::to_string(timeout_ms) + " ms");
    Sleep(20);
  }
  window_shown_after_ms_ = GetTickCount() - started_at_;
  // A visible window may still be initialising. This waits until the process is idle for input,
  // and only then is activation watched, so that input sent next is not lost.
  WaitForInputIdle(process_.hProcess, timeout_ms);
  WaitActivationQuiet(window_);
}

App::~App() {
  if (!process_.hProcess) return;
  if (Running()) {
    // TerminateProcess only starts the termination, so the wait gives the process up to 5 s to be
    // gone before the handles are closed.
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

bool App::Is32Bit() const {
  BOOL wow64 = FALSE;
  return IsWow64Process(process_.hProcess, &wow64) && wow64;
}

// A process handle is signalled on exit, so a zero wait that times out means it still runs. Unlike
// a look at the exit code, this is not fooled by a program that exits with 259, the value of
// STILL_ACTIVE.
bool App::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

DWORD App::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (!Running()) GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

// On a timeout this returns false and leaves *code untouched; otherwise code must point to a DWORD
// to fill.
bool App::WaitExit(DWORD timeout_ms, DWORD* code) {
  if (WaitForSingleObject(process_.hProcess, Scaled(timeout_ms)) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_.hProcess, code);
  return true;
}

// ---- windows ----

namespace {
struct WindowsOf {
  DWORD pid;
  std::vector<HWND> found;
};
BOOL CALLBACK CollectVisible(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowsOf*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == search->pid && IsWindowVisible(hwnd)) search->found.push_back(hwnd);
  // TRUE keeps the enumeration going, so all matching windows are collected.
  return TRUE;
}
HWND FindVisibleOfClass(DWORD pid, const wchar_t* class_name, DWORD timeout_ms) {
  timeout_ms = Scaled(timeout_ms);
  DWORD start = GetTickCount();
  for (;;) {
    // The search runs before the clock is checked, so a timeout of 0 still makes one full pass;
    // WaitForWindow uses that as an instant check.
    for (HWND h : VisibleTopLevelWindows(pid))
      if (ClassName(h) == class_name) return h;
    if (GetTickCount() - start >= timeout_ms) return nullptr;
    Sleep(50);
  }
}
}  // namespace

std::vector<HWND> VisibleTopLevelWindows(DWORD pid) {
  WindowsOf search{pid, {}};
  // EnumWindows returns after the last callback, so passing the address of a local is fine.
  EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND hwnd) {
  wchar_t text[512] = L"";
  GetWindowTextW(hwnd, text, 512);
  return text;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t name[256] = L"";
  GetClassNameW(hwnd, name, 256);
  return name;
}

HWND FindMainWindow(DWORD pid, const std::wstring& title) {
  // Each search resumes after the previous match, because other processes or hidden windows may
  // carry the same title. Class #32770 is the dialog class; skipping it keeps a message box
  // captioned like the main window from being taken for it.
  for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, nullptr, title.c_str())) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == pid && IsWindowVisible(h) && ClassName(h) != L"#32770") return h;
  }
  return nullptr;
}

// The thread receives this object's address, so the object must stay in place until Stop has
// joined the thread.
WindowWatch::WindowWatch(DWORD pid, std::wstring title) : pid_(pid), title_(std::move(title)) {
  thread_ = CreateThread(nullptr, 0, Poll, this, 0, nullptr);
  if (!thread_) throw Failure("cannot start the window watch thread: " + LastErrorText());
}

WindowWatch::~WindowWatch() { Stop(); }

// Joins the thread, which notices stop_ after its current search and 5 ms sleep. Clearing thread_
// makes a second call, such as the destructor's, do nothing.
void WindowWatch::Stop() {
  if (!thread_) return;
  stop_ = true;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

DWORD WINAPI WindowWatch::Poll(void* param) {
  auto* watch = static_cast<WindowWatch*>(param);
  while (!watch->stop_) {
    // The flag is set and not reset here, so a window that appears only briefly between two checks
    // of the test still counts.
    if (FindMainWindow(watch->pid_, watch->title_)) watch->seen_ = true;
    Sleep(5);
  }
  return 0;
}

// WM_NULL has no effect of its own, but it is answered only when the window's thread gets back to
// handling messages, so a handler that was running has finished or yielded by then.
void SyncWith(HWND hwnd) {
  if (!SendBounded(hwnd, WM_NULL, 0, 0, "WM_NULL"))
    throw Failure("WM_NULL could not be sent to the program's window: " + LastErrorText());
}

namespace {
std::string DescribeWindow(HWND hwnd) {
  if (!hwnd) return "none";
  char handle[32];
  std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(hwnd));
  return std::string(handle) + " \"" + Narrow(WindowText(hwnd)) + "\" (" + Narrow(ClassName(hwnd)) +
         ")";
}
}  // namespace

void BringToFront(HWND hwnd) {
  DWORD start = GetTickCount();
  bool switched = false;
  // Being foreground is not enough: the window must also be the active one of its thread, or keys
  // could reach another window of the program.
  while (GetForegroundWindow() != hwnd || ThreadInfo(hwnd).hwndActive != hwnd) {
    SetForegroundWindow(hwnd);
    switched = true;
    if (GetTickCount() - start > Scaled(3000))
      throw Failure("SetForegroundWindow did not activate the window within " +
                    SecondsText(Scaled(3000)) + " s: " +
                    FocusReport(hwnd));
    Sleep(30);
  }
  // A window that was already in front skips this wait, which takes at least 250 ms.
  if (switched) WaitActivationQuiet(hwnd);
  SyncWith(hwnd);
}

std::string FocusReport(HWND hwnd) {
  GUITHREADINFO info = ThreadInfo(hwnd);
  POINT cursor{};
  GetCursorPos(&cursor);
  return "cursor " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) + ", foreground " +
         DescribeWindow(GetForegroundWindow()) + ", active " + DescribeWindow(info.hwndActive) +
         ", focus " + DescribeWindow(info.hwndFocus) + ", capture " +
         DescribeWindow(info.hwndCapture) +
         (!hwnd            ? ", no window yet"
          : IsWindow(hwnd) ? (IsWindowVisible(hwnd) ? "" : ", window hidden")
                           : ", window gone");
}

// ---- captures ----

Image DrawImage(HDC reference_dc, int width, int height, const std::string& what,
                const std::function<bool(HDC)>& draw) {
  Image image;
  image.width = width;
  image.height = height;
  // An empty area gives an image without pixels, and draw is not called.
  if (width <= 0 || height <= 0) return image;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC memory_dc = CreateCompatibleDC(reference_dc);
  void* bits = nullptr;
  HBITMAP dib =
      memory_dc ? CreateDIBSection(memory_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!dib) {
    // Saved before DeleteDC, which could replace the last error.
    std::string why = LastErrorText();
    if (memory_dc) DeleteDC(memory_dc);
    throw Failure("cannot set up a bitmap for " + what + ": " + why);
  }
  HGDIOBJ old = SelectObject(memory_dc, dib);
  bool drawn = draw(memory_dc);
  std::string why = drawn ? "" : LastErrorText();
  // GDI may batch drawing calls; they must be carried out before the bitmap memory is read
  // directly.
  GdiFlush();
  image.px.resize(std::size_t(width) * height);
  const auto* source = static_cast<const std::uint32_t*>(bits);  // B, G, R, x in memory
  // Read as a little-endian integer, a pixel is 0xxxRRGGBB. The mask drops the undefined top byte,
  // so 0xFF123456 becomes 0x123456 and comparing images sees colour alone.
  for (std::size_t i = 0; i < image.px.size(); ++i) image.px[i] = source[i] & 0xFFFFFF;
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back first. The
  // failure is thrown only after this cleanup.
  SelectObject(memory_dc, old);
  DeleteObject(dib);
  DeleteDC(memory_dc);
  if (!drawn) throw Failure(what + " failed: " + why);
  return image;
}

// Takes rect in client coordinates. The window DC is released on both the normal and the throwing
// path, since DrawImage can throw.
Image CaptureClientRect(HWND hwnd, const RECT& rect) {
  HDC window_dc = GetDC(hwnd);
  if (!window_dc) throw Failure("GetDC of the window failed: " + LastErrorText());
  try {
    Image image =
        DrawImage(window_dc, rect.right - rect.left, rect.bottom - rect.top,
                  "BitBlt from the window DC", [&](HDC dc) {
                    return BitBlt(dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                                  window_dc, rect.left, rect.top, SRCCOPY) != FALSE;
                  });
    ReleaseDC(hwnd, window_dc);
    return image;
  } catch (...) {
    ReleaseDC(hwnd, window_dc);
    throw;
  }
}

Image CaptureClient(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return CaptureClientRect(hwnd, client);
}

Image CaptureControl(HWND control) {
  HWND top = GetAncestor(control, GA_ROOT);
  RECT rect{};
  GetClientRect(control, &rect);
  // Converts the control's rectangle to client coordinates of its top-level window, treating the
  // RECT as two points: a 50x30 control at (10,20) goes from {0,0,50,30} to {10,20,60,50}.
  MapWindowPoints(control, top, reinterpret_cast<POINT*>(&rect), 2);
  return CaptureClientRect(top, rect);
}

Image RenderIcon(HICON icon, int width, int height, std::uint32_t background) {
  return DrawImage(nullptr, width, height, "drawing an icon", [&](HDC dc) {
    // The background comes as 0xRRGGBB while a COLORREF keeps red in the low byte, so the channels
    // are taken apart and passed to RGB. It is painted first so that it shows through the icon's
    // transparent parts.
    HBRUSH brush =
        CreateSolidBrush(RGB((background >> 16) & 255, (background >> 8) & 255, background & 255));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    return DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL) != FALSE;
  });
}

Image CaptureSettled(HWND hwnd) {
  SyncWith(hwnd);
  Sleep(40);
  Image last = CaptureClient(hwnd);
  for (DWORD start = GetTickCount(); GetTickCount() - start < Scaled(3000);) {
    Sleep(60);
    Image next = CaptureClient(hwnd);
    // Two equal captures about 60 ms apart count as settled; anything that changes more slowly
    // than that can pass as still.
    if (next == last) return next;
    last = std::move(next);
  }
  throw Failure("the client pixels kept changing for " + SecondsText(Scaled(3000)) + " s");
}

Image CaptureUntilChanged(HWND hwnd, const Image& before, DWORD timeout_ms) {
  timeout_ms = Scaled(timeout_ms);
  DWORD start = GetTickCount();
  for (;;) {
    Image now = CaptureSettled(hwnd);
    // On a timeout the latest settled image is returned even if it equals before, so the caller
    // has to compare them.
    if (now != before || GetTickCount() - start >= timeout_ms) return now;
    Sleep(30);
  }
}

// ---- input ----

namespace {
// One SendInput call, so nothing else is queued in between.
void Send(std::vector<INPUT> inputs) {
  // SendInput returns how many events were inserted; fewer than asked means input was blocked.
  if (SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
    throw Failure("SendInput failed: " + LastErrorText());
}
void Send(INPUT input) { Send(std::vector<INPUT>{input}); }

POINT g_mouse_target{-1, -1};  // where the last move went; button events repeat it

INPUT AbsoluteMouse(POINT p, DWORD flags) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Smallest normalised value that maps back to the pixel.
  input.mi.dx = LONG((std::int64_t(p.x) * 65536 + width - 1) / width);
  input.mi.dy = LONG((std::int64_t(p.y) * 65536 + height - 1) / height);
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}

bool CursorAt(POINT p) {
  POINT at{};
  return GetCursorPos(&at) && at.x == p.x && at.y == p.y;
}
}  // namespace

// Under Wine the X pointer can report an older position after the move (the first move of a
// session especially), so the move is repeated until the cursor stays put.
void MouseMoveToScreen(int x, int y) {
  const POINT target{x, y};
  g_mouse_target = target;
  for (DWORD start = GetTickCount();;) {
    Send(AbsoluteMouse(target, 0));
    DWORD arrived = GetTickCount();
    while (!CursorAt(target) && GetTickCount() - arrived < 300) Sleep(10);
    // The cursor may have arrived and still jump back, so it is checked again after a pause and
    // the move is sent anew if it left.
    Sleep(40);
    if (CursorAt(target)) return;
    if (GetTickCount() - start > Scaled(2000)) {
      POINT at{};
      GetCursorPos(&at);
      throw Failure("the cursor went to " + std::to_string(at.x) + "," + std::to_string(at.y) +
                    " instead of " + std::to_string(x) + "," + std::to_string(y));
    }
  }
}

void MouseMoveToClient(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  MouseMoveToScreen(p.x, p.y);
}

void MouseLeftButton(bool down) {
  const DWORD button = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  // A negative x, as before the first move, means there is no target to repeat, so the button acts
  // wherever the cursor is.
  if (g_mouse_target.x < 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = button;
    Send(input);
  } else {
    // Position and button travel in one event, so the click hits the target even if the pointer
    // has drifted since the move.
    Send(AbsoluteMouse(g_mouse_target, button));
  }
}

void ClickClient(HWND hwnd, int x, int y) {
  MouseMoveToClient(hwnd, x, y);
  MouseLeftButton(true);
  MouseLeftButton(false);
}

namespace {
INPUT Key(WORD vk, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  // The virtual key decides which key is pressed; the scan code is filled in for programs that
  // read it from the key message.
  input.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  return input;
}
}  // namespace

void KeyDown(WORD vk) { Send(Key(vk, true)); }
void KeyUp(WORD vk) { Send(Key(vk, false)); }

void KeyTap(WORD vk) { KeyChord({vk}); }

// Presses in list order and releases in reverse, so modifiers go first: {VK_CONTROL, 'S'} sends
// Ctrl down, S down, S up, Ctrl up. As a single batch, no other input can slip in while the
// modifier is held.
void KeyChord(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  for (WORD vk : keys) inputs.push_back(Key(vk, true));
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) inputs.push_back(Key(*it, false));
  Send(inputs);
}

void SettleInput(HWND hwnd) {
  // A sent message overtakes queued input, so SyncWith alone would not prove the input was
  // handled. The pause gives it time to be taken from the queue first.
  Sleep(120);
  SyncWith(hwnd);
}

POINT CloseBoxPoint(HWND hwnd) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  TITLEBARINFO title_bar{};
  title_bar.cbSize = sizeof title_bar;
  int y = GetTitleBarInfo(hwnd, &title_bar)
              ? (title_bar.rcTitleBar.top + title_bar.rcTitleBar.bottom) / 2
              : window.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  int right = -1, left = -1;
  // Walks the middle row of the caption from right to left and asks the window what each pixel is.
  // The first run of HTCLOSE is the close box: hits from x=790 down to 746 give 768. The scan
  // stops at the first miss after the run.
  for (int x = window.right - 1; x >= window.left; --x) {
    DWORD_PTR hit = HTNOWHERE;
    SendBounded(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y), "WM_NCHITTEST", &hit);
    if (hit == HTCLOSE) {
      if (right < 0) right = x;
      left = x;
    } else if (right >= 0) {
      break;
    }
  }
  if (right < 0)
    throw Failure("no point of the caption row y=" + std::to_string(y) + " hit-tests HTCLOSE");
  return POINT{(left + right) / 2, y};
}

// ---- message boxes and menus ----

HWND FindMessageBox(DWORD pid, DWORD timeout_ms) {
  // Matches the dialog class, so any visible top-level dialog of the process is found, not just
  // message boxes.
  return FindVisibleOfClass(pid, L"#32770", timeout_ms);
}

HWND FindPopupMenu(DWORD pid, DWORD timeout_ms) {
  // #32768 is the system's window class for popup menus.
  return FindVisibleOfClass(pid, L"#32768", timeout_ms);
}

std::vector<HWND> VisibleMessageBoxes(DWORD pid) {
  std::vector<HWND> boxes;
  for (HWND h : VisibleTopLevelWindows(pid))
    if (ClassName(h) == L"#32770") boxes.push_back(h);
  return boxes;
}

std::wstring MessageBoxText(HWND box) {
  wchar_t text[2048] = L"";
  // 0xFFFF is the id of the text label in a standard message box; without such a label the result
  // is empty. WM_GETTEXT is sent because GetWindowTextW cannot read a control in another process.
  // At most 2047 characters fit beside the terminator.
  if (HWND label = GetDlgItem(box, 0xFFFF))
    SendBounded(label, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), "WM_GETTEXT");
  return text;
}

HWND MessageBoxIcon(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && ClassName(child) == L"Static" &&
        (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      return child;
  return nullptr;
}

std::vector<int> MessageBoxButtons(HWND box) {
  std::vector<int> ids;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && ClassName(child) == L"Button") ids.push_back(GetDlgCtrlID(child));
  return ids;
}

void AnswerMessageBox(HWND box, int button_id) {
  HWND button = GetDlgItem(box, button_id);
  Expect(button != nullptr, "the message box has no button with id " + std::to_string(button_id));
  SendBounded(button, BM_CLICK, 0, 0, "BM_CLICK");  // false: the box is gone already
  // Returning only when the box is gone or hidden keeps the next step from finding this box again
  // or sending input to it.
  for (DWORD start = GetTickCount(); IsWindow(box) && IsWindowVisible(box);) {
    if (GetTickCount() - start > Scaled(5000))
      throw Failure("the message box stayed open " + SecondsText(Scaled(5000)) +
                    " s after BM_CLICK on button " + std::to_string(button_id));
    Sleep(30);
  }
}

}  // namespace e2e
