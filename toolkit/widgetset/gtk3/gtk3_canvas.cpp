// The GTK 3 canvas: painting into the cairo context of GTK's frame, images as surfaces of the
// window, text through Pango at the screen's font options, button faces in the theme's style.
#include "toolkit/widgetset/gtk3/gtk3_state.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

#include "toolkit/base/error.h"
#include "toolkit/widgetset/raster.h"

namespace ws {

namespace {

std::uint32_t PixelFromRgba(const GdkRGBA& c) {
  auto channel = [](double v) { return std::uint8_t(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5); };
  return PackRgb(channel(c.red), channel(c.green), channel(c.blue));
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using StyleContext = std::unique_ptr<GtkStyleContext, ObjectUnref>;

GtkStyleContext* NewContext(GtkWidgetPath* path) {
  GtkStyleContext* context = gtk_style_context_new();
  gtk_style_context_set_path(context, path);
  gtk_widget_path_unref(path);
  return context;
}

GtkWidgetPath* WindowPath() {
  GtkWidgetPath* path = gtk_widget_path_new();
  gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
  gtk_widget_path_iter_set_object_name(path, -1, "window");
  gtk_widget_path_iter_add_class(path, -1, GTK_STYLE_CLASS_BACKGROUND);
  return path;
}

// A node inside the window node: path, then its type, object name and style class (or null).
GtkWidgetPath* PathInWindow(GType type, const char* name, const char* style_class) {
  GtkWidgetPath* path = WindowPath();
  gtk_widget_path_append_type(path, type);
  gtk_widget_path_iter_set_object_name(path, -1, name);
  if (style_class) gtk_widget_path_iter_add_class(path, -1, style_class);
  return path;
}

// What the theme paints as the node's background, read back from a small rendering over white.
std::uint32_t BackgroundPixel(GtkStyleContext* node) {
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  // On a surface cairo could not make, the context is in error too: one status tells both.
  cairo_t* cr = cairo_create(probe);
  if (cairo_status_t status = cairo_status(cr)) {
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
    throw Exception(std::string("ws::Theme: cannot draw the theme's background to read it (") +
                    cairo_status_to_string(status) + ")");
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  gtk_render_background(node, cr, 0, 0, 8, 8);
  cairo_destroy(cr);
  cairo_surface_flush(probe);
  const auto* row = reinterpret_cast<const std::uint32_t*>(
      cairo_image_surface_get_data(probe) + 4 * cairo_image_surface_get_stride(probe));
  std::uint32_t pixel = row[4] & 0x00FFFFFF;
  cairo_surface_destroy(probe);
  return pixel;
}

std::uint32_t TextPixel(GtkStyleContext* node) {
  GdkRGBA text{};
  gtk_style_context_get_color(node, GTK_STATE_FLAG_NORMAL, &text);
  return PixelFromRgba(text);
}

void RoundedRectangle(cairo_t* cr, const Rect& r, int radius) {
  double x = r.left, y = r.top, w = r.Width(), h = r.Height();
  double rr = radius < 0 ? 0 : radius > w / 2 ? w / 2 : radius > h / 2 ? h / 2 : radius;
  constexpr double kQuarter = 3.14159265358979323846 / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - rr, y + rr, rr, -kQuarter, 0);
  cairo_arc(cr, x + w - rr, y + h - rr, rr, 0, kQuarter);
  cairo_arc(cr, x + rr, y + h - rr, rr, kQuarter, 2 * kQuarter);
  cairo_arc(cr, x + rr, y + rr, rr, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

// An image as a surface of the window's own kind (on X11 a pixmap in the server, on Wayland
// memory of the client's), at the device scale it was made for.
struct DeviceImage : Image {
  cairo_surface_t* surface = nullptr;  // owned
  ~DeviceImage() override {
    if (surface) cairo_surface_destroy(surface);
  }
};

[[noreturn]] void CannotMakeImage(const PixelRows& b, const char* what, cairo_status_t status) {
  throw Exception("ws::Canvas: cannot make a " + std::to_string(b.width) + "x" +
                  std::to_string(b.height) + " image: " + what + " (" +
                  cairo_status_to_string(status) + ")");
}

void SetSourcePixel(cairo_t* cr, std::uint32_t pixel) {
  cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                       (pixel & 0xFF) / 255.0);
}

// gfx::Font's meanings: the desktop's interface font is gtk-font-name; Pango's absolute size
// is the em, so a negative height is it, and a positive (cell) height is reached by scaling.
// The window's text in the screen's font options (antialiasing, subpixel order, hinting: the
// desktop's, through XSETTINGS under X11), as GTK's labels start with.
PangoContext* TextContext(Window& w) {
  if (!w.text_context)
    w.text_context = gdk_pango_context_get_for_screen(gtk_widget_get_screen(w.area));
  return w.text_context;
}

const PangoFontDescription* FontFor(Window& w, const Font& f) {
  auto key = std::make_pair(f.Face(), f.height);
  auto found = w.fonts.find(key);
  if (found != w.fonts.end()) return found->second;

  PangoFontDescription* desc = nullptr;
  if (key.first.empty() || f.height == 0) {
    gchar* desktop_font = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &desktop_font, nullptr);
    desc = pango_font_description_from_string(desktop_font ? desktop_font : "Sans 10");
    g_free(desktop_font);
  } else {
    desc = pango_font_description_new();
  }
  if (!key.first.empty()) pango_font_description_set_family(desc, key.first.c_str());
  if (f.height < 0) {
    pango_font_description_set_absolute_size(desc, double(-f.height) * PANGO_SCALE);
  } else if (f.height > 0) {
    pango_font_description_set_absolute_size(desc, double(f.height) * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(TextContext(w), desc, nullptr);
    int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    if (cell > 0)
      pango_font_description_set_absolute_size(
          desc, double(f.height) * PANGO_SCALE * f.height * PANGO_SCALE / cell);
  }
  return w.fonts.emplace(key, desc).first->second;
}

PangoLayout* Layout(Window& w, const std::string& utf8, const Font& f) {
  PangoLayout* layout = pango_layout_new(TextContext(w));
  pango_layout_set_font_description(layout, FontFor(w, f));
  pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  return layout;
}

PangoRectangle Measure(Window& w, const std::string& utf8, const Font& f) {
  PangoLayout* layout = Layout(w, utf8, f);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical;
}

// Draws straight into the cairo context GTK hands the draw handler: GTK composes each frame in
// a buffer of its own and shows it whole, so nothing half drawn reaches the screen. Every
// operation keeps to the clip.
class GtkCanvas final : public Canvas {
 public:
  GtkCanvas(Window& w, cairo_t* cr, const Rect& clip)
      : window_(w), cr_(cr), scale_(gtk_widget_get_scale_factor(w.area)) {
    SetClip(clip);
  }

  int Scale() const override { return scale_; }
  Rect Clip() const override { return clip_; }
  void SetClip(const Rect& r) override {
    clip_ = r.Intersect(Rect{0, 0, window_.client_width, window_.client_height});
  }

  void FillRect(const Rect& r, Color c) override {
    Rect area = r.Intersect(clip_);
    if (area.Empty()) return;
    SetSourcePixel(cr_, ResolvePixel(c, SystemColor::kBtnFace));
    cairo_rectangle(cr_, area.left, area.top, area.Width(), area.Height());
    cairo_fill(cr_);
  }

  std::unique_ptr<Image> MakeImage(const PixelRows& b) override {
    GdkWindow* window = gtk_widget_get_window(window_.area);
    // In client pixels, rounded up: the image is drawn clipped to its own size.
    auto image = std::make_unique<DeviceImage>();
    image->width = b.width;
    image->height = b.height;
    image->surface = gdk_window_create_similar_surface(
        window, b.has_alpha ? CAIRO_CONTENT_COLOR_ALPHA : CAIRO_CONTENT_COLOR,
        (b.width + scale_ - 1) / scale_, (b.height + scale_ - 1) / scale_);
    if (cairo_status_t status = cairo_surface_status(image->surface))
      CannotMakeImage(b, "a surface of the window", status);
    // Uploaded a band of rows at a time through an image of the window's own kind (under X11
    // in memory shared with the server, which reads it from there), each row made there, so
    // that the pixels are never held whole on the way.
    constexpr int kBandRows = 32;
    const int band_rows = std::min(kBandRows, b.height);
    cairo_surface_t* band = gdk_window_create_similar_image_surface(
        window, b.has_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, b.width, band_rows,
        scale_);
    if (cairo_status_t status = cairo_surface_status(band)) {
      cairo_surface_destroy(band);
      CannotMakeImage(b, "a band of its pixels", status);
    }
    cairo_t* upload = cairo_create(image->surface);
    cairo_set_operator(upload, CAIRO_OPERATOR_SOURCE);
    cairo_status_t status = cairo_status(upload);
    const int stride = cairo_image_surface_get_stride(band);
    for (int top = 0; top < b.height && !status; top += band_rows) {
      const int rows = std::min(band_rows, b.height - top);
      cairo_surface_flush(band);  // the server is done with the band before
      std::uint8_t* data = cairo_image_surface_get_data(band);
      for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = data + std::size_t(y) * stride;
        b.Row(top + y, row);
        ToPremultipliedBgra(row, b.width, b.has_alpha);
      }
      cairo_surface_mark_dirty(band);
      const double at = double(top) / scale_;
      cairo_set_source_surface(upload, band, 0, at);
      cairo_rectangle(upload, 0, at, double(b.width) / scale_, double(rows) / scale_);
      cairo_fill(upload);
      status = cairo_status(upload);
    }
    cairo_destroy(upload);
    cairo_surface_destroy(band);
    if (status) CannotMakeImage(b, "its pixels on a surface of the window", status);
    return image;
  }

  void DrawImage(int x, int y, const Image& image) override {
    const double width = double(image.width) / scale_, height = double(image.height) / scale_;
    if (Rect{x, y, x + int(width + 1), y + int(height + 1)}.Intersect(clip_).Empty()) return;
    cairo_save(cr_);
    ClipTo(clip_);
    cairo_rectangle(cr_, x, y, width, height);
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, static_cast<const DeviceImage&>(image).surface, x, y);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }

  // Images are surfaces of the window: under X11, pixmaps in the server.
  bool KeepsImagesApart() const override { return true; }

  void DrawButtonFace(const Rect& r, ButtonLook look) override {
    if (r.Empty() || r.Intersect(clip_).Empty()) return;
    GtkStyleContext* button = Theme().button;
    GtkStateFlags state = look == ButtonLook::kPressed
                              ? GtkStateFlags(GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT)
                          : look == ButtonLook::kHot ? GTK_STATE_FLAG_PRELIGHT
                                                     : GTK_STATE_FLAG_NORMAL;
    cairo_save(cr_);
    ClipTo(clip_);
    gtk_style_context_save(button);
    gtk_style_context_set_state(button, state);
    // The face stays within its rounded border: the theme's outer shadow would fall on what
    // lies around the button, and the rectangle holds nothing of that.
    int radius = 0;
    gtk_style_context_get(button, state, GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius, nullptr);
    RoundedRectangle(cr_, r, radius);
    cairo_clip(cr_);
    gtk_render_background(button, cr_, r.left, r.top, r.Width(), r.Height());
    gtk_render_frame(button, cr_, r.left, r.top, r.Width(), r.Height());
    gtk_style_context_restore(button);
    cairo_restore(cr_);
  }

  int TextWidth(const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return 0;
    return Measure(window_, utf8, f).width;
  }

  int TextHeight(const Font& f) override { return Measure(window_, "Ag", f).height; }

  void DrawText(int x, int y, const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return;
    PangoLayout* layout = Layout(window_, utf8, f);
    cairo_save(cr_);
    ClipTo(clip_);
    SetSourcePixel(cr_, ResolvePixel(f.color, SystemColor::kBtnText));
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
    g_object_unref(layout);
  }

  // GTK shows a frame only once it is drawn whole.
  void BeginComposite(const Rect&) override {}
  void EndComposite() override {}

 private:
  void ClipTo(const Rect& r) {
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr_);
  }

  Window& window_;
  cairo_t* cr_;
  const int scale_;
  Rect clip_;
};

}  // namespace

// The system colours are the theme's: a window's background and a button's text for the form
// colours, a text view's for the window colours (looked up when first asked for: the program's
// window has none of them).
ThemeCache& Theme() {
  ThemeCache& t = State().theme;
  if (t.loaded) return t;
  StyleContext window(NewContext(WindowPath()));
  t.window_pixel = BackgroundPixel(window.get());
  t.button = NewContext(PathInWindow(GTK_TYPE_BUTTON, "button", nullptr));
  t.button_text_pixel = TextPixel(t.button);
  t.loaded = true;
  return t;
}

void ForgetTheme() {
  ThemeCache& t = State().theme;
  if (t.button) g_object_unref(t.button);
  t = ThemeCache{};
}

namespace {

const ThemeCache& ViewColours() {
  ThemeCache& t = Theme();
  if (t.view_loaded) return t;
  StyleContext view(NewContext(PathInWindow(GTK_TYPE_TEXT_VIEW, "textview", GTK_STYLE_CLASS_VIEW)));
  t.view_pixel = BackgroundPixel(view.get());
  t.view_text_pixel = TextPixel(view.get());
  t.view_loaded = true;
  return t;
}

}  // namespace

std::uint32_t ResolvePixel(Color c, SystemColor fallback) {
  if (gfx::IsPlainColor(c)) return PixelFromColor(c);
  const ThemeCache& t = Theme();
  switch (gfx::SystemColorOf(c, fallback)) {
    case SystemColor::kWindow: return ViewColours().view_pixel;
    case SystemColor::kWindowText: return ViewColours().view_text_pixel;
    case SystemColor::kBtnFace: return t.window_pixel;
    case SystemColor::kBtnText: return t.button_text_pixel;
  }
  return t.window_pixel;
}

void PaintClient(Window& w, cairo_t* cr, const Rect& dirty) {
  Rect shown = dirty.Intersect(Rect{0, 0, w.client_width, w.client_height});
  if (shown.Empty()) return;
  if (cairo_status_t status = cairo_status(cr))
    throw Exception(std::string("ws::Canvas: cannot draw into the window (") +
                    cairo_status_to_string(status) + ")");
  try {
    GtkCanvas canvas(w, cr, shown);
    w.events->Paint(canvas, shown);
    if (cairo_status_t status = cairo_status(cr))
      throw Exception(std::string("ws::Canvas: drawing into the window failed (") +
                      cairo_status_to_string(status) + ")");
  } catch (...) {
    // The frame shows the window's background, not a paint's first half, until the next draw;
    // the paint's own failure is the one told.
    std::uint32_t background = ThemeCache{}.window_pixel;
    try {
      background = ResolvePixel(w.background, SystemColor::kBtnFace);
    } catch (...) {
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSourcePixel(cr, background);
    cairo_rectangle(cr, shown.left, shown.top, shown.Width(), shown.Height());
    cairo_fill(cr);
    cairo_restore(cr);
    throw;
  }
}

void ForgetTextContext(Window& w) {
  if (w.text_context) g_object_unref(w.text_context);
  w.text_context = nullptr;
}

void FreePaintResources(Window& w) {
  for (auto& entry : w.fonts) pango_font_description_free(entry.second);
  w.fonts.clear();
  ForgetTextContext(w);
}

}  // namespace ws
