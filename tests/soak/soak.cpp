// soak.exe: starts, shows and closes fennrake.exe many times inside Wine, with no marker file,
// an empty one and a 1 MB one in turn; each run must end with 0, show no error box and leave
// the marker file's bytes as they were.
//   soak.exe --exe FENNRAKE.EXE --dir WORK_DIR [--cycles N]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/window_layout.h"

namespace {

// Drives a real process over and over, and checks the working directory as well as the program
// itself. The cycle number picks the marker state; wmain prepares the file, hands control to
// Cycle, then reads the file back. Cycle reports trouble by throwing, and wmain turns each kind of
// failure into one string, where empty means the cycle passed. A failed cycle is counted and
// printed but does not stop the loop; the total decides the exit code.
constexpr wchar_t kTitle[] = L"" LAYOUT_TITLE;
constexpr wchar_t kMarker[] = L"aprilfools.txt";

// The order matters: wmain casts i % 3 to this type, so i = 0 runs without a file, 1 with an empty
// one, 2 with the large one, and 3 without again.
enum class Marker { kNone, kEmpty, kLarge };
const char* Describe(Marker m) {
  return m == Marker::kNone ? "no file" : m == Marker::kEmpty ? "empty file" : "1 MB file";
}

// 1 MiB of settings text: sections of keys, some with escapes, CRLF and LF line ends.
std::string LargeMarkerText() {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) {
    if (i % 64 == 0) text += "[section" + std::to_string(i / 64) + "]\r\n";
    // The value holds a backslash and an n, not a line break: key 1 reads "value\n7919" and ends
    // in LF, while even keys end in CRLF.
    text += "key" + std::to_string(i) + " = value\\n" + std::to_string(i * 7919) +
            (i % 2 ? "\n" : "\r\n");
  }
  // The last line may overshoot, so the text is cut to exactly 1048576 bytes, even in mid-line.
  text.resize(1u << 20);
  return text;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as failure; for the empty marker 0 == 0 holds.
  return ok && written == bytes.size();
}

bool ReadBytes(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes->append(chunk, got);
  CloseHandle(file);
  return true;
}

// One start -> show -> close; throws e2e::Failure with what went wrong.
void Cycle(const std::wstring& exe, const std::wstring& dir) {
  auto app = e2e::App::Launch(exe, dir, kTitle, 20000);
  // #32770 is the system's dialog class, which message boxes use. The message is built before
  // Expect is called, so MessageBoxText also runs on a good window.
  e2e::Expect(e2e::ClassName(app->window()) != L"#32770",
              "an error box came up instead of the window: \"" +
                  e2e::Narrow(e2e::MessageBoxText(app->window())) + "\"");
  if (HWND box = e2e::FindMessageBox(app->pid(), 150))
    throw e2e::Failure("an error box is open: \"" + e2e::Narrow(e2e::MessageBoxText(box)) + "\"");
  e2e::SyncWith(app->window());
  // Posted rather than sent: a send would block here while the program handles the close, and the
  // time limit below would never start.
  e2e::Expect(PostMessageW(app->window(), WM_CLOSE, 0, 0) != 0,
              "cannot post WM_CLOSE: " + e2e::LastErrorText());
  DWORD code = 0;
  if (!app->WaitExit(10000, &code)) {
    HWND box = e2e::FindMessageBox(app->pid(), 0);
    throw e2e::Failure(box ? "an error box is open at close: \"" +
                                 e2e::Narrow(e2e::MessageBoxText(box)) + "\""
                           : std::string("the program did not exit within 10 s of WM_CLOSE"));
  }
  e2e::Expect(code == 0, "exit code " + std::to_string(code));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring exe, dir;
  int cycles = 100;
  // Options are read in pairs: a last one without a value is ignored, and an unknown one is
  // skipped with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring arg = argv[i];
    if (arg == L"--exe") exe = argv[i + 1];
    else if (arg == L"--dir") dir = argv[i + 1];
    else if (arg == L"--cycles") cycles = _wtoi(argv[i + 1]);
  }
  // _wtoi gives 0 for text that is no number, so that ends in the usage message too.
  if (exe.empty() || dir.empty() || cycles <= 0) {
    std::fprintf(stderr, "usage: soak.exe --exe FENNRAKE.EXE --dir WORK_DIR [--cycles N]\n");
    return 2;
  }
  const std::wstring marker = dir + L"\\" + kMarker;
  const std::string large = LargeMarkerText(), empty;
  int passed = 0, failed = 0;
  DWORD start = GetTickCount();
  for (int i = 0; i < cycles; ++i) {
    Marker kind = Marker(i % 3);
    const std::string& bytes = kind == Marker::kLarge ? large : empty;
    std::string failure;
    // The previous cycle may have left its marker, which would spoil a run meant to have none.
    DeleteFileW(marker.c_str());
    if (kind != Marker::kNone && !WriteBytes(marker, bytes)) {
      failure = "cannot write the marker file";
    } else {
      try {
        Cycle(exe, dir);
      } catch (const std::exception& e) {
        failure = e.what();
      }
      std::string after;
      bool present = ReadBytes(marker, &after);
      // The first failure is kept: what Cycle threw is not overwritten by the state of the file.
      if (failure.empty() && kind == Marker::kNone && present)
        failure = "a marker file appeared";
      else if (failure.empty() && kind != Marker::kNone && (!present || after != bytes))
        failure = present ? "the marker file's bytes changed" : "the marker file is gone";
    }
    if (failure.empty()) {
      ++passed;
    } else {
      ++failed;
      std::printf("cycle %d (%s): FAILED: %s\n", i + 1, Describe(kind), failure.c_str());
    }
    // With 30 cycles this prints after 25 and 30. The unsigned subtraction stays right when the
    // tick count wraps once.
    if ((i + 1) % 25 == 0 || i + 1 == cycles)
      std::printf("%d/%d cycles, %lu s\n", i + 1, cycles, (GetTickCount() - start) / 1000);
    std::fflush(stdout);
  }
  DeleteFileW(marker.c_str());
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
