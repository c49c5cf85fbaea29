// bench.exe: measures programs inside Wine, interleaved: start-up to the first complete picture
// and the working set then, idle CPU, repaints of the whole client and of the button. Prints
// one JSON object (milliseconds and bytes) on stdout; bench/run.sh and bench/breakdown.sh turn
// it into their tables.
//   bench.exe --dir WORK_DIR --program NAME=EXE [--program NAME=EXE ...] [--runs N]
//             [--idle-seconds S] [--repaints N] [--startup-only]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/window_layout.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A started program and its main window.
class Program {
 public:
  Program(const std::wstring& exe, const std::wstring& dir) {
    std::wstring command_line = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = Now();
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.c_str(), &startup, &process_))
      throw e2e::Failure("cannot start " + e2e::Narrow(exe) + ": " + e2e::LastErrorText());
  }
  ~Program() {
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  double started() const { return started_; }
  HANDLE process() const { return process_.hProcess; }

  // The visible main window, polled for every millisecond or so; null while there is none.
  HWND PollWindow() {
    if (!window_)
      for (HWND h : e2e::VisibleTopLevelWindows(process_.dwProcessId))
        if (e2e::ClassName(h) != L"#32770") window_ = h;
    return window_;
  }
  HWND WaitWindow(DWORD timeout_ms) {
    for (DWORD start = GetTickCount(); !PollWindow(); Sleep(1)) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0)
        throw e2e::Failure("the program exited before showing its window");
      if (GetTickCount() - start > timeout_ms) throw e2e::Failure("no window within the time");
    }
    return window_;
  }

  double CpuMs() const {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process_.hProcess, &created, &exited, &kernel, &user);
    auto ms = [](FILETIME f) {
      return double(ULONGLONG(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
  }
  PROCESS_MEMORY_COUNTERS Memory() const {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    K32GetProcessMemoryInfo(process_.hProcess, &m, sizeof m);
    return m;
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
  double started_ = 0;
};

// What the client shows once painting is done, from a run of its own.
e2e::Image SettledPicture(const std::wstring& exe, const std::wstring& dir) {
  Program p(exe, dir);
  HWND hwnd = p.WaitWindow(30000);
  Sleep(500);
  return e2e::CaptureSettled(hwnd);
}

// A whole file, read to its end (for /proc, whose files have no size).
std::string ReadWhole(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);
  return text;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// CPU time, in milliseconds, that the Linux process behind a Wine process started from `exe`
// has used so far, all its threads (their schedstat: nanoseconds, unlike the clock ticks
// GetProcessTimes reports under Wine); -1 when it is not found. Wine shows the Windows command
// line as the process's, which begins with the program; the prefix in its environment tells
// our session's from others'.
double LinuxCpuMs(const std::wstring& exe) {
  static const std::string prefix = [] {
    const char* p = std::getenv("WINEPREFIX");
    return p ? std::string("WINEPREFIX=") + p + '\0' : std::string();
  }();
  const std::string wanted = Lower(e2e::Narrow(exe));
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
  if (find == INVALID_HANDLE_VALUE) return -1;
  double cpu_ms = -1;
  do {
    std::wstring pid = entry.cFileName;
    if (pid.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    std::wstring dir = L"Z:\\proc\\" + pid;
    std::string command = Lower(ReadWhole(dir + L"\\cmdline"));
    if (command.rfind(wanted, 0) != 0 && command.rfind('"' + wanted, 0) != 0) continue;
    if (!prefix.empty() && ReadWhole(dir + L"\\environ").find(prefix) == std::string::npos)
      continue;
    WIN32_FIND_DATAW task;
    HANDLE tasks = FindFirstFileW((dir + L"\\task\\*").c_str(), &task);
    if (tasks == INVALID_HANDLE_VALUE) continue;
    double ns = 0;
    do {
      if (task.cFileName[0] == L'.') continue;
      ns += std::strtod(
          ReadWhole(dir + L"\\task\\" + task.cFileName + L"\\schedstat").c_str(), nullptr);
    } while (FindNextFileW(tasks, &task));
    FindClose(tasks);
    cpu_ms = ns / 1e6;
    break;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return cpu_ms;
}

struct Startup {
  double ms;      // from CreateProcess to the picture on screen
  double cpu_ms;  // the process's CPU time by then (-1: unknown)
  double working_set;
};

// Row y of an image, as an image.
e2e::Image RowOf(const e2e::Image& image, int y) {
  e2e::Image row;
  row.width = image.width;
  row.height = 1;
  const auto first = image.px.begin() + std::ptrdiff_t(y) * image.width;
  row.px.assign(first, first + image.width);
  return row;
}

// One start until the client shows `picture`; the working set once it has settled.
// Reading the whole client takes some 15 ms under Wine, too coarse a clock for a start-up, so
// two rows of it are polled, read in about a millisecond: the row through the button's caption,
// which the programs draw last, and the bottom row. The start-up ends when both show what
// `picture` shows there, as long as the whole client, read next, is `picture`.
Startup StartOnce(const std::wstring& exe, const std::wstring& dir, const e2e::Image& picture) {
  const int caption_row = LAYOUT_BUTTON_BOUNDS_Y + LAYOUT_BUTTON_BOUNDS_HEIGHT / 2;
  const int bottom_row = picture.height - 1;
  const e2e::Image caption = RowOf(picture, caption_row), bottom = RowOf(picture, bottom_row);
  auto row = [&](HWND hwnd, int y) {
    return e2e::CaptureClientRect(hwnd, {0, y, picture.width, y + 1});
  };
  Program p(exe, dir);
  for (DWORD start = GetTickCount();; Sleep(1)) {
    if (GetTickCount() - start > 30000) throw e2e::Failure("the picture did not appear in 30 s");
    HWND hwnd = p.PollWindow();
    if (!hwnd || row(hwnd, caption_row) != caption || row(hwnd, bottom_row) != bottom) continue;
    Startup s;
    s.ms = Now() - p.started();
    s.cpu_ms = LinuxCpuMs(exe);
    if (e2e::CaptureClient(hwnd) != picture) continue;
    Sleep(300);
    e2e::SyncWith(hwnd);
    s.working_set = double(p.Memory().WorkingSetSize);
    return s;
  }
}

// Milliseconds per repaint of `area` (null: the whole client): invalidate it, wait until the
// update region is empty (the paint has begun) and a sent no-op has come back (the paint is over).
double RepaintMs(HWND hwnd, int repaints, const RECT* area) {
  e2e::SyncWith(hwnd);
  double start = Now();
  for (int i = 0; i < repaints; ++i) {
    InvalidateRect(hwnd, area, FALSE);
    while (GetUpdateRect(hwnd, nullptr, FALSE)) SwitchToThread();
    e2e::SyncWith(hwnd);
  }
  return (Now() - start) / repaints;
}

std::string Json(const std::vector<double>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "%s%.3f", i ? ", " : "", v[i]);
    s += n;
  }
  return s + "]";
}

struct Measured {
  std::string name;
  std::wstring exe;
  e2e::Image picture;
  std::vector<double> startup, startup_cpu, working_set, repaint, button_repaint;
  double idle_cpu = 0;
  long paints_counted = -1;  // -1: the program does not count its paints
};

// Paints so far, for programs that answer WM_APP with their count (the anchors); 0 from others.
long PaintCount(HWND hwnd) {
  DWORD_PTR count = 0;
  SendMessageTimeoutW(hwnd, WM_APP, 0, 0, SMTO_NORMAL, 5000, &count);
  return long(count);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<Measured> programs;
  std::wstring dir;
  int runs = 15, idle_seconds = 10, repaints = 200;
  bool startup_only = false;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--startup-only") {
      startup_only = true;
      continue;
    }
    if (i + 1 == argc) break;
    std::wstring value = argv[++i];
    if (arg == L"--program" && value.find(L'=') != std::wstring::npos) {
      Measured m;
      m.name = e2e::Narrow(value.substr(0, value.find(L'=')));
      m.exe = value.substr(value.find(L'=') + 1);
      programs.push_back(std::move(m));
    } else if (arg == L"--dir") dir = value;
    else if (arg == L"--runs") runs = _wtoi(value.c_str());
    else if (arg == L"--idle-seconds") idle_seconds = _wtoi(value.c_str());
    else if (arg == L"--repaints") repaints = _wtoi(value.c_str());
  }
  if (programs.empty() || dir.empty() || runs <= 0 || repaints <= 0) {
    std::fprintf(stderr, "usage: bench.exe --dir WORK_DIR --program NAME=EXE [--program ...] "
                         "[--runs N] [--idle-seconds S] [--repaints N] [--startup-only]\n");
    return 2;
  }
  const std::size_t n = programs.size();
  try {
    e2e::MouseMoveToScreen(1, 1);  // nothing hovered
    for (Measured& m : programs) m.picture = SettledPicture(m.exe, dir);

    // Start-up, interleaved, the order rotated every round; a first round warms the caches and
    // is not counted.
    for (int round = -1; round < runs; ++round)
      for (std::size_t k = 0; k < n; ++k) {
        Measured& m = programs[(std::size_t(round + 1) + k) % n];
        Startup s = StartOnce(m.exe, dir, m.picture);
        if (round < 0) continue;
        m.startup.push_back(s.ms);
        if (s.cpu_ms >= 0) m.startup_cpu.push_back(s.cpu_ms);
        m.working_set.push_back(s.working_set);
      }
    std::fprintf(stderr, "bench: start-up done\n");

    if (!startup_only) {
      // Idle CPU, all shown side by side over the same seconds.
      {
        std::vector<std::unique_ptr<Program>> running;
        std::vector<double> before;
        for (Measured& m : programs) running.push_back(std::make_unique<Program>(m.exe, dir));
        for (auto& p : running) e2e::CaptureSettled(p->WaitWindow(30000));
        Sleep(1000);
        for (auto& p : running) before.push_back(p->CpuMs());
        Sleep(DWORD(idle_seconds) * 1000);
        for (std::size_t k = 0; k < n; ++k) programs[k].idle_cpu = running[k]->CpuMs() - before[k];
      }
      std::fprintf(stderr, "bench: idle done\n");

      // Repaints, three rounds interleaved; the anchors count their paints as a check.
      for (int round = 0; round < 3; ++round)
        for (Measured& m : programs) {
          Program p(m.exe, dir);
          HWND hwnd = p.WaitWindow(30000);
          e2e::CaptureSettled(hwnd);
          long before = PaintCount(hwnd);
          m.repaint.push_back(RepaintMs(hwnd, repaints, nullptr));
          long counted = PaintCount(hwnd) - before;
          if (counted > 0) m.paints_counted = counted;
          const RECT button{LAYOUT_BUTTON_BOUNDS};
          m.button_repaint.push_back(RepaintMs(hwnd, repaints, &button));
        }
      std::fprintf(stderr, "bench: repaint done\n");
    }

    std::printf("{\n  \"programs\": [\n");
    for (std::size_t k = 0; k < n; ++k) {
      const Measured& m = programs[k];
      std::printf("    {\n      \"name\": \"%s\",\n", m.name.c_str());
      std::printf("      \"startup_ms\": %s,\n", Json(m.startup).c_str());
      std::printf("      \"startup_ms_median\": %.3f,\n", Median(m.startup));
      std::printf("      \"startup_cpu_ms\": %s,\n", Json(m.startup_cpu).c_str());
      std::printf("      \"startup_cpu_ms_median\": %.3f,\n", Median(m.startup_cpu));
      std::printf("      \"working_set_bytes_median\": %.0f", Median(m.working_set));
      if (!startup_only) {
        std::printf(",\n      \"idle_cpu_ms\": %.3f,\n", m.idle_cpu);
        std::printf("      \"repaint_ms\": %s,\n", Json(m.repaint).c_str());
        std::printf("      \"repaint_ms_median\": %.4f,\n", Median(m.repaint));
        std::printf("      \"button_repaint_ms\": %s,\n", Json(m.button_repaint).c_str());
        std::printf("      \"button_repaint_ms_median\": %.4f,\n", Median(m.button_repaint));
        std::printf("      \"paints_counted\": %ld", m.paints_counted);
      }
      std::printf("\n    }%s\n", k + 1 < n ? "," : "");
    }
    std::printf("  ],\n  \"runs\": %d,\n  \"idle_seconds\": %d,\n  \"repaints\": %d\n}\n", runs,
                idle_seconds, repaints);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 1;
  }
}
