// The browser canvas: drawing straight into the window's canvas element, in its device pixels,
// with the page's fonts and the page's colours.
#include <memory>

#include "toolkit/base/error.h"
#include "toolkit/widgetset/browser/browser_page.h"
#include "toolkit/widgetset/browser/browser_state.h"
#include "toolkit/widgetset/raster.h"

namespace ws {

namespace {

// Paints a window's changed area through a Canvas whose drawing calls go to the page. PaintChanged
// takes that area, builds a BrowserCanvas clipped to it and hands both to the window's Paint
// event. Callers work in client pixels; positions and clips are multiplied by the window's scale
// on the way out, while text is measured unscaled. System colours are fetched from the page when
// one is first needed and kept in State() for later calls.
const PageColours& Colours() {
  PageColours& c = State().colours;
  if (c.loaded) return c;
  c.window = fennrake_page_system_colour(int(SystemColor::kWindow));
  c.window_text = fennrake_page_system_colour(int(SystemColor::kWindowText));
  c.face = fennrake_page_system_colour(int(SystemColor::kBtnFace));
  c.face_text = fennrake_page_system_colour(int(SystemColor::kBtnText));
  c.loaded = true;
  return c;
}

// A picture the page keeps for drawing (an offscreen canvas of its own).
struct PageImage final : Image {
  explicit PageImage(const Bitmap& b)
      : page_id(fennrake_page_new_image(b.rgba.data(), b.width, b.height)) {
    // An id of 0 means no image was made. Throwing here also keeps the destructor from running, so
    // 0 is never handed back to be freed.
    if (!page_id)
      throw Exception("ws::Canvas::MakeImage: the page could not make a " +
                      std::to_string(b.width) + "x" + std::to_string(b.height) + " image");
    width = b.width;
    height = b.height;
  }
  ~PageImage() override { fennrake_page_free_image(page_id); }
  PageImage(const PageImage&) = delete;
  PageImage& operator=(const PageImage&) = delete;
  const int page_id;
};

class BrowserCanvas final : public Canvas {
 public:
  BrowserCanvas(Window& w, const Rect& clip) : window_(w) { SetClip(clip); }

  int Scale() const override { return window_.scale; }
  Rect Clip() const override { return clip_; }
  void SetClip(const Rect& r) override {
    // Bounded by the client area and not by the previous clip, so a later call can widen the clip
    // again.
    clip_ = r.Intersect(Rect{0, 0, window_.client_width, window_.client_height});
  }

  void FillRect(const Rect& r, Color c) override {
    // Cut to the clip before scaling, since the fill call takes no clip of its own.
    Rect area = ScaledRect(r.Intersect(clip_), Scale());
    if (area.Empty()) return;
    fennrake_canvas_fill(window_.page_id, area.left, area.top, area.right, area.bottom,
                         ResolvePixel(c, SystemColor::kBtnFace));
  }

  std::unique_ptr<Image> MakeImage(const PixelRows& rows) override {
    return std::make_unique<PageImage>(GatherRows(rows));
  }

  void DrawImage(int x, int y, const Image& image) override {
    const int s = Scale();
    Rect clip = ScaledRect(clip_, s);
    // The image's size is already in device pixels, so only its position is scaled: at scale 2, an
    // image 32 wide at x = 10 covers 20 to 52.
    if (Rect{x * s, y * s, x * s + image.width, y * s + image.height}.Intersect(clip).Empty())
      return;
    // The cast is unchecked: the image must be one that this class's MakeImage returned.
    fennrake_canvas_image(window_.page_id, static_cast<const PageImage&>(image).page_id, x * s,
                          y * s, clip.left, clip.top, clip.right, clip.bottom);
  }

  // Images are the page's offscreen canvases, outside the program's memory.
  bool KeepsImagesApart() const override { return true; }

  void DrawButtonFace(const Rect& r, ButtonLook look) override {
    if (r.Empty() || r.Intersect(clip_).Empty()) return;
    const int s = Scale();
    Rect face = ScaledRect(r, s), clip = ScaledRect(clip_, s);
    // The face goes whole with the clip beside it; cutting it first would describe a smaller
    // button to the page.
    fennrake_canvas_button_face(window_.page_id, face.left, face.top, face.right, face.bottom,
                                int(look), clip.left, clip.top, clip.right, clip.bottom);
  }

  int TextWidth(const std::string& utf8, const Font& f) override {
    if (utf8.empty()) return 0;
    return fennrake_canvas_text_width(utf8.c_str(), f.Face().c_str(), f.height);
  }

  int TextHeight(const Font& f) override {
    return fennrake_canvas_text_height(f.Face().c_str(), f.height);
  }

  void DrawText(int x, int y, const std::string& utf8, const Font& f) override {
    if (utf8.empty() || clip_.Empty()) return;
    const int s = Scale();
    Rect clip = ScaledRect(clip_, s);
    // The font height goes unscaled with the scale beside it, unlike the position and clip, which
    // are already in device pixels.
    fennrake_canvas_text(window_.page_id, x * s, y * s, utf8.c_str(), f.Face().c_str(), f.height,
                         s, ResolvePixel(f.color, SystemColor::kBtnText), clip.left, clip.top,
                         clip.right, clip.bottom);
  }

  // The page shows the canvas only once a frame is drawn whole.
  void BeginComposite(const Rect&) override {}
  void EndComposite() override {}

 private:
  Window& window_;
  Rect clip_;
};

}  // namespace

std::uint32_t ResolvePixel(Color c, SystemColor fallback) {
  if (gfx::IsPlainColor(c)) return PixelFromColor(c);
  const PageColours& colours = Colours();
  switch (gfx::SystemColorOf(c, fallback)) {
    case SystemColor::kWindow: return colours.window;
    case SystemColor::kWindowText: return colours.window_text;
    case SystemColor::kBtnFace: return colours.face;
    case SystemColor::kBtnText: return colours.face_text;
  }
  return colours.face;
}

void PaintChanged(Window& w) {
  Rect area = w.changed.Take(Rect{0, 0, w.client_width, w.client_height});
  if (area.Empty()) return;
  BrowserCanvas canvas(w, area);
  // The canvas refers to w and ends with this call, so Paint must not keep it. Paint may destroy
  // the window, so nothing reads w afterwards.
  w.events->Paint(canvas, area);
}

}  // namespace ws
