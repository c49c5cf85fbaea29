// bench-handmade-stamped.exe: bench-handmade.exe with its start-up timed from inside: besides
// what stamps.cpp and winmain.cpp time, the PNG decoder and the imports only it has (uxtheme,
// msimg32).
#include "bench/stamped/stamps.h"  // windows.h, before uxtheme.h

#include <uxtheme.h>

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
