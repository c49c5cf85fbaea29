// e2e-driver: runs fennrake.exe under Wine, checks its window, pixels, input and exits by case.
//
//   e2e-driver.exe --exe PATH --picture PNG [--artifacts DIR] [--work-dir DIR] [--only A,B]
//                  [--list]
//
// Prints "PASS name" or "FAIL name: what differed" per case, then "N passed, N failed".
// Exits 1 when a case failed, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/expected_picture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/image.h"

namespace e2e {
namespace {

const wchar_t kTitle[] = L"Fennrake III";
constexpr int kClientWidth = 594, kClientHeight = 519;
constexpr Box kClient{0, 0, kClientWidth, kClientHeight};
constexpr Box kPicture{0, 0, 585, 512};
constexpr Box kRightStrip{585, 0, 594, 512};
constexpr Box kBottomStrip{0, 512, 594, 519};
constexpr Box kButton{96, 296, 496, 352};
constexpr POINT kButtonCentre{(96 + 496) / 2, (296 + 352) / 2};
constexpr POINT kOnPicture{40, 40};
constexpr DWORD kWindowTimeoutMs = 20000;  // the first start in a fresh prefix is slow
constexpr DWORD kExitTimeoutMs = 5000;

struct Options {
  std::wstring exe, picture, artifacts = L".", work_root;
  std::vector<std::string> only;
  bool list = false;
};

class Suite;
using CaseBody = std::function<void(Suite&, App&)>;

struct Case {
  std::string name;
  // Own launch: a fresh process just for this case (cases that end it, or need marker files).
  bool own_launch = false;
  std::vector<std::wstring> marker_files;  // created empty in the working directory
  CaseBody body;
};

std::uint32_t ToRgb(COLORREF c) {
  return std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

std::uint32_t FormColour() { return ToRgb(GetSysColor(COLOR_BTNFACE)); }

// Z:\path is the Unix /path under Wine; print that so the file can be opened directly.
std::string DisplayPath(const std::wstring& path) {
  if (path.size() > 2 && (path[0] == L'Z' || path[0] == L'z') && path[1] == L':') {
    std::wstring unix_path = path.substr(2);
    for (wchar_t& c : unix_path)
      if (c == L'\\') c = L'/';
    return Narrow(unix_path);
  }
  return Narrow(path);
}

class Suite {
 public:
  explicit Suite(Options options) : options_(std::move(options)) {}

  const Options& options() const { return options_; }
  const std::string& current_case() const { return current_case_; }
  void set_current_case(const std::string& name) { current_case_ = name; }

  // The instance shared by cases that leave the program running; relaunched if it ended.
  App& Shared() {
    if (!shared_ || !shared_->Running()) shared_ = Launch({});
    return *shared_;
  }
  void DropShared() { shared_.reset(); }

  std::unique_ptr<App> Launch(const std::vector<std::wstring>& marker_files) {
    return App::Launch(options_.exe, NewWorkDir(marker_files), kTitle, kWindowTimeoutMs);
  }

  const Image& ExpectedPicture() {
    if (!expected_picture_)
      expected_picture_ = LoadExpectedPicture(options_.picture, kPicture.right, kPicture.bottom);
    return *expected_picture_;
  }

  // Saves the capture(s) next to the driver output and fails with `message` naming them.
  [[noreturn]] void FailWithCapture(const std::string& message, const Image& actual,
                                    const Image* expected = nullptr) {
    std::string saved = Save("actual", actual);
    if (expected) saved += ", expected " + Save("expected", *expected);
    throw Failure(message + "; capture " + saved);
  }

  void RemoveWorkDirs() {
    shared_.reset();
    for (auto it = created_files_.rbegin(); it != created_files_.rend(); ++it)
      DeleteFileW(it->c_str());
    for (auto it = created_dirs_.rbegin(); it != created_dirs_.rend(); ++it)
      RemoveDirectoryW(it->c_str());
  }

 private:
  std::string Save(const char* what, const Image& image) {
    std::wstring path =
        options_.artifacts + L"\\" + Widen(current_case_) + L"-" + Widen(what) + L".bmp";
    return SaveBmp(image, path) ? DisplayPath(path)
                                : "not saved (cannot write " + DisplayPath(path) + ")";
  }

  std::wstring NewWorkDir(const std::vector<std::wstring>& marker_files) {
    if (created_dirs_.empty()) MakeDir(options_.work_root);
    std::wstring dir = options_.work_root + L"\\launch-" + std::to_wstring(++launches_);
    MakeDir(dir);
    for (const std::wstring& name : marker_files) {
      std::wstring path = dir + L"\\" + name;
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE)
        throw Failure("cannot create marker file " + Narrow(path) + ": " + LastErrorText());
      CloseHandle(file);
      created_files_.push_back(path);
    }
    return dir;
  }

  void MakeDir(const std::wstring& dir) {
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw Failure("cannot create working directory " + Narrow(dir) + ": " + LastErrorText());
    created_dirs_.push_back(dir);
  }

  Options options_;
  std::string current_case_;
  std::unique_ptr<App> shared_;
  std::optional<Image> expected_picture_;
  int launches_ = 0;
  std::vector<std::wstring> created_dirs_, created_files_;
};

// ---- common steps ----

// A screen point on the desktop, away from the program's window.
POINT ParkingPoint(HWND hwnd) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  return window.left > 10 ? POINT{window.left / 2, window.top + 40} : POINT{5, 5};
}

void ParkMouse(HWND hwnd) {
  POINT p = ParkingPoint(hwnd);
  MouseMoveToScreen(p.x, p.y);
  SettleInput(hwnd);
}

// Front, mouse away and up: the state every shared case starts from.
void Prepare(App& app) {
  BringToFront(app.window());
  ParkMouse(app.window());
}

// Releases the left button if a case leaves it down (on failure, say).
class HeldButton {
 public:
  HeldButton() { MouseLeftButton(true); }
  ~HeldButton() { Release(); }
  void Release() {
    if (down_) MouseLeftButton(false);
    down_ = false;
  }

 private:
  bool down_ = true;
};

class HeldKey {
 public:
  explicit HeldKey(WORD vk) : vk_(vk) { KeyDown(vk); }
  ~HeldKey() { Release(); }
  void Release() {
    if (down_) KeyUp(vk_);
    down_ = false;
  }

 private:
  WORD vk_;
  bool down_ = true;
};

// The program still runs with its one window, showing `before`; `what` names the action.
void ExpectUnchanged(Suite& suite, App& app, const Image& before, const std::string& what) {
  Expect(app.Running(),
         "the program exited (code " + std::to_string(app.ExitCode()) + ") after " + what);
  std::vector<HWND> windows = VisibleTopLevelWindows(app.pid());
  if (windows.size() != 1) {
    std::string list;
    for (HWND h : windows)
      list += " \"" + Narrow(WindowText(h)) + "\" (" + Narrow(ClassName(h)) + ")";
    throw Failure(what + " left " + std::to_string(windows.size()) + " windows:" + list);
  }
  Image after = CaptureSettled(app.window());
  if (after.width != before.width || after.height != before.height)
    throw Failure("client became " + std::to_string(after.width) + "x" +
                  std::to_string(after.height) + " after " + what);
  Difference d = Compare(before, after, kClient);
  if (d.found) suite.FailWithCapture(what + " changed the client: " + Describe(d), after, &before);
}

void ExpectExitZero(App& app, const std::string& how) {
  DWORD code = 0;
  if (!app.WaitExit(kExitTimeoutMs, &code))
    throw Failure("the process still runs " + std::to_string(kExitTimeoutMs / 1000) + " s after " +
                  how + " (" + FocusReport(app.window()) + ")");
  Expect(code == 0, how + " ended the process with exit code " + std::to_string(code));
}

// Whether the outer lines of the button rectangle read as a button frame, classic (bevelled) or
// themed (one border colour, rounded corners): each edge line one colour away from the corners,
// every edge distinct from the face, the face one colour over most of the inside, and top/left
// not darker than bottom/right (not sunken).
std::string ButtonFrameProblem(const Image& shot) {
  const int l = kButton.left, t = kButton.top, r = kButton.right - 1, b = kButton.bottom - 1;
  constexpr int kCorner = 3;  // pixels of each corner left out
  struct Edge {
    const char* name;
    int x0, y0, x1, y1;  // inclusive line
  };
  const Edge edges[] = {{"top", l + kCorner, t, r - kCorner, t},
                        {"left", l, t + kCorner, l, b - kCorner},
                        {"bottom", l + kCorner, b, r - kCorner, b},
                        {"right", r, t + kCorner, r, b - kCorner}};
  std::uint32_t colour[4];
  for (int i = 0; i < 4; ++i) {
    const Edge& e = edges[i];
    colour[i] = shot.At(e.x0, e.y0);
    for (int y = e.y0; y <= e.y1; ++y)
      for (int x = e.x0; x <= e.x1; ++x)
        if (shot.At(x, y) != colour[i])
          return std::string(e.name) + " edge is not one colour: " + Hex(colour[i]) + " at " +
                 std::to_string(e.x0) + "," + std::to_string(e.y0) + ", " + Hex(shot.At(x, y)) +
                 " at " + std::to_string(x) + "," + std::to_string(y);
  }
  std::map<std::uint32_t, long> counts;
  long inside = 0;
  for (int y = t + 2; y <= b - 2; ++y)
    for (int x = l + 2; x <= r - 2; ++x, ++inside) ++counts[shot.At(x, y)];
  auto face = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > face->second) face = it;
  if (face->second * 2 < inside)
    return "no face colour: the most common colour inside, " + Hex(face->first) + ", covers " +
           std::to_string(face->second) + " of " + std::to_string(inside) + " pixels";
  for (int i = 0; i < 4; ++i)
    if (colour[i] == face->first)
      return std::string(edges[i].name) + " edge has the face colour " + Hex(face->first);
  for (int lit : {0, 1})
    for (int shade : {2, 3})
      if (Brightness(colour[lit]) < Brightness(colour[shade]))
        return std::string(edges[lit].name) + " edge " + Hex(colour[lit]) + " is darker than " +
               edges[shade].name + " edge " + Hex(colour[shade]) + " (sunken)";
  return {};
}

// ---- cases ----

void CheckTitle(Suite&, App& app) {
  std::wstring text = WindowText(app.window());
  Expect(text == kTitle, "window text is \"" + Narrow(text) + "\"");
}

void CheckStyle(Suite&, App& app) {
  struct Bit {
    LONG_PTR bits;
    const char* name;
    bool wanted;
  };
  static const Bit kStyle[] = {
      {WS_CAPTION, "WS_CAPTION", true},         {WS_SYSMENU, "WS_SYSMENU", true},
      {WS_MINIMIZEBOX, "WS_MINIMIZEBOX", true}, {WS_MAXIMIZEBOX, "WS_MAXIMIZEBOX", false},
      {WS_THICKFRAME, "WS_THICKFRAME", false},  {WS_HSCROLL, "WS_HSCROLL", false},
      {WS_VSCROLL, "WS_VSCROLL", false}};
  static const Bit kExStyle[] = {{WS_EX_TOOLWINDOW, "WS_EX_TOOLWINDOW", false}};
  const LONG_PTR style = GetWindowLongPtrW(app.window(), GWL_STYLE);
  const LONG_PTR ex_style = GetWindowLongPtrW(app.window(), GWL_EXSTYLE);
  std::string wrong;
  auto check = [&wrong](LONG_PTR value, const Bit& bit) {
    bool has = (value & bit.bits) == bit.bits;
    if (has != bit.wanted)
      wrong += std::string(wrong.empty() ? "" : ", ") + (bit.wanted ? "lacks " : "has ") + bit.name;
  };
  for (const Bit& bit : kStyle) check(style, bit);
  for (const Bit& bit : kExStyle) check(ex_style, bit);
  char values[64];
  std::snprintf(values, sizeof values, " (style 0x%08llX, ex 0x%08llX)", (unsigned long long)style,
                (unsigned long long)ex_style);
  Expect(wrong.empty(), wrong + values);
}

void CheckClientSize(Suite&, App& app) {
  RECT client{};
  GetClientRect(app.window(), &client);
  Expect(client.right == kClientWidth && client.bottom == kClientHeight,
         "client is " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
}

void CheckCentred(Suite&, App& app) {
  RECT w{};
  GetWindowRect(app.window(), &w);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  const int want_x = (screen_w - (w.right - w.left)) / 2,
            want_y = (screen_h - (w.bottom - w.top)) / 2;
  Expect(std::abs(w.left - want_x) <= 1 && std::abs(w.top - want_y) <= 1,
         "window at " + std::to_string(w.left) + "," + std::to_string(w.top) + " size " +
             std::to_string(w.right - w.left) + "x" + std::to_string(w.bottom - w.top) +
             ", centred on " + std::to_string(screen_w) + "x" + std::to_string(screen_h) + " is " +
             std::to_string(want_x) + "," + std::to_string(want_y));
}

// The window that gets the task bar button: shown, top-level, and either WS_EX_APPWINDOW or
// unowned and not a tool window.
void CheckTaskBar(Suite&, App& app) {
  std::vector<HWND> buttons;
  for (HWND h : VisibleTopLevelWindows(app.pid())) {
    LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    if ((ex & WS_EX_APPWINDOW) || (!GetWindow(h, GW_OWNER) && !(ex & WS_EX_TOOLWINDOW)))
      buttons.push_back(h);
  }
  Expect(buttons.size() == 1,
         std::to_string(buttons.size()) + " windows of the process qualify for the task bar");
  std::wstring text = WindowText(buttons[0]);
  Expect(text == kTitle, "the task bar window's text is \"" + Narrow(text) + "\"");
  // Wine's task bar (the desktop's shell, which wine-session.sh turns on) has one owner-drawn
  // child button per task, whose id is the task's window and which shows that window's text.
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  Expect(tray != nullptr, "no task bar window (Shell_TrayWnd) on the desktop");
  for (HWND child = GetWindow(tray, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && ClassName(child) == L"Button" &&
        HWND(GetWindowLongPtrW(child, GWLP_ID)) == buttons[0])
      return;
  throw Failure("the task bar has no button for the window");
}

void CheckPicture(Suite& suite, App& app) {
  const Image& expected = suite.ExpectedPicture();
  Prepare(app);
  Image shot = CaptureSettled(app.window());
  Difference d = Compare(expected, shot, kPicture, kButton);
  if (d.found) {
    Image expected_client = shot;  // the expected picture pasted into the capture
    for (int y = kPicture.top; y < kPicture.bottom; ++y)
      for (int x = kPicture.left; x < kPicture.right; ++x)
        if (!kButton.Contains(x, y))
          expected_client.px[std::size_t(y) * shot.width + x] = expected.At(x, y);
    suite.FailWithCapture("picture (button excluded): " + Describe(d), shot, &expected_client);
  }
}

void CheckStrips(Suite& suite, App& app) {
  Prepare(app);
  Image shot = CaptureSettled(app.window());
  const std::uint32_t face = FormColour();
  for (auto strip : {std::make_pair("right strip x 585..593", kRightStrip),
                     std::make_pair("bottom strip y 512..518", kBottomStrip)}) {
    Difference d = CompareToColor(shot, strip.second, face);
    if (d.found)
      suite.FailWithCapture(std::string(strip.first) + " is not the form colour: " + Describe(d),
                            shot);
  }
}

void CheckButtonFace(Suite& suite, App& app) {
  const Image& expected = suite.ExpectedPicture();
  Prepare(app);
  Image shot = CaptureSettled(app.window());
  Difference d = Compare(expected, shot, kButton);
  const long area = long(kButton.right - kButton.left) * (kButton.bottom - kButton.top);
  if (d.count * 4 < area * 3)
    suite.FailWithCapture("only " + std::to_string(d.count) + " of " + std::to_string(area) +
                              " button pixels differ from the picture",
                          shot);
  std::string problem = ButtonFrameProblem(shot);
  if (!problem.empty()) suite.FailWithCapture("button frame: " + problem, shot);
}

// Presses on the button and checks the pressed look; `finish` releases somewhere and moves away.
void PressButtonThen(Suite& suite, App& app, const std::string& how,
                     const std::function<void(HeldButton&)>& finish) {
  HWND hwnd = app.window();
  Prepare(app);
  Image before = CaptureSettled(hwnd);
  MouseMoveToClient(hwnd, kButtonCentre.x, kButtonCentre.y);
  SettleInput(hwnd);
  Image hover = CaptureSettled(hwnd);
  {
    HeldButton held;
    Image pressed = CaptureUntilChanged(hwnd, hover, 2000);
    Difference in_button = Compare(before, pressed, kButton);
    if (!in_button.found)
      suite.FailWithCapture("the button looks the same while the left button is held on it",
                            pressed, &before);
    Difference outside = Compare(before, pressed, kClient, kButton);
    if (outside.found)
      suite.FailWithCapture("pressing changed pixels outside the button: " + Describe(outside),
                            pressed, &before);
    finish(held);
  }
  ExpectUnchanged(suite, app, before, how);
}

void CheckButtonPressRelease(Suite& suite, App& app) {
  PressButtonThen(suite, app, "a click on the button, mouse moved away", [&app](HeldButton& held) {
    held.Release();
    SettleInput(app.window());
    ParkMouse(app.window());
  });
}

void CheckButtonReleaseOutside(Suite& suite, App& app) {
  PressButtonThen(suite, app, "press on the button, release outside the window, move back",
                  [&app](HeldButton& held) {
                    POINT away = ParkingPoint(app.window());
                    MouseMoveToScreen(away.x, away.y);
                    SettleInput(app.window());
                    held.Release();
                    SettleInput(app.window());
                    MouseMoveToClient(app.window(), kOnPicture.x, kOnPicture.y);
                    SettleInput(app.window());
                    ParkMouse(app.window());
                  });
}

void CheckClicksOutsideButton(Suite& suite, App& app) {
  struct Spot {
    const char* name;
    int x, y;
  };
  static const Spot kSpots[] = {{"picture top-left", 40, 40},
                                {"picture just above the button", 300, 294},
                                {"picture left of the button", 94, 320},
                                {"picture below the button", 300, 420},
                                {"picture bottom-right pixel", 584, 511},
                                {"right strip", 589, 200},
                                {"bottom strip", 300, 515},
                                {"bottom-right corner", 593, 518}};
  Prepare(app);
  Image before = CaptureSettled(app.window());
  for (const Spot& spot : kSpots) {
    ClickClient(app.window(), spot.x, spot.y);
    SettleInput(app.window());
    ParkMouse(app.window());
    ExpectUnchanged(suite, app, before,
                    std::string("a click on the ") + spot.name + " at " + std::to_string(spot.x) +
                        "," + std::to_string(spot.y));
  }
}

void CheckKeys(Suite& suite, App& app) {
  HWND hwnd = app.window();
  Prepare(app);
  Image before = CaptureSettled(hwnd);
  struct Tap {
    const char* name;
    WORD vk;
  };
  for (Tap tap : {Tap{"Tab", VK_TAB}, Tap{"Enter", VK_RETURN}, Tap{"Space", VK_SPACE}}) {
    KeyTap(tap.vk);
    SettleInput(hwnd);
    ExpectUnchanged(suite, app, before, tap.name);
  }
  // A focused button would show pressed while Space is held.
  KeyTap(VK_TAB);
  {
    HeldKey space(VK_SPACE);
    SettleInput(hwnd);
    ExpectUnchanged(suite, app, before, "Tab then Space held");
  }
  SettleInput(hwnd);
  ExpectUnchanged(suite, app, before, "Tab then Space released");
  // Nor does clicking it give it the focus.
  ClickClient(hwnd, kButtonCentre.x, kButtonCentre.y);
  SettleInput(hwnd);
  ParkMouse(hwnd);
  ExpectUnchanged(suite, app, before, "a click on the button");
  {
    HeldKey space(VK_SPACE);
    SettleInput(hwnd);
    ExpectUnchanged(suite, app, before, "Space held after a click on the button");
  }
  KeyTap(VK_RETURN);
  SettleInput(hwnd);
  ExpectUnchanged(suite, app, before, "Space, Enter after a click on the button");
}

void CheckMinimiseRestore(Suite& suite, App& app) {
  HWND hwnd = app.window();
  Prepare(app);
  Image before = CaptureSettled(hwnd);
  auto wait_for = [hwnd](bool iconic) {
    for (DWORD start = GetTickCount(); (IsIconic(hwnd) != 0) != iconic; Sleep(30))
      if (GetTickCount() - start > 3000) return false;
    return true;
  };
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Expect(wait_for(true), "SC_MINIMIZE did not minimise the window within 3 s");
  SettleInput(hwnd);
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  Expect(wait_for(false), "SC_RESTORE did not restore the window within 3 s");
  Prepare(app);
  ExpectUnchanged(suite, app, before, "minimise and restore");
}

void CloseWithCloseBox(Suite&, App& app) {
  BringToFront(app.window());
  POINT p = CloseBoxPoint(app.window());
  MouseMoveToScreen(p.x, p.y);
  SettleInput(app.window());
  MouseLeftButton(true);
  Sleep(80);
  MouseLeftButton(false);
  ExpectExitZero(app,
                 "a click on the close box at " + std::to_string(p.x) + "," + std::to_string(p.y));
}

void CloseWithAltF4(Suite&, App& app) {
  BringToFront(app.window());
  KeyChord({VK_MENU, VK_F4});
  ExpectExitZero(app, "Alt+F4");
}

void CloseWithSysCommand(Suite&, App& app) {
  PostMessageW(app.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ExpectExitZero(app, "WM_SYSCOMMAND SC_CLOSE");
}

void CloseWithSystemMenuKeys(Suite&, App& app) {
  BringToFront(app.window());
  KeyChord({VK_MENU, VK_SPACE});
  Expect(FindPopupMenu(app.pid(), 3000) != nullptr, "Alt+Space opened no system menu");
  KeyTap('C');
  ExpectExitZero(app, "Close from the system menu (Alt+Space, C)");
}

std::vector<Case> AllCases() {
  return {
      {"title", false, {}, CheckTitle},
      {"style", false, {}, CheckStyle},
      {"client-size", false, {}, CheckClientSize},
      {"centred", false, {}, CheckCentred},
      {"task-bar", false, {}, CheckTaskBar},
      {"picture", false, {}, CheckPicture},
      {"strips", false, {}, CheckStrips},
      {"button-face", false, {}, CheckButtonFace},
      {"button-press-release", false, {}, CheckButtonPressRelease},
      {"button-release-outside", false, {}, CheckButtonReleaseOutside},
      {"clicks-outside-button", false, {}, CheckClicksOutsideButton},
      {"keys", false, {}, CheckKeys},
      {"minimise-restore", false, {}, CheckMinimiseRestore},
      {"close-box", true, {}, CloseWithCloseBox},
      {"close-alt-f4", true, {}, CloseWithAltF4},
      {"close-sc-close", true, {}, CloseWithSysCommand},
      {"close-system-menu-keys", true, {}, CloseWithSystemMenuKeys},
  };
}

// Runs one case; returns the failure text, empty on success.
std::string RunCase(Suite& suite, const Case& c) {
  suite.set_current_case(c.name);
  try {
    if (c.own_launch) {
      suite.DropShared();  // one instance at a time: a closing window hands activation on
      std::unique_ptr<App> app = suite.Launch(c.marker_files);
      c.body(suite, *app);
    } else {
      App& app = suite.Shared();
      c.body(suite, app);
      if (!app.Running()) {
        DWORD code = app.ExitCode();
        suite.DropShared();
        return "the program exited (code " + std::to_string(code) + ") during the case";
      }
    }
  } catch (const std::exception& e) {
    if (!c.own_launch) suite.DropShared();  // its state is unknown now
    return e.what();
  }
  return {};
}

bool Wanted(const Options& options, const std::string& name) {
  if (options.only.empty()) return true;
  for (const std::string& n : options.only)
    if (n == name) return true;
  return false;
}

std::optional<Options> ParseArguments(int argc, wchar_t** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    auto value = [&](std::wstring* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::wstring only;
    if (arg == L"--exe" && value(&options.exe)) continue;
    if (arg == L"--picture" && value(&options.picture)) continue;
    if (arg == L"--artifacts" && value(&options.artifacts)) continue;
    if (arg == L"--work-dir" && value(&options.work_root)) continue;
    if (arg == L"--only" && value(&only)) {
      std::string list = Narrow(only);
      for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        if (comma > at) options.only.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
      continue;
    }
    if (arg == L"--list") {
      options.list = true;
      continue;
    }
    std::fprintf(stderr, "e2e-driver: unknown or incomplete argument %s\n", Narrow(arg).c_str());
    return std::nullopt;
  }
  if (!options.list && (options.exe.empty() || options.picture.empty())) {
    std::fprintf(stderr,
                 "usage: e2e-driver --exe PATH --picture PNG [--artifacts DIR] "
                 "[--work-dir DIR] [--only NAME,...] [--list]\n");
    return std::nullopt;
  }
  if (options.work_root.empty()) {
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    std::wstring base(temp, n);
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    options.work_root = base + L"\\fennrake-e2e-" + std::to_wstring(GetCurrentProcessId());
  }
  return options;
}

int Run(int argc, wchar_t** argv) {
  std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) return 2;
  std::vector<Case> cases = AllCases();
  if (options->list) {
    for (const Case& c : cases) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  for (const std::string& name : options->only) {
    bool known = false;
    for (const Case& c : cases) known = known || c.name == name;
    if (!known) {
      std::fprintf(stderr, "e2e-driver: no case named %s\n", name.c_str());
      return 2;
    }
  }
  Suite suite(*options);
  int passed = 0, failed = 0;
  for (const Case& c : cases) {
    if (!Wanted(*options, c.name)) continue;
    std::string failure = RunCase(suite, c);
    if (failure.empty()) {
      ++passed;
      std::printf("PASS %s\n", c.name.c_str());
    } else {
      ++failed;
      std::printf("FAIL %s: %s\n", c.name.c_str(), failure.c_str());
    }
    std::fflush(stdout);
  }
  suite.RemoveWorkDirs();
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace e2e

int wmain(int argc, wchar_t** argv) { return e2e::Run(argc, argv); }
