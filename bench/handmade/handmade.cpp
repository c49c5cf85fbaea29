// bench-handmade.exe: what fennrake.exe's window shows, written by hand the plain Win32 way:
// the title picture stretched with HALFTONE, the form-coloured strips, a themed push-button face
// with the alpha glyph (AlphaBlend) and the caption (its font, TextOutW), the window icons from
// the icon group. Same window class style, frame, size and placement as the toolkit's window.
// Set-up happens in WM_CREATE, drawing in WM_PAINT, straight onto the paint DC.
//
// Built once whole and once without each piece (bench/CMakeLists.txt), so that the benchmark
// can tell what each piece costs at start-up:
//   WITHOUT_DECODE  the picture's pixels are not decoded (a blank picture is stretched)
//   WITHOUT_SCALE   the picture is blitted 256 x 224 as it is, not stretched
//   WITHOUT_ICONS   no window icons
//   WITHOUT_FONT    no font and no caption text
//   WITHOUT_THEME   no uxtheme: the classic face (DrawFrameControl)
//   WITHOUT_GLYPH   no glyph, no msimg32
//   WITHOUT_PAINT   all the set-up, but the paint only fills the client with the form colour
// WM_APP answers the number of paints so far (for the benchmark's own check).
#include <windows.h>
#ifndef WITHOUT_THEME
#include <uxtheme.h>
#include <vssym32.h>
#endif

#include <cstdint>

#include "bench/anchor_window.h"
#include "tests/window_layout.h"

#ifndef WITHOUT_DECODE
#define STBI_NO_STDIO
#include <stb_image.h>  // its implementation: toolkit/graphics/stb_image_impl.c
#endif

namespace {

using anchor::kClientHeight;
using anchor::kClientWidth;
constexpr int kPictureWidth = LAYOUT_PICTURE_SOURCE_WIDTH;
constexpr int kPictureHeight = LAYOUT_PICTURE_SOURCE_HEIGHT;
constexpr RECT kPictureShown{LAYOUT_PICTURE_SCALED};  // the picture placed in its control
#define STRIP(left, top, right, bottom) RECT{left, top, right, bottom},
constexpr RECT kStrips[] = {LAYOUT_BACKGROUND(STRIP)};
#undef STRIP
constexpr RECT kButton{LAYOUT_BUTTON_BOUNDS};
constexpr int kGlyphSide = LAYOUT_BUTTON_GLYPH_WIDTH, kGlyphSpacing = LAYOUT_BUTTON_SPACING;
#ifndef WITHOUT_FONT
constexpr wchar_t kCaption[] = L"" LAYOUT_BUTTON_CAPTION;
#endif

HDC picture_dc = nullptr;
#ifndef WITHOUT_GLYPH
HDC glyph_dc = nullptr;
#endif
#ifndef WITHOUT_FONT
HFONT caption_font = nullptr;
int caption_font_height = 0;
#endif
#ifndef WITHOUT_THEME
HTHEME button_theme = nullptr;
#endif
LRESULT paints = 0;

HBITMAP TopDownDib(int width, int height, std::uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  *pixels = static_cast<std::uint32_t*>(bits);
  return bitmap;
}

HDC DcWith(HBITMAP bitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  return dc;
}

// The same PNG bytes the window description carries (an RCDATA resource here), through the same
// decoder the toolkit links: decoding is work the data asks of either program.
void LoadPicture(HINSTANCE instance) {
  std::uint32_t* pixels = nullptr;
  HBITMAP bitmap = TopDownDib(kPictureWidth, kPictureHeight, &pixels);
  if (!bitmap) return;
#ifndef WITHOUT_DECODE
  HRSRC found = FindResourceW(instance, L"TITLE", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found) {
    auto* png = static_cast<const stbi_uc*>(LockResource(LoadResource(instance, found)));
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(png, int(SizeofResource(instance, found)), &w, &h,
                                          &channels, 4);
    if (rgba && w == kPictureWidth && h == kPictureHeight)
      for (int i = 0; i < w * h; ++i)
        pixels[i] = std::uint32_t(rgba[i * 4]) << 16 | rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2];
    stbi_image_free(rgba);
  }
#else
  (void)instance;
#endif
  picture_dc = DcWith(bitmap);
}

#ifndef WITHOUT_GLYPH
// A 32-bit bitmap resource with straight alpha; AlphaBlend wants it premultiplied.
void LoadGlyph(HINSTANCE instance) {
  auto bitmap = static_cast<HBITMAP>(
      LoadImageW(instance, L"GLYPH", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  DIBSECTION dib{};
  if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits ||
      dib.dsBm.bmBitsPixel != 32)
    return;
  auto* px = static_cast<std::uint8_t*>(dib.dsBm.bmBits);
  for (int i = 0; i < dib.dsBm.bmWidth * dib.dsBm.bmHeight; ++i, px += 4)
    for (int c = 0; c < 3; ++c) px[c] = std::uint8_t((px[c] * px[3] + 127) / 255);
  glyph_dc = DcWith(bitmap);
}
#endif

#ifndef WITHOUT_FONT
void CreateCaptionFont(HWND hwnd) {
  caption_font = CreateFontW(-LAYOUT_BUTTON_FONT_HEIGHT, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             L"" LAYOUT_BUTTON_FONT_FACE);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, caption_font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  caption_font_height = metrics.tmHeight;
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}
#endif

void OnCreate(HWND hwnd) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  LoadPicture(instance);
#ifndef WITHOUT_GLYPH
  LoadGlyph(instance);
#endif
#ifndef WITHOUT_FONT
  CreateCaptionFont(hwnd);
#endif
#if defined(WITHOUT_PAINT) && !defined(WITHOUT_GLYPH)
  // Nothing is drawn, but msimg32 is loaded all the same: the DLL is set-up, not drawing.
  [[maybe_unused]] static void* volatile alpha_blend;
  alpha_blend = reinterpret_cast<void*>(&AlphaBlend);
#endif
#ifndef WITHOUT_THEME
  if (IsThemeActive() && IsAppThemed()) button_theme = OpenThemeData(hwnd, L"BUTTON");
#else
  (void)hwnd;
#endif
}

void Fill(HDC dc, const RECT& r, int sys_color) { FillRect(dc, &r, GetSysColorBrush(sys_color)); }

#ifndef WITHOUT_PAINT
void DrawPicture(HDC dc) {
#ifndef WITHOUT_SCALE
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, 0, 0, kPictureShown.right, kPictureShown.bottom, picture_dc, 0, 0,
             kPictureWidth, kPictureHeight, SRCCOPY);
#else
  BitBlt(dc, 0, 0, kPictureWidth, kPictureHeight, picture_dc, 0, 0, SRCCOPY);
  Fill(dc, RECT{kPictureWidth, 0, kPictureShown.right, kPictureShown.bottom}, COLOR_BTNFACE);
  Fill(dc, RECT{0, kPictureHeight, kPictureWidth, kPictureShown.bottom}, COLOR_BTNFACE);
#endif
}

// Opaque: the whole rectangle in the face colour, whatever the theme leaves out, then the
// face; glyph and caption centred together as one group.
void DrawButton(HDC dc) {
  Fill(dc, kButton, COLOR_BTNFACE);
  RECT face = kButton;
#ifndef WITHOUT_THEME
  if (!button_theme ||
      FAILED(DrawThemeBackground(button_theme, dc, BP_PUSHBUTTON, PBS_NORMAL, &face, nullptr)))
#endif
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH);

  int text_width = 0;
#ifndef WITHOUT_FONT
  constexpr int kCaptionLength = int(sizeof kCaption / sizeof kCaption[0]) - 1;
  HGDIOBJ old_font = SelectObject(dc, caption_font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, kCaption, kCaptionLength, &extent);
  text_width = extent.cx;
#endif
  int glyph_width = 0;
#ifndef WITHOUT_GLYPH
  glyph_width = kGlyphSide;
#endif
  int gap = glyph_width && text_width ? kGlyphSpacing : 0;
  int left = kButton.left + (kButton.right - kButton.left - glyph_width - gap - text_width) / 2;
  int height = kButton.bottom - kButton.top;
#ifndef WITHOUT_GLYPH
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, left, kButton.top + (height - kGlyphSide) / 2, kGlyphSide, kGlyphSide, glyph_dc,
             0, 0, kGlyphSide, kGlyphSide, blend);
#endif
#ifndef WITHOUT_FONT
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  TextOutW(dc, left + glyph_width + gap, kButton.top + (height - caption_font_height) / 2,
           kCaption, kCaptionLength);
  SelectObject(dc, old_font);
#endif
}
#endif

void OnPaint(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
#ifndef WITHOUT_PAINT
  DrawPicture(dc);
  for (const RECT& strip : kStrips) Fill(dc, strip, COLOR_BTNFACE);
  DrawButton(dc);
#else
  Fill(dc, RECT{0, 0, kClientWidth, kClientHeight}, COLOR_BTNFACE);
#endif
  EndPaint(hwnd, &paint);
  ++paints;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE: OnCreate(hwnd); return 0;
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_APP: return paints;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, message, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"BenchHandmade";
#ifndef WITHOUT_ICONS
  auto icon = [&](int width_metric, int height_metric) {
    return static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                         GetSystemMetrics(width_metric),
                                         GetSystemMetrics(height_metric), LR_DEFAULTCOLOR));
  };
  window_class.hIcon = icon(SM_CXICON, SM_CYICON);
  window_class.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
#endif
  if (!RegisterClassExW(&window_class)) return 1;
  return anchor::RunWindow(instance, L"BenchHandmade", L"" LAYOUT_TITLE, show);
}
