// bench.exe: measures fennrake.exe against bench-baseline.exe inside Wine, the two interleaved:
// start-up to the first complete picture, idle CPU, full repaints and working set. Prints one
// JSON object (milliseconds and bytes) on stdout; bench/run.sh turns it into the table.
//   bench.exe --exe FENNRAKE.EXE --baseline BASELINE.EXE --dir WORK_DIR [--runs N]
//             [--idle-seconds S] [--repaints N]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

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

// Milliseconds from CreateProcess to the client showing `picture`; the working set then.
double StartupMs(const std::wstring& exe, const std::wstring& dir, const e2e::Image& picture,
                 std::vector<double>* working_set) {
  Program p(exe, dir);
  for (DWORD start = GetTickCount();; Sleep(1)) {
    if (GetTickCount() - start > 30000) throw e2e::Failure("the picture did not appear in 30 s");
    HWND hwnd = p.PollWindow();
    if (!hwnd || e2e::CaptureClient(hwnd) != picture) continue;
    double ms = Now() - p.started();
    Sleep(300);
    e2e::SyncWith(hwnd);
    working_set->push_back(double(p.Memory().WorkingSetSize));
    return ms;
  }
}

// Milliseconds per full repaint: invalidate the whole client, wait until the update region is
// empty (the paint has begun) and a sent no-op has come back (the paint is over).
double RepaintMs(HWND hwnd, int repaints) {
  e2e::SyncWith(hwnd);
  double start = Now();
  for (int i = 0; i < repaints; ++i) {
    InvalidateRect(hwnd, nullptr, FALSE);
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring exe, baseline, dir;
  int runs = 15, idle_seconds = 10, repaints = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring arg = argv[i], value = argv[i + 1];
    if (arg == L"--exe") exe = value;
    else if (arg == L"--baseline") baseline = value;
    else if (arg == L"--dir") dir = value;
    else if (arg == L"--runs") runs = _wtoi(value.c_str());
    else if (arg == L"--idle-seconds") idle_seconds = _wtoi(value.c_str());
    else if (arg == L"--repaints") repaints = _wtoi(value.c_str());
  }
  if (exe.empty() || baseline.empty() || dir.empty() || runs <= 0 || repaints <= 0) {
    std::fprintf(stderr, "usage: bench.exe --exe EXE --baseline EXE --dir WORK_DIR [--runs N] "
                         "[--idle-seconds S] [--repaints N]\n");
    return 2;
  }
  try {
    e2e::MouseMoveToScreen(1, 1);  // nothing hovered
    const std::wstring programs[2] = {exe, baseline};
    e2e::Image pictures[2] = {SettledPicture(exe, dir), SettledPicture(baseline, dir)};

    // Start-up, interleaved, the order swapped every round; a first round warms the caches
    // and is not counted.
    std::vector<double> startup[2], working_set[2];
    for (int round = -1; round < runs; ++round)
      for (int k = 0; k < 2; ++k) {
        int which = (round + 2 + k) % 2;
        std::vector<double> ignored;
        double ms = StartupMs(programs[which], dir, pictures[which],
                              round < 0 ? &ignored : &working_set[which]);
        if (round >= 0) startup[which].push_back(ms);
      }
    std::fprintf(stderr, "bench: start-up done\n");

    // Idle CPU, both shown side by side over the same seconds.
    double idle_cpu[2];
    {
      Program a(exe, dir), b(baseline, dir);
      HWND windows[2] = {a.WaitWindow(30000), b.WaitWindow(30000)};
      for (HWND h : windows) e2e::CaptureSettled(h);
      Sleep(1000);
      double before[2] = {a.CpuMs(), b.CpuMs()};
      Sleep(DWORD(idle_seconds) * 1000);
      idle_cpu[0] = a.CpuMs() - before[0];
      idle_cpu[1] = b.CpuMs() - before[1];
    }
    std::fprintf(stderr, "bench: idle done\n");

    // Repaints, three rounds interleaved; the baseline counts its paints as a check.
    std::vector<double> repaint[2];
    long baseline_paints = 0;
    for (int round = 0; round < 3; ++round)
      for (int which = 0; which < 2; ++which) {
        Program p(programs[which], dir);
        HWND hwnd = p.WaitWindow(30000);
        e2e::CaptureSettled(hwnd);
        DWORD_PTR before = 0, after = 0;
        if (which == 1) SendMessageTimeoutW(hwnd, WM_APP, 0, 0, SMTO_NORMAL, 5000, &before);
        repaint[which].push_back(RepaintMs(hwnd, repaints));
        if (which == 1) {
          SendMessageTimeoutW(hwnd, WM_APP, 0, 0, SMTO_NORMAL, 5000, &after);
          baseline_paints = long(after - before);
        }
      }
    std::fprintf(stderr, "bench: repaint done\n");

    std::printf("{\n");
    const char* names[2] = {"fennrake", "baseline"};
    for (int which = 0; which < 2; ++which) {
      std::printf("  \"%s\": {\n", names[which]);
      std::printf("    \"startup_ms\": %s,\n", Json(startup[which]).c_str());
      std::printf("    \"startup_ms_median\": %.3f,\n", Median(startup[which]));
      std::printf("    \"idle_cpu_ms\": %.3f,\n", idle_cpu[which]);
      std::printf("    \"repaint_ms\": %s,\n", Json(repaint[which]).c_str());
      std::printf("    \"repaint_ms_median\": %.4f,\n", Median(repaint[which]));
      std::printf("    \"working_set_bytes_median\": %.0f\n", Median(working_set[which]));
      std::printf("  },\n");
    }
    std::printf("  \"runs\": %d,\n  \"idle_seconds\": %d,\n  \"repaints\": %d,\n", runs,
                idle_seconds, repaints);
    std::printf("  \"baseline_paints_counted\": %ld\n}\n", baseline_paints);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 1;
  }
}
