// Win32 side of the e2e driver: the program under test, its windows, captures, input, boxes.
// Every timeout_ms here is multiplied by FENNRAKE_TIME_SCALE (Scaled, tests/e2e/bounded.h), and
// every message sent to the program has a deadline (SendBounded).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/image.h"

namespace e2e {

// A check that did not hold; the message says what differed.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline void Expect(bool condition, const std::string& message) {
  if (!condition) throw Failure(message);
}

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
// The system's words for an error code (FormatMessageW), trailing CR, LF and spaces removed.
std::wstring SystemMessage(DWORD code);
std::string LastErrorText();  // GetLastError() as "error N: message"
// CR, LF and tab shown as \r, \n, \t: for one-line failure messages.
std::string Escaped(const std::wstring& text);

// A running fennrake.exe (or the probe) and its main window.
class App {
 public:
  // Starts `exe` in `work_dir`, with `arguments` on its command line after its name, and
  // returns at once, with no window yet. A `show_command` (SW_*) other than kNoShowCommand goes
  // in its STARTUPINFO, as a shortcut's "Run" puts it there. Throws Failure when the process
  // does not start.
  static constexpr int kNoShowCommand = -1;
  static std::unique_ptr<App> Start(const std::wstring& exe, const std::wstring& work_dir,
                                    const std::wstring& arguments = {},
                                    int show_command = kNoShowCommand);
  // Start, then WaitForWindow.
  static std::unique_ptr<App> Launch(const std::wstring& exe, const std::wstring& work_dir,
                                     const std::wstring& title, DWORD timeout_ms,
                                     int show_command = kNoShowCommand);
  ~App();  // terminates the process if it is still running
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Waits up to `timeout_ms` for the main window (FindMainWindow) and takes it as window().
  // Throws Failure at once when a message box of the process shows up or the process ends.
  void WaitForWindow(const std::wstring& title, DWORD timeout_ms);
  HWND window() const { return window_; }
  // Milliseconds from just before CreateProcess to WaitForWindow finding the window.
  DWORD window_shown_after_ms() const { return window_shown_after_ms_; }
  DWORD pid() const { return pid_; }
  bool Running() const;
  // True when the process ended within `timeout_ms`; its exit code goes to *code.
  bool WaitExit(DWORD timeout_ms, DWORD* code);
  DWORD ExitCode() const;  // STILL_ACTIVE while running
  // True for a 32-bit program under this 64-bit driver.
  bool Is32Bit() const;

 private:
  App() = default;
  PROCESS_INFORMATION process_{};
  DWORD pid_ = 0;
  DWORD started_at_ = 0, window_shown_after_ms_ = 0;
  HWND window_ = nullptr;
};

// Visible top-level windows of a process, in z-order.
std::vector<HWND> VisibleTopLevelWindows(DWORD pid);
std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);
// The visible top-level window of `pid` titled `title` that is not a message box (a box may
// carry the same title), or null.
HWND FindMainWindow(DWORD pid, const std::wstring& title);

// Polls on a thread of its own, from construction until Stop(), every few milliseconds, for the
// main window (FindMainWindow); Seen() tells whether it was there at any poll so far.
class WindowWatch {
 public:
  WindowWatch(DWORD pid, std::wstring title);
  ~WindowWatch();  // stops
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;
  void Stop();
  bool Seen() const { return seen_; }

 private:
  static DWORD WINAPI Poll(void* watch);
  DWORD pid_;
  std::wstring title_;
  std::atomic<bool> stop_{false}, seen_{false};
  HANDLE thread_ = nullptr;
};

// Waits until the target thread has handled everything sent before this call.
void SyncWith(HWND hwnd);

// Brings the window to the foreground and waits until its thread has it active; throws Failure
// otherwise.
void BringToFront(HWND hwnd);
// Who has the foreground, activation, focus and capture: for failure messages.
std::string FocusReport(HWND hwnd);

// Client pixels. Method: BitBlt from GetDC(hwnd) of the on-screen window, after BringToFront
// and CaptureSettled's wait. Under Wine's virtual desktop on 24-bit Xvfb this reads exactly what
// the desktop shows there, and repeated captures agree. PrintWindow is not used: it only gets
// what the window paints for WM_PRINTCLIENT (all black for one that paints on WM_PAINT only).
Image CaptureClient(HWND hwnd);
// The pixels of `rect`, in client coordinates of `hwnd`, read the same way.
Image CaptureClientRect(HWND hwnd, const RECT& rect);
// The pixels of a child control, read through its top-level window's DC at the control's place
// (under Wine a BitBlt from the child's own DC of another process reads black).
Image CaptureControl(HWND control);
// A width x height image of what `draw` puts into a 32-bit DIB section selected into a memory DC
// compatible with `reference_dc` (may be null); throws Failure, naming `what`, where the bitmap
// cannot be made or `draw` returns false.
Image DrawImage(HDC reference_dc, int width, int height, const std::string& what,
                const std::function<bool(HDC)>& draw);
// `icon` drawn with DrawIconEx at width x height over a plain `background` (0x00RRGGBB).
Image RenderIcon(HICON icon, int width, int height, std::uint32_t background);
// Captures until two successive captures agree (after SyncWith), so pending paints are in.
Image CaptureSettled(HWND hwnd);
// Captures until the client differs from `before` or `timeout_ms` passes; returns the last.
Image CaptureUntilChanged(HWND hwnd, const Image& before, DWORD timeout_ms);

// Input through SendInput, in client coordinates of `hwnd`.
void MouseMoveToClient(HWND hwnd, int x, int y);
void MouseMoveToScreen(int x, int y);
void MouseLeftButton(bool down);  // at the point of the last move, if any
void ClickClient(HWND hwnd, int x, int y);
void KeyDown(WORD vk);
void KeyUp(WORD vk);
void KeyTap(WORD vk);
// Presses the keys in order and releases them in reverse: {VK_MENU, VK_F4} is Alt+F4.
void KeyChord(const std::vector<WORD>& keys);
// Lets the program's queue take the input just sent.
void SettleInput(HWND hwnd);

// A screen point inside the close box of the caption, found with WM_NCHITTEST.
POINT CloseBoxPoint(HWND hwnd);

// Message boxes ("#32770") of a process: the first visible one within `timeout_ms`, or null.
HWND FindMessageBox(DWORD pid, DWORD timeout_ms);
std::vector<HWND> VisibleMessageBoxes(DWORD pid);
std::wstring MessageBoxText(HWND box);  // the static text, control 0xFFFF
// The box's icon: its visible SS_ICON static child, found by style (its id is 0x0014 under
// Windows, 0x0440 under Wine), or null.
HWND MessageBoxIcon(HWND box);
// Ids of the box's visible buttons, in child order.
std::vector<int> MessageBoxButtons(HWND box);
// Presses IDOK / IDCANCEL with BM_CLICK and waits for the box to go away.
void AnswerMessageBox(HWND box, int button_id);
// A visible popup menu ("#32768") of a process within `timeout_ms`, or null.
HWND FindPopupMenu(DWORD pid, DWORD timeout_ms);

}  // namespace e2e
