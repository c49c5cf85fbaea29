// The timers of a stamped program, and the Win32 calls every stamped program has timed. When its
// message loop ends it appends one JSON line to PROGRAM.jsonl (bench-fennrake-stamped.jsonl,
// say) in its working directory: a list of [name, depth, start, wall, cpu] (ms; wall -1 for a
// moment rather than a call).
#include "bench/stamped/stamps.h"

#include <cstdio>
#include <string>

namespace stamps {

namespace {

// The calling thread's CPU time, from Linux: Wine threads are Linux threads, and code under Wine
// may make a Linux system call itself. clock_gettime(CLOCK_THREAD_CPUTIME_ID) counts to the
// nanosecond, unlike the clock ticks Windows' thread times get under Wine (and /proc's
// schedstat, which lags for a running thread). -1 where the call is refused.
double ThreadCpuMs() {
  long long time[2] = {0, 0};  // seconds, nanoseconds
  long long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(228LL /* clock_gettime */), "D"(3LL /* CLOCK_THREAD_CPUTIME_ID */),
                 "S"(time)
               : "rcx", "r11", "memory");
  return result == 0 ? double(time[0]) * 1e3 + double(time[1]) / 1e6 : -1;
}

struct Record {
  const char* name;
  int depth;
  double start, wall, cpu;
};

class Recorder {
 public:
  // Milliseconds since the process was created.
  double Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    if (!frequency_) {
      LARGE_INTEGER f;
      QueryPerformanceFrequency(&f);
      frequency_ = double(f.QuadPart);
      FILETIME created, exited, kernel, user, now;
      GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
      GetSystemTimePreciseAsFileTime(&now);
      auto ticks = [](FILETIME f) { return ULONGLONG(f.dwHighDateTime) << 32 | f.dwLowDateTime; };
      origin_ = double(t.QuadPart) - double(ticks(now) - ticks(created)) / 1e4 * frequency_ / 1e3;
    }
    return (double(t.QuadPart) - origin_) * 1e3 / frequency_;
  }
  int Open() { return depth_++; }
  void Close(const char* name, int depth, double start, double cpu_start) {
    --depth_;
    Add({name, depth, start, Now() - start, ThreadCpuMs() - cpu_start});
  }
  void Point(const char* name) { Add({name, depth_, Now(), -1, ThreadCpuMs()}); }

  void Write() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring name = path;
    name = name.substr(name.find_last_of(L'\\') + 1);
    name = name.substr(0, name.find_last_of(L'.')) + L".jsonl";
    FILE* out = _wfopen(name.c_str(), L"a");
    if (!out) return;
    std::fputs("[", out);
    for (int i = 0; i < count_; ++i) {
      const Record& r = records_[i];
      std::fprintf(out, "%s[\"%s\", %d, %.3f, %.3f, %.3f]", i ? ", " : "", r.name, r.depth,
                   r.start, r.wall, r.cpu);
    }
    std::fputs("]\n", out);
    std::fclose(out);
  }

 private:
  void Add(const Record& r) {
    if (count_ < kMax) records_[count_++] = r;
  }
  static constexpr int kMax = 512;
  Record records_[kMax];
  int count_ = 0, depth_ = 0;
  double frequency_ = 0, origin_ = 0;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

}  // namespace

Span::Span(const char* name)
    : name_(name), depth_(recorder().Open()), start_(recorder().Now()), cpu_(ThreadCpuMs()) {}
Span::~Span() { recorder().Close(name_, depth_, start_, cpu_); }

void Point(const char* name) { recorder().Point(name); }

}  // namespace stamps

// The loop: its first GetMessageW ends start-up, the one that returns WM_QUIT ends the run.
extern "C" BOOL(WINAPI* __real___imp_GetMessageW)(LPMSG, HWND, UINT, UINT);
static BOOL WINAPI TimedGetMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  static bool looping = false;
  if (!looping) stamps::Point("message loop entered");
  looping = true;
  BOOL got = __real___imp_GetMessageW(msg, hwnd, first, last);
  if (got == 0) stamps::recorder().Write();
  return got;
}
extern "C" BOOL(WINAPI* __wrap___imp_GetMessageW)(LPMSG, HWND, UINT, UINT);
BOOL(WINAPI* __wrap___imp_GetMessageW)(LPMSG, HWND, UINT, UINT) = TimedGetMessageW;

// What both programs call (user32 and gdi32, which both import).
TIMED_IMPORT(HCURSOR, LoadCursorW, (HINSTANCE i, LPCWSTR name), (i, name))
TIMED_IMPORT(ATOM, RegisterClassExW, (const WNDCLASSEXW* c), (c))
TIMED_IMPORT(HANDLE, LoadImageW, (HINSTANCE i, LPCWSTR name, UINT type, int w, int h, UINT f),
             (i, name, type, w, h, f))
TIMED_IMPORT(HICON, CreateIconIndirect, (PICONINFO info), (info))
TIMED_IMPORT(HWND, CreateWindowExW,
             (DWORD ex, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h,
              HWND parent, HMENU menu, HINSTANCE instance, LPVOID param),
             (ex, cls, title, style, x, y, w, h, parent, menu, instance, param))
TIMED_IMPORT(BOOL, SetWindowPos, (HWND w, HWND after, int x, int y, int cx, int cy, UINT f),
             (w, after, x, y, cx, cy, f))
TIMED_IMPORT(LRESULT, SendMessageW, (HWND w, UINT m, WPARAM wp, LPARAM lp), (w, m, wp, lp))
TIMED_IMPORT(BOOL, ShowWindow, (HWND w, int show), (w, show))
TIMED_IMPORT(BOOL, SetForegroundWindow, (HWND w), (w))
TIMED_IMPORT(BOOL, UpdateWindow, (HWND w), (w))
TIMED_IMPORT(HDC, BeginPaint, (HWND w, LPPAINTSTRUCT paint), (w, paint))
TIMED_IMPORT(BOOL, EndPaint, (HWND w, const PAINTSTRUCT* paint), (w, paint))
TIMED_IMPORT(int, FillRect, (HDC dc, const RECT* r, HBRUSH brush), (dc, r, brush))
TIMED_IMPORT(BOOL, DrawFrameControl, (HDC dc, LPRECT r, UINT type, UINT state),
             (dc, r, type, state))
TIMED_IMPORT(HFONT, CreateFontW,
             (int a, int b, int c, int d, int e, DWORD f, DWORD g, DWORD h, DWORD i, DWORD j,
              DWORD k, DWORD l, DWORD m, LPCWSTR n),
             (a, b, c, d, e, f, g, h, i, j, k, l, m, n))
TIMED_IMPORT(BOOL, GetTextMetricsW, (HDC dc, LPTEXTMETRICW m), (dc, m))
TIMED_IMPORT(BOOL, GetTextExtentPoint32W, (HDC dc, LPCWSTR s, int n, LPSIZE size),
             (dc, s, n, size))
TIMED_IMPORT(BOOL, ExtTextOutW,
             (HDC dc, int x, int y, UINT o, const RECT* r, LPCWSTR s, UINT n, const INT* dx),
             (dc, x, y, o, r, s, n, dx))
TIMED_IMPORT(BOOL, TextOutW, (HDC dc, int x, int y, LPCWSTR s, int n), (dc, x, y, s, n))
TIMED_IMPORT(HBITMAP, CreateDIBSection,
             (HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD at),
             (dc, info, usage, bits, section, at))
TIMED_IMPORT(BOOL, BitBlt,
             (HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop),
             (dc, x, y, w, h, src, sx, sy, rop))
TIMED_IMPORT(BOOL, StretchBlt,
             (HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
              DWORD rop),
             (dc, x, y, w, h, src, sx, sy, sw, sh, rop))
