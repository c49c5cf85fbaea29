// The Win32 canvas: painting into a window's back buffer, with themed or classic button faces.
#include "toolkit/widgetset/win32/win32_state.h"

#include "toolkit/base/error.h"
#include "toolkit/widgetset/raster.h"

namespace ws {

namespace {

constexpr int kPushButtonPart = 1;  // BP_PUSHBUTTON
constexpr int kButtonNormal = 1, kButtonHot = 2, kButtonPressed = 3;  // PBS_*

UxTheme& Theme() {
  UxTheme& t = State().theme;
  if (t.load_tried) return t;
  t.load_tried = true;
  // uxtheme loads msimg32 on demand; having it from the system folder first means no copy
  // beside the program can answer that load (some loaders ignore the default directories there).
  t.helper_module = LoadSystemLibrary(L"msimg32.dll");
  t.module = LoadSystemLibrary(L"uxtheme.dll");
  if (!t.module) return t;
  Resolve(t.module, "OpenThemeData", t.open_theme_data);
  Resolve(t.module, "CloseThemeData", t.close_theme_data);
  Resolve(t.module, "DrawThemeBackground", t.draw_theme_background);
  Resolve(t.module, "IsThemeActive", t.is_theme_active);
  Resolve(t.module, "IsAppThemed", t.is_app_themed);
  if (!t.open_theme_data || !t.close_theme_data || !t.draw_theme_background ||
      !t.is_theme_active || !t.is_app_themed) {
    FreeLibrary(t.module);
    t = UxTheme{};
    t.load_tried = true;
  }
  return t;
}

// The button theme of the window while visual styles are on, else null.
ThemeHandle ButtonTheme(Window& w) {
  UxTheme& t = Theme();
  if (!t.module || !t.is_theme_active() || !t.is_app_themed()) return nullptr;
  if (!w.button_theme_tried) {
    w.button_theme_tried = true;
    w.button_theme = t.open_theme_data(w.hwnd, L"BUTTON");
  }
  return w.button_theme;
}

void FreeBuffer(Window& w) {
  if (w.buffer_dc) {
    SelectObject(w.buffer_dc, w.buffer_old_bitmap);
    DeleteDC(w.buffer_dc);
  }
  if (w.buffer_bitmap) DeleteObject(w.buffer_bitmap);
  w.buffer_dc = nullptr;
  w.buffer_bitmap = nullptr;
  w.buffer_old_bitmap = nullptr;
  w.buffer_pixels = nullptr;
  w.buffer_width = w.buffer_height = 0;
}

void EnsureBuffer(Window& w, int width, int height) {
  if (w.buffer_dc && w.buffer_width == width && w.buffer_height == height) return;
  FreeBuffer(w);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    DWORD error = GetLastError();
    if (bitmap) DeleteObject(bitmap);
    throw Exception("ws::Window back buffer: cannot create a " + std::to_string(width) + "x" +
                    std::to_string(height) + " DIB section (error " + std::to_string(error) +
                    ")");
  }
  w.buffer_dc = dc;
  w.buffer_bitmap = bitmap;
  w.buffer_old_bitmap = SelectObject(dc, bitmap);
  w.buffer_pixels = static_cast<std::uint32_t*>(bits);
  w.buffer_width = width;
  w.buffer_height = height;
  w.changed.Add(Rect{0, 0, width, height});
  PixelBuffer buffer{width, height, w.buffer_pixels};
  Rect all{0, 0, width, height};
  FillPixels(buffer, all, all, PixelFromColor(ResolveColor(w.background, SystemColor::kBtnFace)));
}

// For now an image keeps its bitmap, and is drawn into the back buffer.
struct BitmapImage : Image {
  Bitmap pixels;
};

RECT ToRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

class Win32Canvas final : public Canvas {
 public:
  Win32Canvas(Window& w, const Rect& clip)
      : window_(w), dc_(w.buffer_dc), buffer_{w.buffer_width, w.buffer_height, w.buffer_pixels},
        saved_dc_(SaveDC(dc_)) {
    SetBkMode(dc_, TRANSPARENT);
    SetClip(clip);
  }
  ~Win32Canvas() override {
    GdiFlush();
    RestoreDC(dc_, saved_dc_);
  }
  Win32Canvas(const Win32Canvas&) = delete;
  Win32Canvas& operator=(const Win32Canvas&) = delete;

  // The program declares no DPI awareness: the system scales the whole window for it.
  int Scale() const override { return 1; }
  Rect Clip() const override { return clip_; }

  void SetClip(const Rect& r) override {
    clip_ = r.Intersect(Rect{0, 0, buffer_.width, buffer_.height});
    SelectClipRgn(dc_, nullptr);
    IntersectClipRect(dc_, clip_.left, clip_.top, clip_.right, clip_.bottom);
  }

  void FillRect(const Rect& r, Color c) override {
    GdiFlush();
    FillPixels(buffer_, clip_, r, PixelFromColor(ResolveColor(c, SystemColor::kBtnFace)));
  }

  std::unique_ptr<Image> MakeImage(Bitmap&& b) override {
    auto image = std::make_unique<BitmapImage>();
    image->width = b.width;
    image->height = b.height;
    image->pixels = std::move(b);
    return image;
  }

  void DrawImage(int x, int y, const Image& image) override {
    const Bitmap& b = static_cast<const BitmapImage&>(image).pixels;
    GdiFlush();
    DrawPixels(buffer_, clip_, x, y, b);
  }

  void DrawButtonFace(const Rect& r, ButtonLook look) override {
    if (r.Empty()) return;
    RECT rc = ToRECT(r);
    if (ThemeHandle theme = ButtonTheme(window_)) {
      int state = look == ButtonLook::kPressed ? kButtonPressed
                  : look == ButtonLook::kHot   ? kButtonHot
                                               : kButtonNormal;
      RECT clip = ToRECT(clip_);
      if (SUCCEEDED(Theme().draw_theme_background(theme, dc_, kPushButtonPart, state, &rc, &clip)))
        return;
    }
    UINT flags = DFCS_BUTTONPUSH | (look == ButtonLook::kPressed ? DFCS_PUSHED : 0);
    DrawFrameControl(dc_, &rc, DFC_BUTTON, flags);
  }

  int TextWidth(const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return 0;
    WideString text = Widen(utf8);
    SelectObject(dc_, FontFor(f).font);
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.data(), int(text.size()), &size);
    return size.cx;
  }

  int TextHeight(const Font& f) override { return FontFor(f).height; }

  void DrawText(int x, int y, const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return;
    WideString text = Widen(utf8);
    SelectObject(dc_, FontFor(f).font);
    SetTextColor(dc_, ResolveColor(f.color, SystemColor::kBtnText));
    ExtTextOutW(dc_, x, y, 0, nullptr, text.data(), UINT(text.size()), nullptr);
  }

 private:
  // CreateFontW takes heights as gfx::Font means them (negative: the em; positive: the cell);
  // the desktop's interface font is the system's message font.
  const CachedFont& FontFor(const Font& f) {
    auto key = std::make_pair(f.Face(), f.height);
    auto found = window_.fonts.find(key);
    if (found != window_.fonts.end()) return found->second;

    WideString face = Widen(key.first);
    int height = f.height;
    if (face.empty() || height == 0) {
      NONCLIENTMETRICSW metrics{};
      metrics.cbSize = sizeof(metrics);
      if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        if (face.empty()) face = metrics.lfMessageFont.lfFaceName;
        if (height == 0) height = metrics.lfMessageFont.lfHeight;
      }
    }
    CachedFont cached;
    cached.font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    cached.owned = cached.font != nullptr;
    if (!cached.font) cached.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ old = SelectObject(dc_, cached.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    SelectObject(dc_, old);
    cached.height = metrics.tmHeight;
    return window_.fonts.emplace(key, cached).first->second;
  }

  Window& window_;
  HDC dc_;
  PixelBuffer buffer_;
  int saved_dc_;
  Rect clip_;
};

}  // namespace

bool PaintClient(Window& w) {
  RECT client{};
  GetClientRect(w.hwnd, &client);
  if (client.right <= 0 || client.bottom <= 0) return false;  // minimised
  EnsureBuffer(w, client.right, client.bottom);
  Rect area = w.changed.Take(Rect{0, 0, client.right, client.bottom});
  if (area.Empty()) return true;
  try {
    Win32Canvas canvas(w, area);
    w.events->Paint(canvas, area);
  } catch (...) {
    w.changed.Add(area);  // drawn again at the next paint
    throw;
  }
  return true;
}

void ForgetButtonTheme(Window& w) {
  if (w.button_theme) Theme().close_theme_data(w.button_theme);
  w.button_theme = nullptr;
  w.button_theme_tried = false;
}

void FreePaintResources(Window& w) {
  ForgetButtonTheme(w);
  for (auto& entry : w.fonts)
    if (entry.second.owned) DeleteObject(entry.second.font);
  w.fonts.clear();
  FreeBuffer(w);
}

}  // namespace ws
