// The GTK 3 canvas: painting into a window's cairo back buffer, text through Pango, button
// faces in the theme's button style.
#include "toolkit/widgetset/gtk3/gtk3_state.h"

#include <pango/pangocairo.h>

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

// For now an image keeps its bitmap, and is drawn into the back buffer.
struct BitmapImage : Image {
  Bitmap pixels;
};

// A context on the back buffer, clipped; throws when cairo could not make one.
cairo_t* BufferContext(Window& w, const Rect& clip) {
  cairo_t* cr = cairo_create(w.buffer);
  if (cairo_status_t status = cairo_status(cr)) {
    cairo_destroy(cr);
    throw Exception(std::string("ws::Canvas: cannot draw into the window's back buffer (") +
                    cairo_status_to_string(status) + ")");
  }
  cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
  cairo_clip(cr);
  return cr;
}

// Cairo and Pango draw in client pixels through the buffer's device scale; fills and bitmaps
// go straight into its device pixels.
class GtkCanvas final : public Canvas {
 public:
  GtkCanvas(Window& w, const Rect& clip)
      : window_(w),
        pixels_{cairo_image_surface_get_width(w.buffer), cairo_image_surface_get_height(w.buffer),
                reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(w.buffer))} {
    SetClip(clip);
  }

  int Scale() const override { return window_.buffer_scale; }
  Rect Clip() const override { return clip_; }
  void SetClip(const Rect& r) override {
    clip_ = r.Intersect(Rect{0, 0, window_.client_width, window_.client_height});
  }

  void FillRect(const Rect& r, Color c) override {
    Rect area = ScaledRect(r.Intersect(clip_), Scale());
    if (area.Empty()) return;
    cairo_surface_flush(window_.buffer);
    FillPixels(pixels_, area, area, ResolvePixel(c, SystemColor::kBtnFace));
    MarkDirty(area);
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
    const int s = Scale();
    Rect clip = ScaledRect(clip_, s);
    Rect area = Rect{x * s, y * s, x * s + b.width, y * s + b.height}.Intersect(clip);
    if (area.Empty()) return;
    cairo_surface_flush(window_.buffer);
    DrawPixels(pixels_, clip, x * s, y * s, b);
    MarkDirty(area);
  }

  void DrawButtonFace(const Rect& r, ButtonLook look) override {
    if (r.Empty() || r.Intersect(clip_).Empty()) return;
    GtkStyleContext* button = Theme().button;
    GtkStateFlags state = look == ButtonLook::kPressed
                              ? GtkStateFlags(GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT)
                          : look == ButtonLook::kHot ? GTK_STATE_FLAG_PRELIGHT
                                                     : GTK_STATE_FLAG_NORMAL;
    cairo_t* cr = BufferContext(window_, clip_);
    gtk_style_context_save(button);
    gtk_style_context_set_state(button, state);
    // The face stays within its rounded border: the theme's outer shadow would fall on what
    // lies around the button, and the rectangle holds nothing of that.
    int radius = 0;
    gtk_style_context_get(button, state, GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius, nullptr);
    RoundedRectangle(cr, r, radius);
    cairo_clip(cr);
    gtk_render_background(button, cr, r.left, r.top, r.Width(), r.Height());
    gtk_render_frame(button, cr, r.left, r.top, r.Width(), r.Height());
    cairo_destroy(cr);
    gtk_style_context_restore(button);
  }

  int TextWidth(const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return 0;
    return Measure(utf8, f).width;
  }

  int TextHeight(const Font& f) override { return Measure("Ag", f).height; }

  void DrawText(int x, int y, const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return;
    cairo_t* cr = BufferContext(window_, clip_);
    PangoLayout* layout = Layout(cr, utf8, f);
    std::uint32_t pixel = ResolvePixel(f.color, SystemColor::kBtnText);
    cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                         (pixel & 0xFF) / 255.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
  }

  // GTK shows a frame only once it is drawn whole.
  void BeginComposite(const Rect&) override {}
  void EndComposite() override {}

 private:
  void MarkDirty(const Rect& r) {  // device pixels
    cairo_surface_mark_dirty_rectangle(window_.buffer, r.left, r.top, r.Width(), r.Height());
  }

  // gfx::Font's meanings: the desktop's interface font is gtk-font-name; Pango's absolute size
  // is the em, so a negative height is it, and a positive (cell) height is reached by scaling.
  const PangoFontDescription* FontFor(cairo_t* cr, const Font& f) {
    auto key = std::make_pair(f.Face(), f.height);
    auto found = window_.fonts.find(key);
    if (found != window_.fonts.end()) return found->second;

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
      PangoContext* context = pango_cairo_create_context(cr);
      PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
      int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
      pango_font_metrics_unref(metrics);
      g_object_unref(context);
      if (cell > 0)
        pango_font_description_set_absolute_size(
            desc, double(f.height) * PANGO_SCALE * f.height * PANGO_SCALE / cell);
    }
    return window_.fonts.emplace(key, desc).first->second;
  }

  PangoLayout* Layout(cairo_t* cr, const std::string& utf8, const Font& f) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, FontFor(cr, f));
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    return layout;
  }

  PangoRectangle Measure(const std::string& utf8, const Font& f) {
    // Measuring draws nothing: a context cairo could not make (one in error) measures as the
    // buffer's own would, the font options of both being cairo's defaults.
    cairo_t* cr = cairo_create(window_.buffer);
    PangoLayout* layout = Layout(cr, utf8, f);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    cairo_destroy(cr);
    return logical;
  }

  Window& window_;
  PixelBuffer pixels_;
  Rect clip_;
};

// The buffer holds the client in the device pixels of the monitor it is on: a new scale (the
// window moved to another monitor, the output's scale changed) makes a new buffer.
void EnsureBuffer(Window& w) {
  const int scale = w.area ? gtk_widget_get_scale_factor(w.area) : 1;
  if (w.buffer && w.buffer_scale == scale) return;
  if (w.buffer) cairo_surface_destroy(w.buffer);
  w.buffer = nullptr;
  const int width = w.client_width * scale, height = w.client_height * scale;
  // Made like the window's own images (shared memory on X11), it goes on screen without a copy.
  GdkWindow* window = w.area ? gtk_widget_get_window(w.area) : nullptr;
  cairo_surface_t* buffer =
      window ? gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, width, height,
                                                       scale)
             : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_status_t status = cairo_surface_status(buffer)) {
    cairo_surface_destroy(buffer);
    throw Exception("ws::Window back buffer: cannot create a " + std::to_string(width) + "x" +
                    std::to_string(height) + " image surface (" + cairo_status_to_string(status) +
                    ")");
  }
  // The raster functions index rows by width: one pixel is four bytes with no row padding.
  if (cairo_image_surface_get_stride(buffer) != width * 4) {
    cairo_surface_destroy(buffer);
    throw Exception("ws::Window back buffer: unexpected row stride for width " +
                    std::to_string(width));
  }
  if (!window) cairo_surface_set_device_scale(buffer, scale, scale);
  w.buffer = buffer;
  w.buffer_scale = scale;
  w.changed.Add(Rect{0, 0, w.client_width, w.client_height});
  PixelBuffer pixels{width, height,
                     reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(buffer))};
  Rect all{0, 0, width, height};
  FillPixels(pixels, all, all, ResolvePixel(w.background, SystemColor::kBtnFace));
  cairo_surface_mark_dirty(buffer);
}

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
  Rect client{0, 0, w.client_width, w.client_height};
  Rect shown = dirty.Intersect(client);
  if (shown.Empty()) return;
  EnsureBuffer(w);
  Rect area = w.changed.Take(client);
  if (!area.Empty()) {
    try {
      GtkCanvas canvas(w, area);
      w.events->Paint(canvas, area);
    } catch (...) {
      w.changed.Add(area);  // drawn again at the next draw
      throw;
    }
  }
  cairo_surface_flush(w.buffer);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, w.buffer, 0, 0);
  cairo_rectangle(cr, shown.left, shown.top, shown.Width(), shown.Height());
  cairo_fill(cr);
  cairo_restore(cr);
}

void FreePaintResources(Window& w) {
  for (auto& entry : w.fonts) pango_font_description_free(entry.second);
  w.fonts.clear();
  if (w.buffer) cairo_surface_destroy(w.buffer);
  w.buffer = nullptr;
}

}  // namespace ws
