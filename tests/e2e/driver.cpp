// e2e-driver: runs fennrake.exe under Wine, checks its window, pixels, input, marker file, exits;
// and the toolkit's failure paths through the probe (tests/probe).
//
//   e2e-driver.exe --exe PATH --picture PNG [--probe PATH] [--unix-markers DIR]
//                  [--artifacts DIR] [--work-dir DIR] [--only A,B] [--list]
//
// --probe: the probe of the program's build. --unix-markers: a folder holding fifo\ and
// dev-zero\, each with an aprilfools.txt that only Unix can make (a FIFO, a link to /dev/zero);
// tests/e2e/run.sh makes it. Cases that need one fail without it.
//
// Prints "PASS name (seconds)" or "FAIL name (seconds): what differed" per case (against a 32-bit
// program, a failed case first says "RERUN name ..." and runs once more), then "start-up: ..."
// (how long the launches took to show the window) and "N passed, N failed".
// Exits 1 when a case failed, 2 on bad arguments.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/image.h"
#include "tests/e2e/msaa.h"
#include "tests/expected_picture/expected_picture.h"
#include "tests/probe/fonts_and_colours.h"
#include "tests/window_layout.h"

namespace e2e {
namespace {

const wchar_t kTitle[] = L"" LAYOUT_TITLE;
const wchar_t kProbeTitle[] = L"Fennrake probe";  // of the probe's windows and boxes
constexpr int kClientWidth = LAYOUT_CLIENT_WIDTH, kClientHeight = LAYOUT_CLIENT_HEIGHT;
constexpr Box kClient{0, 0, kClientWidth, kClientHeight};
constexpr Box kPicture{LAYOUT_PICTURE_SCALED};
#define STRIP(left, top, right, bottom) Box{left, top, right, bottom},
constexpr Box kStrips[] = {LAYOUT_BACKGROUND(STRIP)};
#undef STRIP
constexpr Box kButton{LAYOUT_BUTTON_BOUNDS};
constexpr POINT kButtonCentre{(kButton.left + kButton.right) / 2,
                              (kButton.top + kButton.bottom) / 2};
constexpr POINT kOnPicture{40, 40};
constexpr DWORD kWindowTimeoutMs = 20000;  // the first start in a fresh prefix is slow
constexpr DWORD kExitTimeoutMs = 5000;
constexpr DWORD kNoBoxWaitMs = 500;  // how long "no message box" is watched for
constexpr DWORD kBoxWaitsMs = 1500;  // how long a box that must wait for the user is watched
const wchar_t kMarkerName[] = L"aprilfools.txt";

struct Options {
  std::wstring exe, picture, probe, unix_markers, artifacts = L".", work_root;
  std::vector<std::string> only;
  bool list = false;
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// What a run must leave as it was: existence, kind, size, content, creation and last-write time.
// (Wine 8 has no birth time: it reports the last-write time as the creation time too.)
// Last access is left out on purpose: reading may move it (NTFS does; under Wine it is the host's
// atime, which relatime moves on the first read after a write, then not for a day, so here it
// happens to stay put once the driver has hashed the file), and the program has to read.
struct FileState {
  std::wstring path;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;  // INVALID_FILE_ATTRIBUTES: gone
  std::uint64_t size = 0, hash = 0;            // files only; hash is FNV-1a 64 of the bytes
  FILETIME created{}, written{};
};

// A window of the driver's own, up in the top-left corner while it lives.
class OtherWindow {
 public:
  OtherWindow()
      : hwnd_(CreateWindowExW(0, L"STATIC", L"e2e: another window", WS_POPUP | WS_VISIBLE, 0, 0,
                              120, 80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {
    if (!hwnd_) throw Failure("CreateWindowExW of another window failed: " + LastErrorText());
  }
  ~OtherWindow() { DestroyWindow(hwnd_); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// The system colours of a black and white scheme (the face black, its text white) while it
// lives; the colours before are set again after.
class BlackAndWhiteScheme {
 public:
  BlackAndWhiteScheme() : before_{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT)} {}
  ~BlackAndWhiteScheme() { Set(before_[0], before_[1]); }
  BlackAndWhiteScheme(const BlackAndWhiteScheme&) = delete;
  BlackAndWhiteScheme& operator=(const BlackAndWhiteScheme&) = delete;
  void Apply() { Set(RGB(0, 0, 0), RGB(255, 255, 255)); }

 private:
  static void Set(COLORREF face, COLORREF text) {
    const INT which[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
    const COLORREF colours[] = {face, text};
    if (!SetSysColors(2, which, colours))
      throw Failure("SetSysColors failed: " + LastErrorText());
  }
  COLORREF before_[2];
};

// Visual styles off for programs started while it lives (ThemeManager's ThemeActive "0", read
// as uxtheme loads); the value before is set again after.
class ThemeOff {
 public:
  ThemeOff() {
    DWORD size = sizeof before_;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, L"ThemeActive", RRF_RT_REG_SZ, nullptr, before_,
                     &size) != ERROR_SUCCESS)
      before_[0] = L'1', before_[1] = 0;
    Set(L"0");
  }
  ~ThemeOff() { Set(before_); }
  ThemeOff(const ThemeOff&) = delete;
  ThemeOff& operator=(const ThemeOff&) = delete;

 private:
  static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";
  static void Set(const wchar_t* value) {
    LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"ThemeActive", REG_SZ, value,
                                     DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
      throw Failure("cannot set ThemeActive: " + Narrow(SystemMessage(DWORD(status))));
  }
  wchar_t before_[8];
};

// The working directory and program of a fresh launch, and what the case's setup put there.
struct Fixture {
  std::wstring work_dir, exe, arguments;
  std::vector<FileState> guarded;  // as they were before the launch
  std::vector<UniqueHandle> held;  // open with no sharing until the program is gone
  int show_command = App::kNoShowCommand;  // the starter's, in STARTUPINFO
  std::unique_ptr<OtherWindow> in_front;   // in the foreground as the program starts
  std::unique_ptr<BlackAndWhiteScheme> scheme;  // the system colours while the program runs
  std::unique_ptr<ThemeOff> theme_off;          // no visual styles for the program
};

FileState ReadFileState(const std::wstring& path) {
  FileState state;
  state.path = path;
  state.attributes = GetFileAttributesW(path.c_str());
  if (state.attributes == INVALID_FILE_ATTRIBUTES) return state;
  const bool directory = state.attributes & FILE_ATTRIBUTE_DIRECTORY;
  UniqueHandle file(CreateFileW(path.c_str(), directory ? FILE_READ_ATTRIBUTES : GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, directory ? FILE_FLAG_BACKUP_SEMANTICS : 0,
                                nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    throw Failure("cannot open " + Narrow(path) + " to check it: " + LastErrorText());
  }
  FILETIME accessed{};
  if (!GetFileTime(file.get(), &state.created, &accessed, &state.written))
    throw Failure("GetFileTime of " + Narrow(path) + " failed: " + LastErrorText());
  if (directory) return state;
  std::uint64_t hash = 14695981039346656037ull;
  std::vector<unsigned char> chunk(1 << 20);
  for (DWORD got = 0;; state.size += got) {
    if (!ReadFile(file.get(), chunk.data(), DWORD(chunk.size()), &got, nullptr))
      throw Failure("cannot read " + Narrow(path) + " to check it: " + LastErrorText());
    if (got == 0) break;
    for (DWORD i = 0; i < got; ++i) hash = (hash ^ chunk[i]) * 1099511628211ull;
  }
  state.hash = hash;
  return state;
}

std::string ReadWholeFile(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    throw Failure("cannot open " + Narrow(path) + ": " + LastErrorText());
  }
  std::string bytes;
  char chunk[1 << 16];
  for (DWORD got = 0; ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0;)
    bytes.append(chunk, got);
  return bytes;
}

std::string FileTimeText(const FILETIME& t) {
  SYSTEMTIME s{};
  FileTimeToSystemTime(&t, &s);
  char text[48];
  std::snprintf(
      text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%07lu UTC", s.wYear, s.wMonth, s.wDay,
      s.wHour, s.wMinute, s.wSecond,
      (unsigned long)((std::uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) % 10000000));
  return text;
}

// How `after` differs from `before`, every difference; empty when there is none.
std::string FileStateChange(const FileState& before, const FileState& after) {
  const std::string name = Narrow(before.path);
  if (after.attributes == INVALID_FILE_ATTRIBUTES) return name + " is gone";
  if ((before.attributes ^ after.attributes) & FILE_ATTRIBUTE_DIRECTORY)
    return name + " changed between file and directory";
  std::vector<std::string> changes;
  if (after.attributes != before.attributes) {
    char change[64];
    std::snprintf(change, sizeof change, "attributes 0x%lX became 0x%lX",
                  (unsigned long)before.attributes, (unsigned long)after.attributes);
    changes.push_back(change);
  }
  if (after.size != before.size)
    changes.push_back("size " + std::to_string(before.size) + " became " +
                      std::to_string(after.size) + " bytes");
  else if (after.hash != before.hash)
    changes.push_back("content changed (same size)");
  auto moved = [&changes](const char* what, const FILETIME& from, const FILETIME& to) {
    if (from.dwLowDateTime != to.dwLowDateTime || from.dwHighDateTime != to.dwHighDateTime)
      changes.push_back(std::string(what) + " " + FileTimeText(from) + " became " +
                        FileTimeText(to));
  };
  moved("last-write time", before.written, after.written);
  moved("creation time", before.created, after.created);
  std::string text;
  for (const std::string& change : changes) text += (text.empty() ? ": " : "; ") + change;
  return text.empty() ? text : name + text;
}

class Suite;
using CaseBody = std::function<void(Suite&, App&)>;
using Setup = std::function<void(Suite&, Fixture&)>;

enum class Instance {
  kShared,     // the instance shared by cases that leave it running
  kOwn,        // a fresh process for this case, handed over once its window shows
  kOwnStarted  // a fresh process, handed over right after it started (no window yet)
};

struct Case {
  std::string name;
  Instance instance = Instance::kShared;
  // Fills the fresh working directory (own instances only); a case with one also gets the look
  // of a plain run taken beforehand (Suite::PlainLook).
  Setup setup;
  CaseBody body;
};

void Prepare(App& app);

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
    if (!shared_ || !shared_->Running()) shared_ = Launch(NewFixture());
    return *shared_;
  }
  void DropShared() { shared_.reset(); }

  std::unique_ptr<App> Launch(const Fixture& fixture) {
    std::unique_ptr<App> app =
        App::Launch(fixture.exe, fixture.work_dir, kTitle, kWindowTimeoutMs, fixture.show_command);
    startup_ms_.push_back(app->window_shown_after_ms());
    return app;
  }

  // How long the launches took to show the window, for the closing lines; empty with none.
  std::string StartupReport() const {
    if (startup_ms_.empty()) return {};
    std::vector<DWORD> sorted = startup_ms_;
    std::sort(sorted.begin(), sorted.end());
    char text[160];
    std::snprintf(text, sizeof text,
                  "start-up: window shown %.2f s after CreateProcess (median of %zu launches; "
                  "first %.2f s, fastest %.2f s, slowest %.2f s)",
                  sorted[sorted.size() / 2] / 1000.0, sorted.size(), startup_ms_.front() / 1000.0,
                  sorted.front() / 1000.0, sorted.back() / 1000.0);
    return text;
  }

  // A new, empty working directory and the program under test.
  Fixture NewFixture() {
    Fixture fixture;
    fixture.work_dir = NewDir(L"launch-" + std::to_wstring(++launches_));
    fixture.exe = options_.exe;
    return fixture;
  }

  // The client of a run in an empty working directory, mouse away: what runs whose marker file
  // is absent, empty or unreadable-but-ignored must look like. Taken once, in a launch of its own.
  const Image& PlainLook() {
    if (!plain_look_) {
      std::unique_ptr<App> app = Launch(NewFixture());
      Prepare(*app);
      plain_look_ = CaptureSettled(app->window());
    }
    return *plain_look_;
  }

  // A directory `name` under the work root, made empty.
  std::wstring NewDir(const std::wstring& name) {
    if (created_dirs_.empty()) {  // the root may be there already (--work-dir)
      if (!CreateDirectoryW(options_.work_root.c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS)
        throw Failure("cannot create directory " + Narrow(options_.work_root) + ": " +
                      LastErrorText());
      created_dirs_.push_back(options_.work_root);
    }
    std::wstring dir = options_.work_root + L"\\" + name;
    MakeDir(dir);
    return dir;
  }

  void MakeDir(const std::wstring& dir) {
    if (!CreateDirectoryW(dir.c_str(), nullptr))
      throw Failure("cannot create directory " + Narrow(dir) + ": " + LastErrorText());
    created_dirs_.push_back(dir);
  }

  // Creates `path` holding `bytes` and guards it.
  void AddFile(Fixture& fixture, const std::wstring& path, const std::string& bytes) {
    UniqueHandle closer = CreateNew(path);
    HANDLE file = closer.get();
    for (std::size_t done = 0; done < bytes.size();) {
      DWORD wrote = 0;
      DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      if (!WriteFile(file, bytes.data() + done, want, &wrote, nullptr) || wrote == 0)
        throw Failure("cannot write " + Narrow(path) + ": " + LastErrorText());
      done += wrote;
    }
    closer.reset();
    fixture.guarded.push_back(ReadFileState(path));
  }

  // Creates `path` of `size` bytes, none of them written (zeros, sparse where the file system
  // can), and guards it.
  void AddSparseFile(Fixture& fixture, const std::wstring& path, std::uint64_t size) {
    UniqueHandle closer = CreateNew(path);
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    if (!SetFilePointerEx(closer.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(closer.get()))
      throw Failure("cannot make " + Narrow(path) + " " + std::to_string(size) +
                    " bytes long: " + LastErrorText());
    closer.reset();
    fixture.guarded.push_back(ReadFileState(path));
  }

  // Creates the directory `path` and guards it.
  void AddDir(Fixture& fixture, const std::wstring& path) {
    MakeDir(path);
    fixture.guarded.push_back(ReadFileState(path));
  }

  // A new file for writing, removed with the work directories.
  UniqueHandle CreateNew(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      throw Failure("cannot create " + Narrow(path) + ": " + LastErrorText());
    created_files_.push_back(path);
    return UniqueHandle(file);
  }

  // Copies the program under test into `dir` and starts that copy instead.
  void MoveProgram(Fixture& fixture, const std::wstring& dir) {
    std::wstring copy = dir + L"\\fennrake.exe";
    if (!CopyFileW(options_.exe.c_str(), copy.c_str(), TRUE))
      throw Failure("cannot copy " + Narrow(options_.exe) + " to " + Narrow(copy) + ": " +
                    LastErrorText());
    created_files_.push_back(copy);
    fixture.exe = copy;
  }

  const Image& ExpectedPicture() {
    if (!expected_picture_) {
      // The digest sits beside the title picture, in the art folder.
      const std::wstring& png = options_.picture;
      std::wstring digest = png.substr(0, png.find_last_of(L"\\/") + 1) +
                            Widen(expected_picture::kDigestName);
      expected_picture::Picture picture =
          expected_picture::ExpectedTitle(ReadWholeFile(png), ReadWholeFile(digest));
      Image image;
      image.width = picture.width;
      image.height = picture.height;
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) image.px.push_back(picture.At(x, y));
      expected_picture_ = std::move(image);
    }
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

  Options options_;
  std::string current_case_;
  std::unique_ptr<App> shared_;
  std::optional<Image> expected_picture_, plain_look_;
  int launches_ = 0;
  std::vector<DWORD> startup_ms_;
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
  // A late repaint (Wine reports the pointer leaving on a timer) may still be on its way: the
  // client must come back to what it was, and stay so.
  for (DWORD start = GetTickCount(); after != before && GetTickCount() - start < 2000;) {
    Sleep(100);
    after = CaptureSettled(app.window());
  }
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

// The button is opaque: at its four corner pixels, where a theme may round the face, the
// picture never shows. Empty when none is picture.
std::string PictureCorners(const Image& shot, const Image& picture) {
  std::string corners;
  for (POINT p : {POINT{kButton.left, kButton.top}, POINT{kButton.right - 1, kButton.top},
                  POINT{kButton.left, kButton.bottom - 1},
                  POINT{kButton.right - 1, kButton.bottom - 1}})
    if (shot.At(p.x, p.y) == picture.At(p.x, p.y))
      corners += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  return corners.empty() ? corners : "the picture shows at the button's corner pixels" + corners;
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
  for (const Box& strip : kStrips) {
    Difference d = CompareToColor(shot, strip, face);
    if (d.found)
      suite.FailWithCapture("the strip at " + std::to_string(strip.left) + "," +
                                std::to_string(strip.top) + " is not the form colour: " +
                                Describe(d),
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
  if (problem.empty()) problem = PictureCorners(shot, expected);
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
  // The hot look (the same as the normal one where the system draws no hot buttons) is the
  // button's alone.
  Difference hover_outside = Compare(before, hover, kClient, kButton);
  if (hover_outside.found)
    suite.FailWithCapture("the pointer over the button changed pixels outside it: " +
                              Describe(hover_outside),
                          hover, &before);
  std::string corners = PictureCorners(hover, suite.ExpectedPicture());
  if (!corners.empty()) suite.FailWithCapture("hot look: " + corners, hover);
  {
    HeldButton held;
    Image pressed = CaptureUntilChanged(hwnd, hover, 2000);
    corners = PictureCorners(pressed, suite.ExpectedPicture());
    if (!corners.empty()) suite.FailWithCapture("pressed look: " + corners, pressed);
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

// ---- the marker file ----

std::wstring MarkerIn(const Fixture& fixture) { return fixture.work_dir + L"\\" + kMarkerName; }

// Opens `path` with no sharing, so that nobody else can open it, until the case is over.
void HoldWithoutSharing(Fixture& fixture, const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw Failure("cannot open " + Narrow(path) + " with no sharing: " + LastErrorText());
  fixture.held.emplace_back(file);
}

const char kSmallIni[] = "[General]\r\nName=Fennrake\r\n";

// Setups. A marker that the program must not find is held without sharing: finding it would
// show the error box.
void NoMarker(Suite&, Fixture&) {}

void EmptyMarker(Suite& suite, Fixture& fixture) { suite.AddFile(fixture, MarkerIn(fixture), ""); }

void MarkerIsDirectory(Suite& suite, Fixture& fixture) { suite.AddDir(fixture, MarkerIn(fixture)); }

void MarkerInSubfolder(Suite& suite, Fixture& fixture) {
  std::wstring sub = fixture.work_dir + L"\\sub";
  suite.MakeDir(sub);
  suite.AddFile(fixture, sub + L"\\" + kMarkerName, kSmallIni);
  HoldWithoutSharing(fixture, sub + L"\\" + kMarkerName);
}

void MarkerNextToProgram(Suite& suite, Fixture& fixture) {
  std::wstring program_dir = fixture.work_dir + L"-program";
  suite.MakeDir(program_dir);
  suite.MoveProgram(fixture, program_dir);
  suite.AddFile(fixture, program_dir + L"\\" + kMarkerName, kSmallIni);
  HoldWithoutSharing(fixture, program_dir + L"\\" + kMarkerName);
}

// 50 MiB of sections with keys, comments and blank lines.
void LargeMarker(Suite& suite, Fixture& fixture) {
  constexpr std::size_t kBytes = std::size_t(50) << 20;
  std::string text;
  text.reserve(kBytes + 256);
  for (int section = 0; text.size() < kBytes; ++section) {
    text +=
        "; section " + std::to_string(section) + "\r\n[Section" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 64 && text.size() < kBytes; ++key)
      text += "Key" + std::to_string(key) + " = value " + std::to_string(section) + "." +
              std::to_string(key) + " of a large marker file\r\n";
    text += "\r\n";
  }
  suite.AddFile(fixture, MarkerIn(fixture), text);
}

// 1 MiB of pseudo-random bytes (xorshift64, fixed seed): NULs, lone CRs, brackets, anything.
void RandomBytesMarker(Suite& suite, Fixture& fixture) {
  std::string bytes(std::size_t(1) << 20, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = char(x >> 56);
  }
  suite.AddFile(fixture, MarkerIn(fixture), bytes);
}

void UnreadableMarker(Suite& suite, Fixture& fixture) {
  suite.AddFile(fixture, MarkerIn(fixture), kSmallIni);
  HoldWithoutSharing(fixture, MarkerIn(fixture));
}

// What the program must say when the marker is held open with no sharing, in the words the
// system has for that in this prefix.
std::wstring SharingViolation() {
  std::wstring words = SystemMessage(ERROR_SHARING_VIOLATION);
  if (!words.empty() && words.back() == L'.') words.pop_back();
  return words;
}

// Bodies. The program started normally: no message box after the window showed, the look of a
// plain run, and it closes with exit code 0 (so that whatever it does on the way out is done
// before the guarded files are checked).
void CheckStartsNormally(Suite& suite, App& app) {
  if (HWND box = FindMessageBox(app.pid(), kNoBoxWaitMs))
    throw Failure("a message box \"" + Narrow(WindowText(box)) + "\" came up after the window: \"" +
                  Escaped(MessageBoxText(box)) + "\"");
  const Image& plain = suite.PlainLook();
  Prepare(app);
  Image shot = CaptureSettled(app.window());
  if (shot.width != plain.width || shot.height != plain.height)
    throw Failure("client is " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
                  ", in a plain run " + std::to_string(plain.width) + "x" +
                  std::to_string(plain.height));
  Difference d = Compare(plain, shot, kClient);
  if (d.found)
    suite.FailWithCapture("the client differs from a plain run's: " + Describe(d), shot, &plain);
  PostMessageW(app.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ExpectExitZero(app, "WM_SYSCOMMAND SC_CLOSE");
}

// ---- the starter's show command ----

// A shortcut's "Run": the command goes in STARTUPINFO, and a window of the driver's is in front
// as the program starts.
Setup StartedWith(int show_command) {
  return [show_command](Suite&, Fixture& fixture) {
    fixture.show_command = show_command;
    fixture.in_front = std::make_unique<OtherWindow>();
    BringToFront(fixture.in_front->hwnd());
  };
}

bool WaitIconic(HWND hwnd, bool iconic) {
  for (DWORD start = GetTickCount(); (IsIconic(hwnd) != 0) != iconic; Sleep(30))
    if (GetTickCount() - start > 3000) return false;
  return true;
}

// Minimised at its first show, activated or not as asked; restored, it looks as a plain run.
void CheckStartsMinimised(Suite& suite, App& app, bool activated) {
  HWND hwnd = app.window();
  Expect(WaitIconic(hwnd, true), "the window is not minimised as it shows");
  const bool active = GetForegroundWindow() == hwnd;
  Expect(active == activated, std::string("the minimised window is ") +
                                  (active ? "" : "not ") + "in the foreground: " +
                                  FocusReport(hwnd));
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  Expect(WaitIconic(hwnd, false), "SC_RESTORE did not restore the window within 3 s");
  CheckStartsNormally(suite, app);
}

// A fixed window is not maximised: shown normally, at its own size.
void CheckNotMaximised(Suite& suite, App& app) {
  HWND hwnd = app.window();
  Expect(!IsZoomed(hwnd), "the window is maximised");
  CheckClientSize(suite, app);
  CheckCentred(suite, app);
  CheckStartsNormally(suite, app);
}

// What the user must see in a box: its title and text, and the buttons it offers.
struct BoxWanted {
  std::wstring text;
  std::vector<int> buttons;  // ids, ascending: {IDOK, IDCANCEL} or {IDOK}
  std::wstring title = kTitle;
};

// Checks an error box of the program as the user sees it: title, text, buttons, the error
// icon, and that no other box is up.
void CheckErrorBox(Suite& suite, App& app, HWND box, const BoxWanted& want) {
  std::wstring title = WindowText(box);
  Expect(title == want.title, "the error box is titled \"" + Narrow(title) + "\"");
  std::wstring text = MessageBoxText(box);
  Expect(text == want.text,
         "the error box says \"" + Escaped(text) + "\", expected \"" + Escaped(want.text) + "\"");
  std::vector<int> buttons = MessageBoxButtons(box);
  std::sort(buttons.begin(), buttons.end());
  auto ids = [](const std::vector<int>& list) {
    std::string text;
    for (int id : list) text += " " + std::to_string(id);
    return text.empty() ? std::string(" (none)") : text;
  };
  Expect(buttons == want.buttons,
         "the error box's buttons have ids" + ids(buttons) + ", expected" + ids(want.buttons));
  HWND icon = MessageBoxIcon(box);
  Expect(icon != nullptr, "the error box shows no icon");
  // Its look against the error icon drawn here over the box's own background (a corner pixel:
  // the standard icons leave the corners clear). Polled: the box may still be painting.
  Image shot, want_icon;
  for (DWORD start = GetTickCount();;) {
    shot = CaptureControl(icon);
    if (shot.width > 0 && shot.height > 0) {
      want_icon = RenderIcon(LoadIconW(nullptr, IDI_ERROR), shot.width, shot.height, shot.At(0, 0));
      if (shot == want_icon) break;
    }
    if (GetTickCount() - start > 2000) {
      if (shot.width <= 0 || shot.height <= 0) throw Failure("the error box's icon is empty");
      suite.FailWithCapture("the error box's icon is not the error icon: " +
                                Describe(Compare(want_icon, shot, {0, 0, shot.width, shot.height})),
                            shot, &want_icon);
    }
    Sleep(50);
  }
  Expect(VisibleMessageBoxes(app.pid()).size() == 1, "more than one message box is up");
}

// Waits for the one error box of the program and checks it all (CheckErrorBox), and that it has
// no owner and no main window showed meanwhile.
HWND ExpectErrorBox(Suite& suite, App& app, const WindowWatch& main_window, const BoxWanted& want) {
  HWND box = nullptr;
  for (DWORD start = GetTickCount(); !(box = FindMessageBox(app.pid(), 0)); Sleep(20)) {
    if (main_window.Seen()) throw Failure("the main window showed and no error box before it");
    if (!app.Running())
      throw Failure("the program exited with code " + std::to_string(app.ExitCode()) +
                    " and showed no error box");
    if (GetTickCount() - start > kWindowTimeoutMs)
      throw Failure("no error box within " + std::to_string(kWindowTimeoutMs) + " ms");
  }
  CheckErrorBox(suite, app, box, want);
  Expect(GetWindow(box, GW_OWNER) == nullptr, "the error box has an owner window");
  Expect(!main_window.Seen(), "the main window showed while the error box was up");
  return box;
}

// The creation guard's box about a marker that cannot be read, for `reason`.
BoxWanted MarkerBox(const std::wstring& reason) {
  return {L"Cannot read the file \"" + std::wstring(kMarkerName) + L"\": " + reason +
              L".\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill "
              L"the program.",
          {IDOK, IDCANCEL}};
}

HWND ExpectUnreadableMarkerBox(Suite& suite, App& app, const WindowWatch& main_window) {
  return ExpectErrorBox(suite, app, main_window, MarkerBox(SharingViolation()));
}

void CheckUnreadableMarkerOk(Suite& suite, App& app) {
  WindowWatch main_window(app.pid(), kTitle);
  HWND box = ExpectUnreadableMarkerBox(suite, app, main_window);
  AnswerMessageBox(box, IDOK);
  main_window.Stop();
  app.WaitForWindow(kTitle, kWindowTimeoutMs);  // fails at once on a second box
  CheckStartsNormally(suite, app);
}

void CheckUnreadableMarkerCancel(Suite& suite, App& app) {
  WindowWatch main_window(app.pid(), kTitle);
  HWND box = ExpectUnreadableMarkerBox(suite, app, main_window);
  AnswerMessageBox(box, IDCANCEL);
  ExpectExitZero(app, "Cancel in the error box");
  main_window.Stop();
  Expect(!main_window.Seen(), "the main window showed after Cancel, before the process ended");
}

// ---- accessibility: the client object a screen reader asks for (MSAA) ----

// The layout's items as a reader finds them: simple elements, child ids from 1, topmost first;
// each as far as it is seen, clipped to the client.
struct Item {
  const char* id;
  LONG role;
  const wchar_t* name;
  const wchar_t* action;  // the default action's name; null: none
  Box shown;
};
constexpr LONG kRoleImage = ROLE_SYSTEM_GRAPHIC, kRolePushButton = ROLE_SYSTEM_PUSHBUTTON;
constexpr const wchar_t* kActionImage = nullptr;
constexpr const wchar_t* kActionPushButton = L"Press";
#define ITEM(id, role, name, left, top, right, bottom)                                    \
  Item{#id, kRole##role, L"" name, kAction##role,                                          \
       {left, top, std::min(right, kClientWidth), std::min(bottom, kClientHeight)}},
constexpr Item kPainted[] = {LAYOUT_ITEMS(ITEM)};  // in painting order
#undef ITEM
constexpr long kItems = long(std::size(kPainted));
constexpr const Item& ItemOf(long child) { return kPainted[kItems - child]; }
constexpr long ChildOf(std::string_view id) {
  for (long child = 1; child <= kItems; ++child)
    if (ItemOf(child).id == id) return child;
  return 0;
}
// The child a hit test must find at a client point: the topmost item there, else the client.
long TopmostAt(int x, int y) {
  for (long child = 1; child <= kItems; ++child)
    if (ItemOf(child).shown.Contains(x, y)) return child;
  return CHILDID_SELF;
}
constexpr long kButtonItem = ChildOf("button"), kPictureItem = ChildOf("picture");
static_assert(kButtonItem && kPictureItem, "the layout has a button and a picture");
const wchar_t kMessage[] = L"" LAYOUT_MESSAGE;
const wchar_t kCaption[] = L"" LAYOUT_BUTTON_CAPTION;
const wchar_t kWindowName[] = L"" LAYOUT_NAME;

RECT ScreenRect(HWND hwnd, const Box& box) {
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return RECT{origin.x + box.left, origin.y + box.top, origin.x + box.right, origin.y + box.bottom};
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

std::string StateText(LONG state) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(state));
  return text;
}

void CheckAccessibleClient(Suite&, App& app) {
  ClientObject client(app.window());
  Expect(client.Role(CHILDID_SELF) == ROLE_SYSTEM_CLIENT,
         "the client's role is " + std::to_string(client.Role(CHILDID_SELF)));
  std::optional<std::wstring> name = client.Name(CHILDID_SELF);
  Expect(name == std::wstring(kWindowName),
         "the client is named " + Narrow(name.value_or(L"(none)")));
  RECT want = ScreenRect(app.window(), kClient), got = client.Location(CHILDID_SELF);
  Expect(EqualRect(&got, &want), "the client lies at " + RectText(got) + ", not " + RectText(want));
  std::optional<std::wstring> description = client.Description(CHILDID_SELF);
  Expect(description == std::wstring(kMessage),
         "the client's description is " + Narrow(description.value_or(L"(none)")));
  // Simple elements, not objects of their own: child ids 1, 2, ...
  std::vector<VARIANT> children = client.Children();
  std::string ids;
  bool simple = long(children.size()) == kItems;
  for (std::size_t i = 0; i < children.size(); ++i) {
    simple = simple && children[i].vt == VT_I4 && children[i].lVal == long(i + 1);
    ids += " " + (children[i].vt == VT_I4 ? std::to_string(children[i].lVal)
                                          : "type " + std::to_string(children[i].vt));
    VariantClear(&children[i]);
  }
  Expect(client.ChildCount() == kItems && simple,
         std::to_string(client.ChildCount()) + " children:" + ids);
}

void CheckAccessibleItems(Suite&, App& app) {
  Prepare(app);
  ClientObject client(app.window());
  for (long child = 1; child <= kItems; ++child) {
    const Item& w = ItemOf(child);
    const std::string what = std::string("the ") + w.id;
    LONG role = client.Role(child);
    Expect(role == w.role, what + "'s role is " + std::to_string(role));
    std::optional<std::wstring> name = client.Name(child);
    Expect(name == std::wstring(w.name),
           what + " is named " + (name ? "\"" + Narrow(*name) + "\"" : "(none)"));
    std::optional<std::wstring> description = client.Description(child);
    Expect(!description, what + " has a description \"" + Narrow(description.value_or(L"")) + "\"");
    RECT want = ScreenRect(app.window(), w.shown), got = client.Location(child);
    Expect(EqualRect(&got, &want), what + " lies at " + RectText(got) + ", not " + RectText(want));
    LONG state = client.State(child);
    Expect(state == 0, what + "'s state is " + StateText(state) + ", not normal (0)");
    std::wstring action;
    HRESULT hr = client.DefaultAction(child, &action);
    if (w.action)
      Expect(hr == S_OK && action == w.action,
             what + "'s default action is \"" + Narrow(action) + "\" (" + HresultText(hr) + ")");
    else
      Expect(hr == DISP_E_MEMBERNOTFOUND && action.empty(),
             what + " has a default action \"" + Narrow(action) + "\" (" + HresultText(hr) + ")");
  }
}

void CheckAccessibleHitTest(Suite&, App& app) {
  HWND hwnd = app.window();
  ClientObject client(hwnd);
  auto screen = [hwnd](POINT p) {
    ClientToScreen(hwnd, &p);
    return p;
  };
  // The middle of each strip (the right one lies inside the picture control), and the desktop.
  struct Spot {
    std::string what;
    POINT screen;
    std::optional<long> want;
  };
  std::vector<Spot> spots;
  for (const Box& b : kStrips) {
    const POINT middle{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    spots.push_back({"the strip's middle " + std::to_string(middle.x) + "," +
                         std::to_string(middle.y),
                     screen(middle), TopmostAt(middle.x, middle.y)});
  }
  spots.push_back({"the desktop beside the window", ParkingPoint(hwnd), std::nullopt});
  for (const Spot& s : spots) {
    std::optional<long> hit = client.HitTest(s.screen);
    Expect(hit == s.want, "at " + s.what + " lies " +
                              (hit ? "child " + std::to_string(*hit) : "nothing"));
  }
  // The button's every edge pixel and the ring just outside it, where one pixel too many or too
  // few shows, its inside and the picture on a grid; what lies there has the name a reader speaks.
  // A 32-bit program answers under emulation here, each call some hundred times slower, and the
  // emulated RPC thread fails now and then over thousands of calls: its edges are taken at both
  // ends and every 16th pixel, which still shows an edge or a corner one pixel off, and its
  // grids four times as wide.
  const bool emulated = app.Is32Bit();
  const int edge_step = emulated ? 16 : 1, grid = emulated ? 4 : 1;
  auto along = [edge_step](int first, int last, auto&& visit) {
    for (int i = first; i < last; i += edge_step) visit(i);
    visit(last);
  };
  auto expect_at = [&](int x, int y) {
    long want = TopmostAt(x, y);
    std::optional<long> hit = client.HitTest(screen({x, y}));
    Expect(hit == want, "at " + std::to_string(x) + "," + std::to_string(y) + " lies " +
                            (hit ? "child " + std::to_string(*hit) : "nothing") + ", not child " +
                            std::to_string(want));
  };
  const Box& b = kButton;
  along(b.left - 1, b.right, [&](int x) {
    for (int y : {b.top - 1, b.top, b.bottom - 1, b.bottom}) expect_at(x, y);
  });
  along(b.top, b.bottom - 1, [&](int y) {
    for (int x : {b.left - 1, b.left, b.right - 1, b.right}) expect_at(x, y);
  });
  for (int y = b.top + 4; y < b.bottom; y += 8 * grid)
    for (int x = b.left + 4; x < b.right; x += 8 * grid) expect_at(x, y);
  for (int y = 0; y < kClientHeight; y += 32 * grid)
    for (int x = 0; x < kClientWidth; x += 32 * grid) expect_at(x, y);
  std::optional<std::wstring> name = client.Name(*client.HitTest(screen(kOnPicture)));
  Expect(name == std::wstring(ItemOf(kPictureItem).name),
         "the picture found by the hit test is named " + Narrow(name.value_or(L"(none)")));
}

// An alert of the window comes, and what a reader finds in the object it names is the client,
// titled as the window, focused, in the alert state, with the message as its description.
void ExpectAlert(WinEventWatch& alerts, HWND hwnd, const std::string& when) {
  Expect(alerts.WaitFor(OBJID_CLIENT, CHILDID_SELF, 3000, hwnd),
         "no EVENT_SYSTEM_ALERT for the client " + when + "; its events:" + alerts.SeenFor(hwnd));
  long child = -1;
  ClientObject client = ClientObject::FromEvent(hwnd, OBJID_CLIENT, CHILDID_SELF, &child);
  LONG role = client.Role(child);
  Expect(child == CHILDID_SELF && role == ROLE_SYSTEM_CLIENT,
         "the alert " + when + " names child " + std::to_string(child) + " of role " +
             std::to_string(role) + ", not the client");
  std::optional<std::wstring> name = client.Name(child);
  Expect(name == std::wstring(kWindowName),
         "the alerting client " + when + " is named " + Narrow(name.value_or(L"(none)")));
  LONG state = client.State(child);
  const LONG want = STATE_SYSTEM_FOCUSED | STATE_SYSTEM_ALERT_HIGH;
  Expect((state & want) == want, "the alerting client's state " + when + " is " +
                                     StateText(state) + ", not focused and alert (high)");
  std::optional<std::wstring> description = client.Description(child);
  Expect(description == std::wstring(kMessage),
         "the alerting client's description " + when + " is " +
             Narrow(description.value_or(L"(none)")));
}

// As the window opens its client takes the focus and raises EVENT_SYSTEM_ALERT.
void CheckAccessibleMessageOnOpening(Suite&, App& app) {
  WinEventWatch alerts(app.pid(), EVENT_SYSTEM_ALERT);
  app.WaitForWindow(kTitle, kWindowTimeoutMs);
  ExpectAlert(alerts, app.window(), "as the window opened");
}

// And again each time it comes back to the front, from behind a window of the driver's own.
void CheckAccessibleMessageAtFront(Suite&, App& app) {
  HWND hwnd = app.window();
  OtherWindow other;
  BringToFront(other.hwnd());
  WinEventWatch alerts(app.pid(), EVENT_SYSTEM_ALERT);
  BringToFront(hwnd);
  ExpectAlert(alerts, hwnd, "as the window came to the front");
}

// The button's state follows the mouse, and each change raises EVENT_OBJECT_STATECHANGE.
void CheckAccessibleStates(Suite&, App& app) {
  HWND hwnd = app.window();
  Prepare(app);
  ClientObject client(hwnd);
  WinEventWatch events(app.pid(), EVENT_OBJECT_STATECHANGE);
  auto expect_state = [&](LONG want, const std::string& after) {
    bool notified = events.WaitFor(LONG(OBJID_CLIENT), kButtonItem, 3000);
    LONG state = client.State(kButtonItem);
    Expect(notified, "no state change event for the button after " + after);
    Expect(state == want, "the button's state is " + StateText(state) + " after " + after +
                              ", not " + StateText(want));
    events.Clear();
  };
  MouseMoveToClient(hwnd, kButtonCentre.x, kButtonCentre.y);
  SettleInput(hwnd);
  expect_state(STATE_SYSTEM_HOTTRACKED, "the mouse moved onto it");
  {
    HeldButton held;
    SettleInput(hwnd);
    expect_state(STATE_SYSTEM_PRESSED, "the left button went down on it");
    held.Release();
  }
  SettleInput(hwnd);
  expect_state(STATE_SYSTEM_HOTTRACKED, "the left button went up on it");
  ParkMouse(hwnd);
  expect_state(0, "the mouse left the window");
}

void CheckAccessibleDefaultAction(Suite& suite, App& app) {
  HWND hwnd = app.window();
  Prepare(app);
  Image before = CaptureSettled(hwnd);
  ClientObject client(hwnd);
  for (long child : {long(CHILDID_SELF), kPictureItem}) {
    HRESULT hr = client.DoDefaultAction(child);
    Expect(hr == DISP_E_MEMBERNOTFOUND, "child " + std::to_string(child) +
                                            " did a default action: " + HresultText(hr));
  }
  HRESULT hr = client.DoDefaultAction(kButtonItem);
  Expect(hr == S_OK, "the button's default action failed: " + HresultText(hr));
  Sleep(300);  // it runs from the program's message loop, after the call has returned
  ExpectUnchanged(suite, app, before, "the button's default action");
  LONG state = client.State(kButtonItem);
  Expect(state == 0, "after its default action the button's state is " + StateText(state));
}

// A marker larger than a 32-bit process can hold (sparse: it takes no disk).
void TooLargeMarker(Suite& suite, Fixture& fixture) {
  suite.AddSparseFile(fixture, MarkerIn(fixture), (std::uint64_t(2) << 30) + (64 << 10));
}

void CheckTooLargeMarker(Suite& suite, App& app) {
  WindowWatch main_window(app.pid(), kTitle);
  HWND box = ExpectErrorBox(suite, app, main_window, MarkerBox(L"not enough memory"));
  AnswerMessageBox(box, IDOK);
  main_window.Stop();
  app.WaitForWindow(kTitle, kWindowTimeoutMs);
  CheckStartsNormally(suite, app);
}

// A copy of the program whose window description the reader refuses: its signature changed.
void BrokenDescription(Suite& suite, Fixture& fixture) {
  const std::string bytes = ReadWholeFile(fixture.exe);
  const std::string stream_start = std::string("TPF0") + '\x06' + "TForm1" + '\x05' + "Form1";
  std::size_t at = bytes.find(stream_start);
  if (at == std::string::npos || bytes.find(stream_start, at + 1) != std::string::npos)
    throw Failure("the window description is not in " + Narrow(fixture.exe) + " exactly once");
  suite.MoveProgram(fixture, fixture.work_dir);
  UniqueHandle file(CreateFileW(fixture.exe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr));
  LARGE_INTEGER offset;
  offset.QuadPart = LONGLONG(at + 3);
  DWORD wrote = 0;
  if (file.get() == INVALID_HANDLE_VALUE ||
      !SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN) ||
      !WriteFile(file.get(), "1", 1, &wrote, nullptr) || wrote != 1) {
    if (file.get() == INVALID_HANDLE_VALUE) file.release();
    throw Failure("cannot change the copy " + Narrow(fixture.exe) + ": " + LastErrorText());
  }
}

// A failure outside the creation guard is shown (OK only) and ends the program with 1.
void CheckStartupFailureBox(Suite& suite, App& app) {
  WindowWatch main_window(app.pid(), kTitle);
  HWND box = ExpectErrorBox(suite, app, main_window,
                            {L"TForm1 stream: bad signature (expected \"TPF0\").", {IDOK}});
  AnswerMessageBox(box, IDOK);
  DWORD code = 0;
  Expect(app.WaitExit(kExitTimeoutMs, &code), "the program still runs after OK");
  Expect(code == 1, "the program ended with exit code " + std::to_string(code) + ", not 1");
  main_window.Stop();
  Expect(!main_window.Seen(), "a main window showed");
}

// ---- markers only Unix can make, and the probe

// The working directory is the folder `kind` of --unix-markers, whose aprilfools.txt is a FIFO
// ("fifo") or a link to /dev/zero ("dev-zero"). Not guarded: a FIFO has no content to compare.
Setup UnixMarker(const wchar_t* kind) {
  return [kind](Suite& suite, Fixture& fixture) {
    Expect(!suite.options().unix_markers.empty(),
           "no --unix-markers folder given (tests/e2e/run.sh makes it)");
    fixture.work_dir = suite.options().unix_markers + L"\\" + kind;
  };
}

// The probe of the program's build runs `mode` instead of the program.
Setup RunProbe(const wchar_t* mode) {
  return [mode](Suite& suite, Fixture& fixture) {
    Expect(!suite.options().probe.empty(), "no --probe given (tests/e2e/run.sh gives it)");
    fixture.exe = suite.options().probe;
    fixture.arguments = mode;
  };
}

// The probe reads the marker `kind` of --unix-markers with no existence test first.
Setup ProbeReadsUnixMarker(const wchar_t* kind) {
  return [kind](Suite& suite, Fixture& fixture) {
    UnixMarker(kind)(suite, fixture);
    RunProbe(L"load-marker")(suite, fixture);
  };
}

// The creation guard's box about a marker that is not a regular file, in the Linux program's
// words, answered: OK leads to the probe's window, which closes with 0; Cancel ends the probe
// with 0 before any window.
CaseBody ProbeMarkerBoxAnswered(int answer) {
  return [answer](Suite& suite, App& app) {
    WindowWatch window(app.pid(), kProbeTitle);
    BoxWanted want = MarkerBox(L"not a regular file");
    want.title = kProbeTitle;
    HWND box = ExpectErrorBox(suite, app, window, want);
    AnswerMessageBox(box, answer);
    if (answer == IDOK) {
      window.Stop();
      app.WaitForWindow(kProbeTitle, kWindowTimeoutMs);
      PostMessageW(app.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
      ExpectExitZero(app, "WM_SYSCOMMAND SC_CLOSE");
    } else {
      ExpectExitZero(app, "Cancel in the error box");
      window.Stop();
      Expect(!window.Seen(), "the probe's window showed after Cancel, before the process ended");
    }
  };
}

// The first box of the process that says `text`; boxes saying something else may come and go
// before it.
HWND WaitForBoxSaying(App& app, const std::wstring& text) {
  std::wstring other;
  for (DWORD start = GetTickCount();; Sleep(20)) {
    for (HWND box : VisibleMessageBoxes(app.pid())) {
      std::wstring says = MessageBoxText(box);
      if (says == text) return box;
      other = says;
    }
    std::string last = other.empty() ? "" : " (the last other box said \"" + Escaped(other) + "\")";
    if (!app.Running())
      throw Failure("the program exited with code " + std::to_string(app.ExitCode()) +
                    " and showed no box saying \"" + Escaped(text) + "\"" + last);
    if (GetTickCount() - start > kWindowTimeoutMs)
      throw Failure("no box saying \"" + Escaped(text) + "\" within " +
                    std::to_string(kWindowTimeoutMs) + " ms" + last);
  }
}

// The probe's box saying what `want` says, checked, and still up a while later, though the
// probe's window (whose paints fail) is told to draw itself anew meanwhile.
HWND ProbeBoxWaits(Suite& suite, App& app, const BoxWanted& want) {
  HWND box = WaitForBoxSaying(app, want.text);
  CheckErrorBox(suite, app, box, want);
  if (HWND window = FindMainWindow(app.pid(), kProbeTitle))
    PostMessageW(window, WM_SYSCOLORCHANGE, 0, 0);  // as the system does when colours change
  Sleep(kBoxWaitsMs);
  Expect(IsWindow(box) && IsWindowVisible(box),
         "the error box went by itself within " + std::to_string(kBoxWaitsMs) + " ms");
  return box;
}

// An exception out of a window procedure reaches the error box, and the box waits for the
// user: `message` with the error icon and OK only; OK ends the probe with exit code 1.
CaseBody FatalBoxWaits(const std::wstring& message) {
  return [message](Suite& suite, App& app) {
    HWND box = ProbeBoxWaits(suite, app, {message, {IDOK}, kProbeTitle});
    AnswerMessageBox(box, IDOK);
    DWORD code = 0;
    Expect(app.WaitExit(kExitTimeoutMs, &code), "the probe still runs after OK");
    Expect(code == 1, "the probe ended with exit code " + std::to_string(code) + ", not 1");
  };
}

// The creation guard's box, up while the window behind it fails to paint, waits for its answer
// and is taken at its word: Cancel ends the probe with 0; OK goes on to the paint's failure, the
// fatal box.
CaseBody BoxWaitsUnderFailingPaint(int answer) {
  return [answer](Suite& suite, App& app) {
    HWND box = ProbeBoxWaits(
        suite, app,
        {L"an error shown while the window's paints fail.\r\n\r\nPress OK to ignore and risk "
         L"data corruption.\r\nPress Cancel to kill the program.",
         {IDOK, IDCANCEL}, kProbeTitle});
    AnswerMessageBox(box, answer);
    if (answer == IDCANCEL)
      ExpectExitZero(app, "Cancel in the error box");
    else
      FatalBoxWaits(L"paint failed: under a message box.")(suite, app);
  };
}

// ---- What fonts and colours mean, on screen: the probe's table (tests/probe/fonts_and_colours.h)

namespace fc = fonts_and_colours;

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0}) d = std::max(d, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
  return d;
}

// The pixel of `box` farthest from `background`: the full-strength ink of text on it.
std::uint32_t FarthestFrom(const Image& image, const Box& box, std::uint32_t background) {
  std::uint32_t best = background;
  int best_distance = -1;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (int d = ChannelDistance(image.At(x, y), background); d > best_distance)
        best = image.At(x, y), best_distance = d;
  return best;
}

// What differs from `background` by half the strongest difference or more, relative to the
// box's top-left; empty when nothing does.
Box InkBox(const Image& image, const Box& box, std::uint32_t background) {
  int strongest = ChannelDistance(FarthestFrom(image, box, background), background);
  Box ink{box.right, box.bottom, box.left, box.top};
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (strongest && 2 * ChannelDistance(image.At(x, y), background) >= strongest) {
        ink.left = std::min(ink.left, x), ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1), ink.bottom = std::max(ink.bottom, y + 1);
      }
  if (ink.left >= ink.right) return Box{};
  return Box{ink.left - box.left, ink.top - box.top, ink.right - box.left, ink.bottom - box.top};
}

std::string BoxText(const Box& b) {
  return std::to_string(b.right - b.left) + "x" + std::to_string(b.bottom - b.top) + " at " +
         std::to_string(b.left) + "," + std::to_string(b.top);
}

// kText drawn by GDI itself, black on white, in the font the row means: the message font's face
// where it names none, and an em (a negative height), a cell (a positive one) or the message
// font's height.
Image ReferenceText(const fc::FontRow& row, int width, int height) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  Expect(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0),
         "SystemParametersInfoW(SPI_GETNONCLIENTMETRICS) failed");
  LOGFONTW font{};
  font.lfHeight = row.size == fc::Size::kEm     ? -row.pixels
                  : row.size == fc::Size::kCell ? row.pixels
                                                : metrics.lfMessageFont.lfHeight;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  if (*row.face)
    MultiByteToWideChar(CP_UTF8, 0, row.face, -1, font.lfFaceName, LF_FACESIZE);
  else
    wcscpy(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
  HFONT hfont = CreateFontIndirectW(&font);
  Expect(hfont != nullptr, "cannot make the reference text's font");
  std::wstring text(fc::kText, fc::kText + sizeof fc::kText - 1);
  Image image = DrawImage(nullptr, width, height, "the reference text", [&](HDC dc) {
    HGDIOBJ old_font = SelectObject(dc, hfont);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    ExtTextOutW(dc, 0, 0, 0, nullptr, text.data(), UINT(text.size()), nullptr);
    SelectObject(dc, old_font);
    return true;
  });
  DeleteObject(hfont);
  return image;
}

// Each colour row fills its swatch with the colour and writes in it; each font row's text has
// the ink of the same text that GDI draws in the font the row means.
void CheckFontsAndColours(Suite& suite, App& app) {
  app.WaitForWindow(kProbeTitle, kWindowTimeoutMs);
  Image shot = CaptureSettled(app.window());
  Expect(shot.width == fc::kClientWidth && shot.height == fc::kClientHeight,
         "the probe's client is " + std::to_string(shot.width) + "x" + std::to_string(shot.height));
  auto rgb = [](const fc::Shown& s) { return s.system ? ToRgb(GetSysColor(int(s.value))) : s.value; };
  auto box = [](const gfx::Rect& r) { return Box{r.left, r.top, r.right, r.bottom}; };
  std::string wrong;
  auto note = [&wrong](const std::string& what) { wrong += (wrong.empty() ? "" : "; ") + what; };
  int row = 0;
  for (const fc::ColourRow& colour : fc::kColourRows) {
    Difference fill = CompareToColor(shot, box(fc::SwatchOf(row)), rgb(colour.fill));
    if (fill.found) note(std::string(colour.name) + " fills " + Describe(fill));
    std::uint32_t text = FarthestFrom(shot, box(fc::BandOf(row)), fc::kBandGrey);
    if (ChannelDistance(text, rgb(colour.text)) > 8)
      note(std::string(colour.name) + " writes in " + Hex(text) + ", not " + Hex(rgb(colour.text)));
    ++row;
  }
  row = 0;
  const std::uint32_t form = FormColour();
  for (const fc::FontRow& font : fc::kFontRows) {
    Box place = box(fc::TextBoxOf(row++));
    Box got = InkBox(shot, place, form);
    Box want = InkBox(ReferenceText(font, place.right - place.left, place.bottom - place.top),
                      Box{0, 0, place.right - place.left, place.bottom - place.top}, 0xFFFFFF);
    if (got.left != want.left || got.top != want.top || got.right != want.right ||
        got.bottom != want.bottom)
      note(std::string(font.name) + "'s ink is " + BoxText(got) + ", GDI's " + BoxText(want));
  }
  if (!wrong.empty()) suite.FailWithCapture(wrong, shot);
  PostMessageW(app.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ExpectExitZero(app, "WM_SYSCOMMAND SC_CLOSE");
}

// ---- the caption under the user's colours ----

// Common controls 6, as the program's own manifest asks for: the BUTTON the theme draws.
const char kCommonControls6Manifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
    "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" processorArchitecture=\"*\" "
    "publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/></dependentAssembly></dependency>"
    "</assembly>\r\n";

// A real push button of the driver's, with the program's caption and size, below its window:
// of common controls 6 (drawn by the theme) or user32's own (the classic face).
class ControlButton {
 public:
  // `dir`: where the manifest of common controls 6 is written; empty: user32's button.
  explicit ControlButton(const std::wstring& dir) {
    if (dir.empty()) {
      Create();
      return;
    }
    std::wstring manifest = dir + L"\\common-controls-6.manifest";
    {
      UniqueHandle file(CreateFileW(manifest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD wrote = 0;
      if (file.get() == INVALID_HANDLE_VALUE ||
          !WriteFile(file.get(), kCommonControls6Manifest, DWORD(sizeof kCommonControls6Manifest - 1),
                     &wrote, nullptr))
        throw Failure("cannot write " + Narrow(manifest) + ": " + LastErrorText());
    }
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.lpSource = manifest.c_str();
    context_ = CreateActCtxW(&request);
    DeleteFileW(manifest.c_str());
    if (context_ == INVALID_HANDLE_VALUE)
      throw Failure("CreateActCtxW of common controls 6 failed: " + LastErrorText());
    ULONG_PTR cookie = 0;
    if (!ActivateActCtx(context_, &cookie))
      throw Failure("ActivateActCtx failed: " + LastErrorText());
    LoadLibraryW(L"comctl32.dll");  // registers its BUTTON in the context
    try {
      Create();
    } catch (...) {
      DeactivateActCtx(0, cookie);
      ReleaseActCtx(context_);
      throw;
    }
    DeactivateActCtx(0, cookie);
  }
  ~ControlButton() {
    DestroyWindow(hwnd_);
    if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
  }
  ControlButton(const ControlButton&) = delete;
  ControlButton& operator=(const ControlButton&) = delete;
  // Its pixels as it paints them now (its thread is the driver's: painted here).
  Image Capture() {
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return CaptureClient(hwnd_);
  }

 private:
  void Create() {
    hwnd_ = CreateWindowExW(0, L"BUTTON", kCaption, WS_POPUP | WS_VISIBLE | BS_PUSHBUTTON, 0,
                            GetSystemMetrics(SM_CYSCREEN) - kButton.bottom + kButton.top - 40,
                            kButton.right - kButton.left, kButton.bottom - kButton.top, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) throw Failure("CreateWindowExW of a BUTTON failed: " + LastErrorText());
    SendMessageW(hwnd_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  }
  HANDLE context_ = INVALID_HANDLE_VALUE;
  HWND hwnd_ = nullptr;
};

// The contrast ratio (1 to 21) of the caption's full-strength ink to the face around it: the
// face is the most common colour of `box`, the ink the pixel farthest from it.
std::uint32_t MostCommon(const Image& shot, const Box& box) {
  std::map<std::uint32_t, long> counts;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) ++counts[shot.At(x, y)];
  auto most = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > most->second) most = it;
  return most->first;
}

double CaptionContrast(const Image& shot, const Box& box) {
  const std::uint32_t face = MostCommon(shot, box);
  auto luminance = [](std::uint32_t rgb) {
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      double c = (rgb >> (16 - 8 * i) & 255) / 255.0;
      sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  double a = luminance(face), b = luminance(FarthestFrom(shot, box, face));
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Under a black and white scheme (set before the start) the caption reads as well as a real
// button's does: beside a themed one with the theme on, a classic one with it off. The faces
// show the set-up: the theme's is not the scheme's black, the classic one is.
void CheckCaptionAsRealButton(Suite& suite, App& app, bool themed) {
  ControlButton control(themed ? suite.NewDir(L"control-" + std::to_wstring(GetTickCount()))
                               : std::wstring());
  Prepare(app);
  Image shot = CaptureSettled(app.window());
  Image reference = control.Capture();
  // The right half inside the frames: the caption's end and the face around it (the glyph lies
  // in the left half).
  const int middle = (kButton.left + kButton.right) / 2;
  const Box inside_ours{middle, kButton.top + 4, kButton.right - 4, kButton.bottom - 4};
  const Box inside_control{reference.width / 2, 4, reference.width - 4, reference.height - 4};
  const std::uint32_t control_face = MostCommon(reference, inside_control);
  const std::uint32_t our_face = MostCommon(shot, inside_ours);
  Expect((control_face == 0) != themed && (our_face == 0) != themed,
         std::string("the faces are ") + Hex(our_face) + " (ours) and " + Hex(control_face) +
             " (the control's): not " + (themed ? "themed" : "the classic one") +
             " under a black face colour");
  double ours = CaptionContrast(shot, inside_ours);
  double theirs = CaptionContrast(reference, inside_control);
  char text[160];
  std::snprintf(text, sizeof text, "the caption's contrast is %.2f:1, a real button's %.2f:1",
                ours, theirs);
  if (ours < theirs * 0.8 || ours < 3.0) suite.FailWithCapture(text, shot, &reference);
}

Setup BlackAndWhiteAtStart(bool themed) {
  return [themed](Suite&, Fixture& fixture) {
    if (!themed) fixture.theme_off = std::make_unique<ThemeOff>();
    fixture.scheme = std::make_unique<BlackAndWhiteScheme>();
    fixture.scheme->Apply();
  };
}

// The program's cases; a 32-bit program also has those of a 32-bit address space.
std::vector<Case> AllCases(bool program_is_32_bit) {
  const Instance shared = Instance::kShared, own = Instance::kOwn, started = Instance::kOwnStarted;
  std::vector<Case> cases = {
      {"title", shared, {}, CheckTitle},
      {"style", shared, {}, CheckStyle},
      {"client-size", shared, {}, CheckClientSize},
      {"centred", shared, {}, CheckCentred},
      {"task-bar", shared, {}, CheckTaskBar},
      {"picture", shared, {}, CheckPicture},
      {"strips", shared, {}, CheckStrips},
      {"button-face", shared, {}, CheckButtonFace},
      {"button-press-release", shared, {}, CheckButtonPressRelease},
      {"button-release-outside", shared, {}, CheckButtonReleaseOutside},
      {"clicks-outside-button", shared, {}, CheckClicksOutsideButton},
      {"keys", shared, {}, CheckKeys},
      {"minimise-restore", shared, {}, CheckMinimiseRestore},
      {"accessibility-client", shared, {}, CheckAccessibleClient},
      {"accessibility-items", shared, {}, CheckAccessibleItems},
      {"accessibility-hit-test", shared, {}, CheckAccessibleHitTest},
      {"accessibility-states", shared, {}, CheckAccessibleStates},
      {"accessibility-default-action", shared, {}, CheckAccessibleDefaultAction},
      {"accessibility-message-at-front", shared, {}, CheckAccessibleMessageAtFront},
      {"accessibility-message-on-opening", started, {}, CheckAccessibleMessageOnOpening},
      {"close-box", own, {}, CloseWithCloseBox},
      {"close-alt-f4", own, {}, CloseWithAltF4},
      {"close-sc-close", own, {}, CloseWithSysCommand},
      {"close-system-menu-keys", own, {}, CloseWithSystemMenuKeys},
      {"marker-none", own, NoMarker, CheckStartsNormally},
      {"marker-empty", own, EmptyMarker, CheckStartsNormally},
      {"marker-is-directory", own, MarkerIsDirectory, CheckStartsNormally},
      {"marker-in-subfolder", own, MarkerInSubfolder, CheckStartsNormally},
      {"marker-next-to-program", own, MarkerNextToProgram, CheckStartsNormally},
      {"marker-50mib-ini", own, LargeMarker, CheckStartsNormally},
      {"marker-random-bytes", own, RandomBytesMarker, CheckStartsNormally},
      {"marker-unreadable-ok", started, UnreadableMarker, CheckUnreadableMarkerOk},
      {"marker-unreadable-cancel", started, UnreadableMarker, CheckUnreadableMarkerCancel},
      {"startup-failure-box", started, BrokenDescription, CheckStartupFailureBox},
      {"start-minimised", own, StartedWith(SW_SHOWMINIMIZED),
       [](Suite& suite, App& app) { CheckStartsMinimised(suite, app, true); }},
      {"start-minimised-no-activation", own, StartedWith(SW_SHOWMINNOACTIVE),
       [](Suite& suite, App& app) { CheckStartsMinimised(suite, app, false); }},
      {"start-maximised", own, StartedWith(SW_SHOWMAXIMIZED), CheckNotMaximised},
      {"caption-black-and-white-themed", own, BlackAndWhiteAtStart(true),
       [](Suite& suite, App& app) { CheckCaptionAsRealButton(suite, app, true); }},
      {"caption-black-and-white-classic", own, BlackAndWhiteAtStart(false),
       [](Suite& suite, App& app) { CheckCaptionAsRealButton(suite, app, false); }},
      // Under Wine the attribute query fails for these two: the program finds no marker.
      {"marker-fifo", own, UnixMarker(L"fifo"), CheckStartsNormally},
      {"marker-dev-zero-link", own, UnixMarker(L"dev-zero"), CheckStartsNormally},
      // Read regardless, they are refused, not opened for reading.
      {"probe-reads-fifo-ok", started, ProbeReadsUnixMarker(L"fifo"), ProbeMarkerBoxAnswered(IDOK)},
      {"probe-reads-fifo-cancel", started, ProbeReadsUnixMarker(L"fifo"),
       ProbeMarkerBoxAnswered(IDCANCEL)},
      {"probe-reads-dev-zero-link-ok", started, ProbeReadsUnixMarker(L"dev-zero"),
       ProbeMarkerBoxAnswered(IDOK)},
      {"probe-reads-dev-zero-link-cancel", started, ProbeReadsUnixMarker(L"dev-zero"),
       ProbeMarkerBoxAnswered(IDCANCEL)},
      // A paint failing in window creation, in the first paint, in a message box's loop.
      {"probe-paint-fails-in-creation", started, RunProbe(L"paint-fails-in-creation"),
       FatalBoxWaits(L"paint failed: during window creation.")},
      {"probe-first-paint-fails", started, RunProbe(L"first-paint-fails"),
       FatalBoxWaits(L"paint failed: first paint.")},
      {"probe-paint-fails-under-box-ok", started, RunProbe(L"paint-fails-under-box"),
       BoxWaitsUnderFailingPaint(IDOK)},
      {"probe-paint-fails-under-box-cancel", started, RunProbe(L"paint-fails-under-box"),
       BoxWaitsUnderFailingPaint(IDCANCEL)},
      {"probe-fonts-and-colours", started, RunProbe(L"fonts-and-colours"), CheckFontsAndColours},
  };
  if (program_is_32_bit)
    cases.push_back({"marker-too-large-ok", started, TooLargeMarker, CheckTooLargeMarker});
  return cases;
}

bool Is32BitProgram(const std::wstring& exe) {
  DWORD type = 0;
  return GetBinaryTypeW(exe.c_str(), &type) && type == SCS_32BIT_BINARY;
}

// Runs one case; returns the failure text, empty on success.
std::string RunCase(Suite& suite, const Case& c) {
  suite.set_current_case(c.name);
  try {
    if (c.instance != Instance::kShared) {
      suite.DropShared();  // one instance at a time: a closing window hands activation on
      if (c.setup) suite.PlainLook();  // taken in a launch of its own, so before this one
      Fixture fixture = suite.NewFixture();
      if (c.setup) c.setup(suite, fixture);
      {
        std::unique_ptr<App> app =
            c.instance == Instance::kOwn
                ? suite.Launch(fixture)
                : App::Start(fixture.exe, fixture.work_dir, fixture.arguments,
                             fixture.show_command);
        c.body(suite, *app);
      }  // ended here if still running
      fixture.held.clear();
      for (const FileState& before : fixture.guarded) {
        std::string change = FileStateChange(before, ReadFileState(before.path));
        Expect(change.empty(), change);
      }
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
    if (c.instance == Instance::kShared) suite.DropShared();  // its state is unknown now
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
    if (arg == L"--probe" && value(&options.probe)) continue;
    if (arg == L"--unix-markers" && value(&options.unix_markers)) continue;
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
                 "usage: e2e-driver --exe PATH --picture PNG [--probe PATH] "
                 "[--unix-markers DIR] [--artifacts DIR] [--work-dir DIR] [--only NAME,...] "
                 "[--list]\n");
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
  std::vector<Case> cases = AllCases(Is32BitProgram(options->exe));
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
  // A 32-bit program runs under emulation here, which now and then crashes it on its own (one
  // start in some dozens, in Wine's RPC threads as a rule): a case that fails on it runs once
  // more, and both runs are reported. A fault of the program's fails both.
  const bool emulated = Is32BitProgram(options->exe);
  Suite suite(*options);
  int passed = 0, failed = 0;
  std::string rerun;
  for (const Case& c : cases) {
    if (!Wanted(*options, c.name)) continue;
    DWORD start = GetTickCount();
    std::string failure = RunCase(suite, c);
    if (!failure.empty() && emulated) {
      std::printf("RERUN %s (%.1f s): %s\n", c.name.c_str(), (GetTickCount() - start) / 1000.0,
                  failure.c_str());
      rerun += (rerun.empty() ? "" : ", ") + c.name;
      start = GetTickCount();
      failure = RunCase(suite, c);
    }
    double seconds = (GetTickCount() - start) / 1000.0;
    if (failure.empty()) {
      ++passed;
      std::printf("PASS %s (%.1f s)\n", c.name.c_str(), seconds);
    } else {
      ++failed;
      std::printf("FAIL %s (%.1f s): %s\n", c.name.c_str(), seconds, failure.c_str());
    }
    std::fflush(stdout);
  }
  suite.RemoveWorkDirs();
  std::string startup = suite.StartupReport();
  if (!startup.empty()) std::printf("%s\n", startup.c_str());
  if (!rerun.empty()) std::printf("run twice, under emulation: %s\n", rerun.c_str());
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace e2e

int wmain(int argc, wchar_t** argv) { return e2e::Run(argc, argv); }
