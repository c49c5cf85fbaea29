// Win32 side of the e2e driver: the program under test, its windows, captures, input, boxes.
#pragma once

#include <windows.h>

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
std::string LastErrorText();  // GetLastError() as "error N: message"

// A running fennrake.exe and its main window.
class App {
 public:
  // Starts `exe` in `work_dir` and waits up to `timeout_ms` for its visible top-level window
  // titled `title`. Throws Failure when the process does not start or no window shows up.
  static std::unique_ptr<App> Launch(const std::wstring& exe, const std::wstring& work_dir,
                                     const std::wstring& title, DWORD timeout_ms);
  ~App();  // terminates the process if it is still running
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  HWND window() const { return window_; }
  DWORD pid() const { return pid_; }
  bool Running() const;
  // True when the process ended within `timeout_ms`; its exit code goes to *code.
  bool WaitExit(DWORD timeout_ms, DWORD* code);
  DWORD ExitCode() const;  // STILL_ACTIVE while running

 private:
  App() = default;
  PROCESS_INFORMATION process_{};
  DWORD pid_ = 0;
  HWND window_ = nullptr;
};

// Visible top-level windows of a process, in z-order.
std::vector<HWND> VisibleTopLevelWindows(DWORD pid);
std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);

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
std::wstring MessageBoxText(HWND box);  // the static text, control 0xFFFF
// Presses IDOK / IDCANCEL with BM_CLICK and waits for the box to go away.
void AnswerMessageBox(HWND box, int button_id);
// A visible popup menu ("#32768") of a process within `timeout_ms`, or null.
HWND FindPopupMenu(DWORD pid, DWORD timeout_ms);

}  // namespace e2e
