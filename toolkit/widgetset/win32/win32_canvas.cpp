// The Win32 canvas: painting onto a window's DC, with themed or classic button faces.
#include "toolkit/widgetset/win32/win32_state.h"

#include <algorithm>
#include <cstddef>

#include "toolkit/base/error.h"
#include "toolkit/widgetset/raster.h"

namespace ws {

namespace {

constexpr int kPushButtonPart = 1;  // BP_PUSHBUTTON
constexpr int kButtonNormal = 1, kButtonHot = 2, kButtonPressed = 3;  // PBS_*
constexpr int kTextColorProperty = 3803;                              // TMT_TEXTCOLOR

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
  Resolve(t.module, "GetThemeColor", t.get_theme_color);
  Resolve(t.module, "IsThemeActive", t.is_theme_active);
  Resolve(t.module, "IsAppThemed", t.is_app_themed);
  if (!t.open_theme_data || !t.close_theme_data || !t.draw_theme_background ||
      !t.get_theme_color || !t.is_theme_active || !t.is_app_themed) {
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

RECT ToRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

MemorySurface MakeSurface(int width, int height, const char* what) {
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
  HGDIOBJ old_bitmap = dc ? SelectObject(dc, bitmap) : nullptr;
  if (!old_bitmap) {
    std::string error = ErrorText(!bitmap ? "CreateDIBSection"
                                  : !dc   ? "CreateCompatibleDC"
                                          : "SelectObject");
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    throw Exception(std::string(what) + " of " + std::to_string(width) + "x" +
                    std::to_string(height) + ": " + error);
  }
  return MemorySurface{dc, bitmap, old_bitmap, static_cast<std::uint32_t*>(bits)};
}

void FreeSurface(MemorySurface& s) {
  if (s.dc) {
    SelectObject(s.dc, s.old_bitmap);
    DeleteDC(s.dc);
  }
  if (s.bitmap) DeleteObject(s.bitmap);
  s = MemorySurface{};
}

// A bitmap in the device's form, kept selected for blits: BGRA, premultiplied where it blends.
struct DeviceImage : Image {
  ~DeviceImage() override { FreeSurface(surface); }
  MemorySurface surface;
  bool blends = false;
};

// Row y of `rows`, written as RGBA where it goes, then turned there into the DIB's pixels.
void DeviceRow(const PixelRows& rows, int y, std::uint32_t* out) {
  auto* row = reinterpret_cast<std::uint8_t*>(out);
  rows.Row(y, row);
  ToPremultipliedBgra(row, rows.width, rows.has_alpha);
}

// What the canvas draws with goes wrong only with the system: a paint that cannot be done
// right fails (and is done again once that has been raised), rather than show a face or a
// caption that is not there.
void Check(bool done, const char* call) {
  if (!done) throw Exception(std::string("ws::Canvas: ") + ErrorText(call));
}

// Draws straight onto the window's DC (the paint's, or WM_PRINTCLIENT's): the form paints
// each pixel once, images are blitted from their own surfaces, and a composite (the button:
// face, glyph, caption) is drawn in a buffer of its own size and blitted whole.
class Win32Canvas final : public Canvas {
 public:
  Win32Canvas(Window& w, HDC dc, const Rect& clip)
      : window_(w), target_dc_(dc), dc_(dc), saved_dc_(SaveDC(dc)) {
    Check(saved_dc_ != 0, "SaveDC");
    try {
      Check(SetBkMode(dc_, TRANSPARENT) != 0, "SetBkMode");
      SetClip(clip);
    } catch (...) {
      RestoreDC(target_dc_, saved_dc_);
      throw;
    }
  }
  ~Win32Canvas() override {
    FreeSurface(composite_buffer_);
    RestoreDC(target_dc_, saved_dc_);
  }
  Win32Canvas(const Win32Canvas&) = delete;
  Win32Canvas& operator=(const Win32Canvas&) = delete;

  // The program declares no DPI awareness: the system scales the whole window for it.
  int Scale() const override { return 1; }
  Rect Clip() const override { return clip_; }

  void SetClip(const Rect& r) override {
    clip_ = r.Intersect(Rect{0, 0, window_.client_width, window_.client_height});
    Check(SelectClipRgn(dc_, nullptr) != ERROR, "SelectClipRgn");
    Check(IntersectClipRect(dc_, clip_.left, clip_.top, clip_.right, clip_.bottom) != ERROR,
          "IntersectClipRect");
  }

  void FillRect(const Rect& r, Color c) override {
    RECT rc = ToRECT(r.Intersect(clip_));
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    Check(SetBkColor(dc_, ResolveColor(c, SystemColor::kBtnFace)) != CLR_INVALID, "SetBkColor");
    Check(ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr), "ExtTextOutW");
  }

  std::unique_ptr<Image> MakeImage(const PixelRows& rows) override {
    auto image = std::make_unique<DeviceImage>();
    image->width = rows.width;
    image->height = rows.height;
    image->blends = rows.has_alpha;
    image->surface = MakeSurface(rows.width, rows.height, "ws::Canvas image");
    for (int y = 0; y < rows.height; ++y)
      DeviceRow(rows, y, image->surface.pixels + std::size_t(y) * rows.width);
    return image;
  }

  void DrawImage(int x, int y, const Image& image) override {
    const auto& device = static_cast<const DeviceImage&>(image);
    Blit(x, y, image.width, image.height, device.surface.dc, device.blends);
  }

  // An image is the program's own memory here, and a bitmap the size of the window's picture
  // costs more of it than making the part a paint shows costs time.
  bool KeepsImagesApart() const override { return false; }

  // Made a band of rows at a time in a bitmap of the band's size, and blitted from there.
  void DrawRows(int x, int y, const PixelRows& rows) override {
    const Rect shown = Rect{x, y, x + rows.width, y + rows.height}.Intersect(clip_);
    if (shown.Empty()) return;
    constexpr int kBandRows = 32;
    const int band_rows = std::min(kBandRows, rows.height);
    MemorySurface band = MakeSurface(rows.width, band_rows, "ws::Canvas band");
    try {
      for (int top = shown.top - y; top < shown.bottom - y; top += band_rows) {
        const int count = std::min(band_rows, rows.height - top);
        // The blit before has read the band.
        Check(GdiFlush(), "GdiFlush");
        for (int row = 0; row < count; ++row)
          DeviceRow(rows, top + row, band.pixels + std::size_t(row) * rows.width);
        Blit(x, y + top, rows.width, count, band.dc, rows.has_alpha);
      }
    } catch (...) {
      FreeSurface(band);
      throw;
    }
    FreeSurface(band);
  }

  // The buffer is made for the composite and let go after it, as the band of DrawRows is: kept,
  // it would cost its size for as long as the window lives.
  void BeginComposite(const Rect& r) override {
    if (dc_ != target_dc_) throw Exception("ws::Canvas: a composite inside a composite");
    if (r.Empty()) throw Exception("ws::Canvas: an empty composite");
    composite_buffer_ = MakeSurface(r.Width(), r.Height(), "ws::Canvas composite buffer");
    composite_ = r;
    dc_ = composite_buffer_.dc;
    try {
      Check(SetViewportOrgEx(dc_, -r.left, -r.top, nullptr), "SetViewportOrgEx");
      Check(SetBkMode(dc_, TRANSPARENT) != 0, "SetBkMode");
      SetClip(clip_);
    } catch (...) {
      dc_ = target_dc_;
      FreeSurface(composite_buffer_);
      throw;
    }
  }

  void EndComposite() override {
    if (dc_ == target_dc_) throw Exception("ws::Canvas: EndComposite without BeginComposite");
    dc_ = target_dc_;
    SetClip(clip_);
    // The buffer's own origin is still the composite's top-left: it is read in client pixels.
    Rect shown = composite_.Intersect(clip_);
    if (!shown.Empty())
      Check(BitBlt(target_dc_, shown.left, shown.top, shown.Width(), shown.Height(),
                   composite_buffer_.dc, shown.left, shown.top, SRCCOPY),
            "BitBlt");
    FreeSurface(composite_buffer_);
  }

  void DrawButtonFace(const Rect& r, ButtonLook look) override {
    if (r.Empty()) return;
    RECT rc = ToRECT(r);
    if (ThemeHandle theme = ButtonTheme(window_)) {
      int state = look == ButtonLook::kPressed ? kButtonPressed
                  : look == ButtonLook::kHot   ? kButtonHot
                                               : kButtonNormal;
      RECT clip = ToRECT(clip_);
      if (SUCCEEDED(Theme().draw_theme_background(theme, dc_, kPushButtonPart, state, &rc, &clip))) {
        themed_face_ = r;
        themed_theme_ = theme;
        themed_state_ = state;
        return;
      }
    }
    themed_face_ = Rect{};
    // The face the system draws for a button without visual styles (themes off, uxtheme
    // missing or failing).
    UINT flags = DFCS_BUTTONPUSH | (look == ButtonLook::kPressed ? DFCS_PUSHED : 0);
    Check(DrawFrameControl(dc_, &rc, DFC_BUTTON, flags), "DrawFrameControl");
  }

  int TextWidth(const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return 0;
    WideString text = Widen(utf8);
    Check(SelectObject(dc_, FontFor(f).font), "SelectObject");
    SIZE size{};
    Check(GetTextExtentPoint32W(dc_, text.data(), int(text.size()), &size),
          "GetTextExtentPoint32W");
    return size.cx;
  }

  int TextHeight(const Font& f) override { return FontFor(f).height; }

  void DrawText(int x, int y, const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return;
    WideString text = Widen(utf8);
    Check(SelectObject(dc_, FontFor(f).font), "SelectObject");
    Check(SetTextColor(dc_, TextColor(f.color, x, y)) != CLR_INVALID, "SetTextColor");
    Check(ExtTextOutW(dc_, x, y, 0, nullptr, text.data(), UINT(text.size()), nullptr),
          "ExtTextOutW");
  }

 private:
  // Button text takes its colour from where the face under it comes from: a themed face's
  // text colour for its state, or the system's button text on the classic face.
  COLORREF TextColor(Color c, int x, int y) {
    const bool button_text = c == colors::kDefault || c == colors::kBtnText;
    if (!button_text || !themed_face_.Contains(x, y)) return ResolveColor(c, SystemColor::kBtnText);
    COLORREF themed = 0;
    HRESULT got = Theme().get_theme_color(themed_theme_, kPushButtonPart, themed_state_,
                                          kTextColorProperty, &themed);
    if (FAILED(got)) {
      std::string code = "0x";
      for (int shift = 28; shift >= 0; shift -= 4)
        code += "0123456789ABCDEF"[(static_cast<unsigned long>(got) >> shift) & 0xF];
      throw Exception("ws::Canvas: GetThemeColor failed (HRESULT " + code + ")");
    }
    return themed;
  }

  // CreateFontW takes heights as gfx::Font means them (negative: the em; positive: the cell);
  // the desktop's interface font is the system's message font. A font that cannot be made or
  // measured is an error: another one in its place would be the wrong text, silently.
  const CachedFont& FontFor(const Font& f) {
    const std::string asked_face = f.Face();
    for (const CachedFont& known : window_.fonts)
      if (known.face == asked_face && known.asked_height == f.height) return known;

    WideString face = Widen(asked_face);
    int height = f.height;
    if (face.empty() || height == 0) {
      // Built for Windows XP, the structure is XP's, without Vista's iPaddedBorderWidth: XP
      // refuses the larger one, and later Windows take this one too.
      static_assert(sizeof(NONCLIENTMETRICSW) ==
                    offsetof(NONCLIENTMETRICSW, lfMessageFont) + sizeof(LOGFONTW));
      NONCLIENTMETRICSW metrics{};
      metrics.cbSize = sizeof(metrics);
      Check(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0),
            "SystemParametersInfoW");
      if (face.empty()) face = metrics.lfMessageFont.lfFaceName;
      if (height == 0) height = metrics.lfMessageFont.lfHeight;
    }
    CachedFont cached;
    cached.font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    Check(cached.font != nullptr, "CreateFontW");
    HGDIOBJ old = SelectObject(dc_, cached.font);
    TEXTMETRICW metrics{};
    bool measured = old && GetTextMetricsW(dc_, &metrics);
    const char* failed = !old ? "SelectObject" : "GetTextMetricsW";
    std::string error = measured ? std::string() : ErrorText(failed);
    if (old) SelectObject(dc_, old);
    if (!measured) {
      DeleteObject(cached.font);
      throw Exception("ws::Canvas: " + error);
    }
    cached.height = metrics.tmHeight;
    try {
      cached.face = asked_face;
      cached.asked_height = f.height;
      window_.fonts.push_back(std::move(cached));
      return window_.fonts.back();
    } catch (...) {
      DeleteObject(cached.font);
      throw;
    }
  }

  // width x height device pixels of `source` from its top-left, to client (x, y), clipped.
  void Blit(int x, int y, int width, int height, HDC source, bool blends) {
    Rect shown = Rect{x, y, x + width, y + height}.Intersect(clip_);
    if (shown.Empty()) return;
    const int w = shown.Width(), h = shown.Height();
    const int sx = shown.left - x, sy = shown.top - y;
    if (blends) {
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      Check(GdiAlphaBlend(dc_, shown.left, shown.top, w, h, source, sx, sy, w, h, blend),
            "GdiAlphaBlend");
    } else {
      Check(BitBlt(dc_, shown.left, shown.top, w, h, source, sx, sy, SRCCOPY), "BitBlt");
    }
  }

  Window& window_;
  HDC target_dc_;  // the window's
  HDC dc_;         // what is drawn on: the window's, or the composite buffer
  MemorySurface composite_buffer_;
  int saved_dc_;
  Rect clip_;
  Rect composite_;  // client pixels the buffer holds
  // The last button face, while the theme drew it: where, with which theme, in which state.
  Rect themed_face_;
  ThemeHandle themed_theme_ = nullptr;
  int themed_state_ = 0;
};

}  // namespace

bool PaintClient(Window& w, HDC dc, const Rect& area) {
  RECT client{};
  GetClientRect(w.hwnd, &client);
  if (client.right <= 0 || client.bottom <= 0) return false;  // minimised
  Rect shown = area.Intersect(Rect{0, 0, w.client_width, w.client_height});
  if (shown.Empty()) return true;
  Win32Canvas canvas(w, dc, shown);
  w.events->Paint(canvas, shown);
  return true;
}

void ForgetButtonTheme(Window& w) {
  if (w.button_theme) Theme().close_theme_data(w.button_theme);
  w.button_theme = nullptr;
  w.button_theme_tried = false;
}

void FreePaintResources(Window& w) {
  ForgetButtonTheme(w);
  for (CachedFont& cached : w.fonts) DeleteObject(cached.font);
  w.fonts.clear();
}

}  // namespace ws
