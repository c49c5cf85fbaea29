// bench-handmade-stamped.exe: bench-handmade.exe with its start-up timed from inside: the PNG
// decoder and the imports only it has (uxtheme, msimg32).
#include "bench/stamped/stamps.h"  // windows.h, before uxtheme.h

#include <uxtheme.h>

int WINAPI Real_wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) REAL("wWinMain");
int WINAPI Wrap_wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) WRAP("wWinMain");
int WINAPI Wrap_wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show) {
  stamps::Point("main entered");
  return Real_wWinMain(instance, previous, command, show);
}

TIMED_CALL("stbi_load_from_memory", stbi_load_from_memory, unsigned char*,
           (const unsigned char* data, int size, int* x, int* y, int* channels, int wanted),
           (data, size, x, y, channels, wanted))

TIMED_IMPORT(BOOL, IsThemeActive, (), ())
TIMED_IMPORT(BOOL, IsAppThemed, (), ())
TIMED_IMPORT(HTHEME, OpenThemeData, (HWND w, LPCWSTR classes), (w, classes))
TIMED_IMPORT(HRESULT, DrawThemeBackground,
             (HTHEME t, HDC dc, int part, int state, const RECT* r, const RECT* clip),
             (t, dc, part, state, r, clip))
TIMED_IMPORT(BOOL, AlphaBlend,
             (HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
              BLENDFUNCTION blend),
             (dc, x, y, w, h, src, sx, sy, sw, sh, blend))
