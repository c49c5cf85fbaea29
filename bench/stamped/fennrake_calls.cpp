// bench-fennrake-stamped.exe: fennrake.exe with its start-up timed from inside: the toolkit's
// calls between its files that make up start-up, and the uxtheme entries it looks up.
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/stamped/stamps.h"
#include "toolkit/base/types.h"

// Routes the program's start-up calls through wrappers that open a stamps::Span around the real
// function. Three routes lead there: calls between object files by mangled link name, DLL imports
// through their import pointer, and theme functions that exist only as GetProcAddress results. For
// the last, the replaced lookup stores the real address first and then hands back the timed
// function. Spans and the point at entry to main share the recorder behind stamps.h, so nested
// calls get increasing depths.
class TForm;
class TApplication;
namespace ws {
struct Window;
struct WindowSpec;
class WindowEvents;
}  // namespace ws

int Real_main() REAL("main");
int Wrap_main() WRAP("main");
int Wrap_main() {
  stamps::Point("main entered");
  return Real_main();
}

// The string must encode the same parameter types as the signature beside it: an asm label
// bypasses the compiler's own mangling, so it cannot catch a mismatch. In _Z9DecodePngPKhy, PKh is
// const unsigned char* and y is unsigned long long, which size_t is on 64-bit Windows.
TIMED_CALL("_ZN2ws10InitializeEv", ws_Initialize, void, (), ())
TIMED_CALL("_ZN2ws11LoadAppIconERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
           ws_LoadAppIcon, bool, (const std::string& name), (name))
TIMED_CALL("_ZN12TApplication7AddFormER5TForm", TApplication_AddForm, void,
           (TApplication * self, TForm& form), (self, form))
TIMED_CALL("_Z8ReadFormR5TFormPKhy", ReadForm, void,
           (TForm & form, const std::uint8_t* data, std::size_t size), (form, data, size))
TIMED_CALL("_ZN5TForm8DoCreateEv", TForm_DoCreate, void, (TForm * self), (self))
TIMED_CALL("_Z9DecodePngPKhy", DecodePng, gfx::Bitmap, (const std::uint8_t* data, std::size_t n),
           (data, n))
TIMED_CALL("stbi_load_from_memory", stbi_load_from_memory, unsigned char*,
           (const unsigned char* data, int size, int* x, int* y, int* channels, int wanted),
           (data, size, x, y, channels, wanted))
TIMED_CALL("_Z9DecodeBmpPKhy", DecodeBmp, gfx::Bitmap, (const std::uint8_t* data, std::size_t n),
           (data, n))
TIMED_CALL("_Z9DecodeIcoPKhy", DecodeIco, gfx::Bitmap, (const std::uint8_t* data, std::size_t n),
           (data, n))
TIMED_CALL("_ZN5TForm4ShowEv", TForm_Show, void, (TForm * self), (self))
TIMED_CALL("_Z11ScaleBitmapRKN3gfx6BitmapEii", ScaleBitmap, gfx::Bitmap,
           (const gfx::Bitmap& b, int w, int h), (b, w, h))
TIMED_CALL("_ZN2ws12CreateWindowERKNS_10WindowSpecEPNS_12WindowEventsE", ws_CreateWindow,
           ws::Window*, (const ws::WindowSpec& wspec, ws::WindowEvents* events), (wspec, events))
TIMED_CALL("_ZN2ws10ShowWindowEPNS_6WindowE", ws_ShowWindow, void, (ws::Window * w), (w))
TIMED_CALL("_ZN2ws11PaintClientERNS_6WindowEP5HDC__RKN3gfx4RectE", ws_PaintClient, bool,
           (ws::Window & w, HDC dc, const gfx::Rect& area), (w, dc, area))
TIMED_CALL("_ZN2ws17LoadSystemLibraryEPKw", ws_LoadSystemLibrary, HMODULE, (const wchar_t* name),
           (name))
TIMED_IMPORT(BOOL, GdiAlphaBlend,
             (HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
              BLENDFUNCTION f),
             (dc, x, y, w, h, src, sx, sy, sw, sh, f))

// uxtheme's entries are looked up with GetProcAddress: the toolkit gets timed ones.
namespace {
// Null until Substitute fills them. The timed functions below are handed out only after that, so
// they call through without a check.
HANDLE(WINAPI* real_open_theme_data)(HWND, LPCWSTR);
HRESULT(WINAPI* real_draw_theme_background)(HANDLE, HDC, int, int, const RECT*, const RECT*);
BOOL(WINAPI* real_is_theme_active)();
HANDLE WINAPI TimedOpenThemeData(HWND w, LPCWSTR classes) {
  stamps::Span span("OpenThemeData");
  return real_open_theme_data(w, classes);
}
HRESULT WINAPI TimedDrawThemeBackground(HANDLE t, HDC dc, int part, int state, const RECT* r,
                                        const RECT* clip) {
  stamps::Span span("DrawThemeBackground");
  return real_draw_theme_background(t, dc, part, state, r, clip);
}
BOOL WINAPI TimedIsThemeActive() {
  stamps::Span span("IsThemeActive");
  return real_is_theme_active();
}
// Fn is deduced from both keep and timed, so a timed function whose signature differs from its
// pointer does not compile.
template <class Fn>
FARPROC Substitute(FARPROC real, Fn& keep, Fn timed) {
  keep = reinterpret_cast<Fn>(reinterpret_cast<void*>(real));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(timed));
}
}  // namespace

extern "C" FARPROC(WINAPI* __real___imp_GetProcAddress)(HMODULE, LPCSTR);
static FARPROC WINAPI TimedGetProcAddress(HMODULE module, LPCSTR name) {
  FARPROC real = __real___imp_GetProcAddress(module, name);
  // This must come before the comparisons: an ordinal is a small number in the pointer's place, so
  // ordinal 47 would make strcmp read address 0x2F. A null result goes back unchanged, so the
  // caller still sees that the entry is absent.
  if (!real || reinterpret_cast<UINT_PTR>(name) <= 0xFFFF) return real;  // none, or an ordinal
  if (!std::strcmp(name, "OpenThemeData"))
    return Substitute(real, real_open_theme_data, &TimedOpenThemeData);
  if (!std::strcmp(name, "DrawThemeBackground"))
    return Substitute(real, real_draw_theme_background, &TimedDrawThemeBackground);
  if (!std::strcmp(name, "IsThemeActive"))
    return Substitute(real, real_is_theme_active, &TimedIsThemeActive);
  return real;
}
extern "C" FARPROC(WINAPI* __wrap___imp_GetProcAddress)(HMODULE, LPCSTR);
// An import is called through a pointer variable, so the replacement is a variable too. Its
// initializer is a constant address, which makes it usable even by constructors that run before
// main.
FARPROC(WINAPI* __wrap___imp_GetProcAddress)(HMODULE, LPCSTR) = TimedGetProcAddress;
