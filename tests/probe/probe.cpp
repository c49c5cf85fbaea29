// probe: a test program on the toolkit, one mode per run, that the end-to-end driver starts
// under Wine beside the program. It fails the way the program does: TApplication's fatal
// report (the error box, or standard error where no box can be shown) and exit code 1.
//
//   probe MODE
//   probe fonts-and-colours --describe     prints the table's rows and places, and exits
//
// Each mode (kModes, at the end) makes its windows through the widget-set boundary and returns
// the exit code once they are done with, 0 when its window was closed. A new mode is a
// function and a row of the table. No such mode: exit code 2. Built on Windows and on GTK;
// the modes that need a Windows hook are Windows only, the one that cuts the accessibility
// bridge's connection (unanswered_accessibility.h) GTK only.
#ifdef _WIN32
#include <windows.h>
// The widget-set boundary uses these names; the macros would rename them.
#undef CreateWindow
#undef DrawText
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/base/error.h"
#include "toolkit/files/ini_file.h"
#include "toolkit/forms/application.h"
#include "toolkit/widgetset/widgetset.h"
#include "tests/probe/fonts_and_colours.h"
#ifndef _WIN32
#include "tests/probe/unanswered_accessibility.h"
#endif

namespace {

constexpr char kTitle[] = "Fennrake probe";  // of its windows and boxes
constexpr int kClientWidth = 320, kClientHeight = 200;
constexpr char kErrorUnderWhichPaintsFail[] = "an error shown while the window's paints fail";

using PaintFn = std::function<void(ws::Canvas& canvas, const gfx::Rect& dirty)>;

// A window of the probe, painted by `paint`; closing it ends the message loop.
class ProbeWindow : public ws::WindowEvents {
 public:
  explicit ProbeWindow(PaintFn paint, int width = kClientWidth, int height = kClientHeight)
      : paint_(std::move(paint)), width_(width), height_(height) {}
  ~ProbeWindow() override { ws::DestroyWindow(window_); }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;

  void Create() {
    ws::WindowSpec wspec;
    wspec.caption = kTitle;
    wspec.client_width = width_;
    wspec.client_height = height_;
    window_ = ws::CreateWindow(wspec, this);
  }
  void Show() { ws::ShowWindow(window_); }
  void InvalidateClient() { ws::Invalidate(window_, {0, 0, width_, height_}); }

  void Paint(ws::Canvas& canvas, const gfx::Rect& dirty) override { paint_(canvas, dirty); }
  void MouseDown(int, int) override {}
  void MouseMove(int, int) override {}
  void MouseUp(int, int) override {}
  void MouseLeave() override {}
  void CloseRequested() override { ws::QuitLoop(); }
  void AccessibleAction(std::size_t) override {}

 private:
  PaintFn paint_;
  int width_, height_;
  ws::Window* window_ = nullptr;
};

// What a mode works with. Its windows outlive a failure, as the program's forms do (the
// application owns them): the error box comes up with them still there.
class Probe {
 public:
  ProbeWindow& NewWindow(PaintFn paint, int width = kClientWidth, int height = kClientHeight) {
    windows_.push_back(std::make_unique<ProbeWindow>(std::move(paint), width, height));
    return *windows_.back();
  }
  // The message loop, until a window is closed; the mode's exit code.
  int RunUntilClosed() {
    ws::RunLoop();
    return 0;
  }

 private:
  std::vector<std::unique_ptr<ProbeWindow>> windows_;
};

void PaintPlain(ws::Canvas& canvas, const gfx::Rect& dirty) {
  canvas.FillRect(dirty, gfx::colors::kBtnFace);
}

// A paint that fails each time, as one whose back buffer cannot be made would.
PaintFn FailingPaint(const std::string& when) {
  return [when](ws::Canvas&, const gfx::Rect&) { throw Exception("paint failed: " + when); };
}

// ---- Modes

// Every paint of the window fails, the first inside ShowWindow.
int FirstPaintFails(Probe& probe) {
  ProbeWindow& window = probe.NewWindow(FailingPaint("first paint"));
  window.Create();
  window.Show();
  return probe.RunUntilClosed();
}

#ifdef _WIN32
// While it is installed, a window of ours is sent WM_PRINTCLIENT as it gets WM_CREATE (the hook
// sees a message before the window procedure does), so that it paints inside CreateWindowExW.
class PaintOnCreate {
 public:
  PaintOnCreate() : hook_(SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId())) {
    if (!hook_)
      throw Exception("probe: SetWindowsHookExW failed (error " + std::to_string(GetLastError()) +
                      ")");
  }
  ~PaintOnCreate() { UnhookWindowsHookEx(hook_); }
  PaintOnCreate(const PaintOnCreate&) = delete;
  PaintOnCreate& operator=(const PaintOnCreate&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && call->message == WM_CREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(call->lParam);
      if (create->lpszName && std::wcscmp(create->lpszName, L"Fennrake probe") == 0) {
        HDC dc = CreateCompatibleDC(nullptr);
        SendMessageW(call->hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        DeleteDC(dc);
      }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  HHOOK hook_;
};

// The window's paint fails inside window creation.
int PaintFailsInCreation(Probe& probe) {
  ProbeWindow& window = probe.NewWindow(FailingPaint("during window creation"));
  {
    PaintOnCreate hook;
    window.Create();
  }
  window.Show();
  return probe.RunUntilClosed();
}

#endif  // _WIN32

// The window paints, then its paints fail: it is invalidated and the creation guard's error box
// comes up (OK and Cancel), whose modal loop runs the failing paint. The box waits for its
// answer: Cancel ends the probe with 0; after OK the paint's own failure is raised by the loop.
int PaintFailsUnderBox(Probe& probe) {
  auto failing = std::make_shared<bool>(false);
  PaintFn fail = FailingPaint("under a message box");
  ProbeWindow& window = probe.NewWindow([failing, fail](ws::Canvas& canvas, const gfx::Rect& r) {
    if (*failing) fail(canvas, r);
    PaintPlain(canvas, r);
  });
  window.Create();
  window.Show();
  *failing = true;
  window.InvalidateClient();
  Application().HandleException(Exception(kErrorUnderWhichPaintsFail));
  return probe.RunUntilClosed();
}

// Loads aprilfools.txt of the working directory as settings, as the program's create handler
// does but with no existence test before, under the creation guard's box (OK goes on, Cancel
// ends with 0); then a window until it is closed.
int LoadMarker(Probe& probe) {
  try {
    TIniFile settings("aprilfools.txt", /*escape_line_feeds=*/false);
  } catch (const std::exception& e) {
    Application().HandleException(e);
  }
  ProbeWindow& window = probe.NewWindow(PaintPlain);
  window.Create();
  window.Show();
  return probe.RunUntilClosed();
}

// The table of fonts_and_colours.h, each row in its place.
void PaintFontsAndColours(ws::Canvas& canvas, const gfx::Rect& dirty) {
  namespace fc = fonts_and_colours;
  canvas.FillRect(dirty, gfx::colors::kBtnFace);
  int row = 0;
  for (const fc::ColourRow& colour : fc::kColourRows) {
    gfx::Rect band = fc::BandOf(row);
    canvas.FillRect(fc::SwatchOf(row), colour.color);
    canvas.FillRect(band, fc::kBandGrey);
    canvas.DrawText(band.left + fc::kBandTextInset, band.top + 2, fc::kText,
                    fc::BandFont(colour.color));
    ++row;
  }
  row = 0;
  for (const fc::FontRow& font : fc::kFontRows) {
    gfx::Rect box = fc::TextBoxOf(row++);
    canvas.DrawText(box.left, box.top, fc::kText, font.font);
  }
}

int FontsAndColours(Probe& probe) {
  ProbeWindow& window = probe.NewWindow(PaintFontsAndColours, fonts_and_colours::kClientWidth,
                                        fonts_and_colours::kClientHeight);
  window.Create();
  window.Show();
  return probe.RunUntilClosed();
}

// The table's rows, one a line, for the suites that cannot read the header:
//   colour NAME SWATCH_RECT BAND_RECT FILL TEXT
//   font NAME BOX_RECT FACE SIZE PIXELS
// with rectangles as left,top,right,bottom, a face of "" as -, and what a row shows as
// rgb:RRGGBB or system:INDEX.
void DescribeFontsAndColours() {
  namespace fc = fonts_and_colours;
  auto rect = [](const gfx::Rect& r) {
    std::printf(" %d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  };
  auto shown = [](const fc::Shown& s) {
    std::printf(s.system ? " system:%u" : " rgb:%06X", unsigned(s.value));
  };
  int row = 0;
  for (const fc::ColourRow& colour : fc::kColourRows) {
    std::printf("colour %s", colour.name);
    rect(fc::SwatchOf(row));
    rect(fc::BandOf(row));
    shown(colour.fill);
    shown(colour.text);
    std::printf("\n");
    ++row;
  }
  row = 0;
  for (const fc::FontRow& font : fc::kFontRows) {
    static const char* const kSizes[] = {"em", "cell", "interface"};
    std::printf("font %s", font.name);
    rect(fc::TextBoxOf(row++));
    std::printf(" %s %s %d\n", *font.face ? font.face : "-", kSizes[int(font.size)], font.pixels);
  }
}

// The window paints, and in that first paint the probe stops answering for good: its only
// thread sleeps, the window left on the screen, as a program whose loop blocks. The drivers'
// deadlines are tried against it.
int StopsAnswering(Probe& probe) {
  ProbeWindow& window = probe.NewWindow([](ws::Canvas& canvas, const gfx::Rect& dirty) {
    PaintPlain(canvas, dirty);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  });
  window.Create();
  window.Show();
  return probe.RunUntilClosed();
}

#ifndef _WIN32
// At its first paint the probe stops answering assistive technology only: its window goes on
// painting and taking input and closes as any, while a screen reader's requests wait unread.
// Exit code 3 when the bridge's connection was not found.
int StopsAnsweringAccessibility(Probe& probe) {
  ProbeWindow& window = probe.NewWindow([](ws::Canvas& canvas, const gfx::Rect& dirty) {
    static bool cut = false;
    if (!cut) {
      cut = true;
      std::string problem = StopAnsweringAccessibility();
      if (!problem.empty()) {
        std::fprintf(stderr, "probe: %s\n", problem.c_str());
        std::exit(3);
      }
    }
    PaintPlain(canvas, dirty);
  });
  window.Create();
  window.Show();
  return probe.RunUntilClosed();
}
#endif

// An error for the application-wide handler before the application is initialised (the mode
// runs without): with no display its box cannot be shown, and the error goes to standard
// error with the reason.
int ErrorBeforeInitialize(Probe&) {
  Application().HandleException(Exception("an error before the application is initialised"));
  return 0;
}

struct Mode {
  const char* name;
  int (*run)(Probe& probe);
  bool initialize = true;  // the application, before the mode runs
};

const Mode kModes[] = {
    {"first-paint-fails", FirstPaintFails},
#ifdef _WIN32
    {"paint-fails-in-creation", PaintFailsInCreation},
#endif
    {"paint-fails-under-box", PaintFailsUnderBox},
    {"load-marker", LoadMarker},
    {"fonts-and-colours", FontsAndColours},
    {"error-before-initialize", ErrorBeforeInitialize, false},
    {"stops-answering", StopsAnswering},
#ifndef _WIN32
    {"stops-answering-accessibility", StopsAnsweringAccessibility},
#endif
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "fonts-and-colours") == 0 &&
      std::strcmp(argv[2], "--describe") == 0) {
    DescribeFontsAndColours();
    return 0;
  }
  const Mode* mode = nullptr;
  for (const Mode& m : kModes)
    if (argc == 2 && std::strcmp(argv[1], m.name) == 0) mode = &m;
  if (!mode) {
    std::fputs("usage: probe MODE, one of:", stderr);
    for (const Mode& m : kModes) std::fprintf(stderr, " %s", m.name);
    std::fputs("\n", stderr);
    return 2;
  }
  Probe probe;
  try {
    Application().SetTitle(kTitle);
    if (mode->initialize) Application().Initialize();
    return mode->run(probe);
  } catch (const std::exception& e) {
    return Application().ReportFatalError(e, "probe");
  }
}
