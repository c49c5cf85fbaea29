// The widget set without a screen.
#include "toolkit/widgetset/headless/headless.h"

#include <deque>
#include <memory>
#include <utility>

#include "toolkit/widgetset/raster.h"
#include "toolkit/widgetset/window_core.h"

namespace ws {

struct Window : WindowCore {
  headless::WindowRecord record;
};

namespace headless {
namespace {

struct State {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<Window>> windows;
  std::deque<std::function<void()>> events;
  bool quit = false;
  std::deque<MsgResult> answers;
  std::vector<MessageBoxCall> boxes;
  bool icon_group = false;
};

// Never freed: forms may be destroyed at exit, after any static state would be.
State& S() {
  static State* state = new State;
  return *state;
}

std::uint32_t Resolve(Color c, std::uint32_t default_pixel) {
  if (c == colors::kDefault) return default_pixel;
  if (c == colors::kBtnFace) return kFacePixel;
  if (c == colors::kBtnText) return kTextPixel;
  if (c & colors::kSystemFlag) return default_pixel;
  return PixelFromColor(c);
}

DrawOp Op(DrawOp::Kind kind, const Rect& rect, const Rect& clip) {
  DrawOp op;
  op.kind = kind;
  op.rect = rect;
  op.clip = clip;
  return op;
}

class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(PixelBuffer buffer, std::vector<DrawOp>* ops) : buffer_(buffer), ops_(ops) {
    clip_ = {0, 0, buffer.width, buffer.height};
  }
  Rect Clip() const override { return clip_; }
  void SetClip(const Rect& r) override { clip_ = r; }
  void FillRect(const Rect& r, Color c) override {
    DrawOp op = Op(DrawOp::kFill, r, clip_);
    op.color = c;
    Add(op);
    FillPixels(buffer_, clip_, r, Resolve(c, kFacePixel));
  }
  void DrawBitmap(int x, int y, const Bitmap& b) override {
    Add(Op(DrawOp::kBitmap, {x, y, x + b.width, y + b.height}, clip_));
    DrawPixels(buffer_, clip_, x, y, b);
  }
  void DrawButtonFace(const Rect& r, ButtonLook look) override {
    DrawOp op = Op(DrawOp::kButtonFace, r, clip_);
    op.look = look;
    Add(op);
    // A classic raised (or, pressed, sunken) frame around the face; hot is lighter.
    bool pressed = look == ButtonLook::kPressed;
    std::uint32_t face = look == ButtonLook::kHot ? 0xF8F8F8 : kFacePixel;
    std::uint32_t top_left = pressed ? kShadowPixel : kLightPixel;
    std::uint32_t bottom_right = pressed ? kLightPixel : kShadowPixel;
    FillPixels(buffer_, clip_, r, face);
    FillPixels(buffer_, clip_, {r.left, r.top, r.right, r.top + 1}, top_left);
    FillPixels(buffer_, clip_, {r.left, r.top, r.left + 1, r.bottom}, top_left);
    FillPixels(buffer_, clip_, {r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    FillPixels(buffer_, clip_, {r.right - 1, r.top, r.right, r.bottom}, bottom_right);
  }
  // A fixed cell per character, so layouts are predictable.
  int TextWidth(const std::string& utf8, const Font&) override { return 7 * int(utf8.size()); }
  int TextHeight(const Font& f) override { return (f.height < 0 ? -f.height : 13) + 3; }
  void DrawText(int x, int y, const std::string& utf8, const Font& f) override {
    DrawOp op = Op(DrawOp::kText, {x, y, x + TextWidth(utf8, f), y + TextHeight(f)}, clip_);
    op.text = utf8;
    op.font = f;
    Add(op);
  }

 private:
  void Add(const DrawOp& op) {
    if (ops_) ops_->push_back(op);
  }
  PixelBuffer buffer_;
  std::vector<DrawOp>* ops_;
  Rect clip_;
};

}  // namespace

void Reset() {
  State& s = S();
  s = State();
}

std::vector<std::string>& Log() { return S().log; }

WindowRecord* Record(Window* w) { return w ? &w->record : nullptr; }

Window* LastWindow() { return S().windows.empty() ? nullptr : S().windows.back().get(); }

Bitmap PaintWindow(Window* w, std::vector<DrawOp>* ops) {
  const WindowSpec& wspec = w->record.wspec;
  std::vector<std::uint32_t> pixels(std::size_t(wspec.client_width) * wspec.client_height,
                                    kFacePixel);
  RecordingCanvas canvas({wspec.client_width, wspec.client_height, pixels.data()}, ops);
  w->record.events->Paint(canvas, {0, 0, wspec.client_width, wspec.client_height});
  Bitmap out;
  out.width = wspec.client_width;
  out.height = wspec.client_height;
  out.rgba.resize(pixels.size() * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out.rgba[i * 4 + 0] = std::uint8_t(pixels[i] >> 16);
    out.rgba[i * 4 + 1] = std::uint8_t(pixels[i] >> 8);
    out.rgba[i * 4 + 2] = std::uint8_t(pixels[i]);
    out.rgba[i * 4 + 3] = 255;
  }
  return out;
}

void PostEvent(std::function<void()> event) { S().events.push_back(std::move(event)); }

void ScriptMessageBox(MsgResult answer) { S().answers.push_back(answer); }

const std::vector<MessageBoxCall>& MessageBoxes() { return S().boxes; }

void SetIconGroupPresent(bool present) { S().icon_group = present; }

}  // namespace headless

using headless::S;

void Initialize() { S().log.push_back("Initialize"); }

void SetAppTitle(const std::string& title) { S().log.push_back("SetAppTitle " + title); }

bool LoadAppIcon(const std::string& name) {
  S().log.push_back("LoadAppIcon " + name + (S().icon_group ? "" : " (none)"));
  return S().icon_group;
}

Window* CreateWindow(const WindowSpec& wspec, WindowEvents* events) {
  S().log.push_back("CreateWindow " + wspec.caption);
  std::unique_ptr<Window> w = NewWindow<Window>(wspec, events);
  w->record.wspec = wspec;
  if (wspec.icon) w->record.icon = *wspec.icon;
  w->record.wspec.icon = wspec.icon ? &w->record.icon : nullptr;
  w->record.events = events;
  S().windows.push_back(std::move(w));
  return S().windows.back().get();
}

void ShowWindow(Window* w) {
  S().log.push_back("ShowWindow " + w->record.wspec.caption);
  w->record.shown = true;
}

void Invalidate(Window* w, const Rect& r) { w->record.invalidated.push_back(r); }

void SetAccessibleItems(Window* w, std::vector<AccessibleItem> items) {
  w->record.accessible.push_back(std::move(items));
}

void SetAccessibleDescription(Window* w, const std::string& text) {
  w->record.descriptions.push_back(text);
}

void DestroyWindow(Window* w) {
  S().log.push_back("DestroyWindow " + w->record.wspec.caption);
  auto& windows = S().windows;
  for (auto it = windows.begin(); it != windows.end(); ++it)
    if (it->get() == w) {
      windows.erase(it);
      break;
    }
}

void RunLoop() {
  S().log.push_back("RunLoop");
  S().quit = false;
  while (!S().quit) {
    if (S().events.empty()) {
      S().log.push_back("RunLoop ran dry");
      return;
    }
    auto event = std::move(S().events.front());
    S().events.pop_front();
    event();
  }
  S().log.push_back("RunLoop ended");
}

void QuitLoop() {
  S().log.push_back("QuitLoop");
  S().quit = true;
}

MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) {
  S().log.push_back("ShowMessageBox " + title);
  S().boxes.push_back({text, title, icon, buttons});
  if (S().answers.empty()) return MsgResult::kOk;
  MsgResult answer = S().answers.front();
  S().answers.pop_front();
  return answer;
}

}  // namespace ws
