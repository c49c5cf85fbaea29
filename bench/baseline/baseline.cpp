// bench-baseline.exe: the least a Win32 program does to show what fennrake.exe shows: a fixed,
// centred window of the same client size that blits a bitmap of that size on every paint.
// WM_APP answers the number of paints so far (for the benchmark's own check).
#include "bench/anchor_window.h"

namespace {

using anchor::kClientHeight;
using anchor::kClientWidth;

HDC buffer_dc = nullptr;
LRESULT paints = 0;

void CreateBuffer(HWND hwnd) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kClientWidth;
  info.bmiHeader.biHeight = -kClientHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = GetDC(hwnd);
  buffer_dc = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(hwnd, dc);
  auto* px = static_cast<DWORD*>(bits);
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x)
      px[y * kClientWidth + x] =
          DWORD((x * 255 / kClientWidth) << 16 | (y * 255 / kClientHeight) << 8 | 0x40);
  SelectObject(buffer_dc, bitmap);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE: CreateBuffer(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      const RECT& r = paint.rcPaint;
      BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, buffer_dc, r.left, r.top,
             SRCCOPY);
      EndPaint(hwnd, &paint);
      ++paints;
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_APP: return paints;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, message, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"BenchBaseline";
  RegisterClassW(&window_class);
  return anchor::RunWindow(instance, L"BenchBaseline", L"Baseline", show);
}
