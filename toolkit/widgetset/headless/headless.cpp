// The widget set without a screen.
#include "toolkit/widgetset/headless/headless.h"

#include <deque>
#include <memory>
#include <utility>

#include "toolkit/widgetset/raster.h"
#include "toolkit/widgetset/window_core.h"

namespace ws {

// Keeps the windows, posted events, scripted box answers and the log in one process-wide State,
// which the test functions in headless and the widget-set functions in ws both work on.
// CreateWindow stores the spec and the events pointer in the window's record. PaintWindow later
// calls Paint through that pointer with a RecordingCanvas, which notes each operation and sets
// pixels in a buffer. RunLoop drains the queue PostEvent fills, and ShowMessageBox takes its
// answers from the queue the Script functions fill, so both are filled beforehand.
struct Window : WindowCore {
  headless::WindowRecord record;
};

namespace headless {
namespace {

// A box's scripted answer; a failure (its reason) means that no box could be shown.
struct ScriptedAnswer {
  MsgResult answer;
  std::string failure;
};

struct State {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<Window>> windows;
  std::deque<std::function<void()>> events;
  bool quit = false;
  std::deque<ScriptedAnswer> answers;
  std::vector<MessageBoxCall> boxes;
  bool icon_group = false;
};

// Never freed: forms may be destroyed at exit, after any static state would be.
State& S() {
  static State* state = new State;
  return *state;
}

std::uint32_t Resolve(Color c, SystemColor fallback) {
  if (gfx::IsPlainColor(c)) return PixelFromColor(c);
  switch (gfx::SystemColorOf(c, fallback)) {
    case SystemColor::kWindow: return kWindowPixel;
    case SystemColor::kWindowText: return kWindowTextPixel;
    case SystemColor::kBtnFace: return kFacePixel;
    case SystemColor::kBtnText: return kTextPixel;
  }
  // Reached for a system colour the switch does not list, so every colour gets some pixel.
  return kFacePixel;
}

// The em of a font in headless metrics: the cell is the em and 3 pixels of internal leading;
// the interface font's em is kInterfaceEm.
int Em(const Font& f) {
  // A negative height is the em itself, a positive one the whole cell: -13, 16 and 0 all give 13.
  // Cells of 1 to 3 pixels give 1, so the em never falls to zero.
  if (f.height < 0) return -f.height;
  if (f.height > 0) return f.height > 3 ? f.height - 3 : 1;
  return kInterfaceEm;
}

DrawOp Op(DrawOp::Kind kind, const Rect& rect, const Rect& clip) {
  DrawOp op;
  op.kind = kind;
  op.rect = rect;
  op.clip = clip;
  return op;
}

struct HeadlessImage : Image {
  Bitmap pixels;
};

// Records in client pixels, paints into a buffer of `scale` device pixels a client pixel.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(PixelBuffer buffer, int scale, bool keeps_images, std::vector<DrawOp>* ops)
      : buffer_(buffer), scale_(scale), keeps_images_(keeps_images), ops_(ops) {
    // The clip is kept in client pixels and starts as the whole client: a buffer 200 wide at scale
    // 2 gives 100.
    clip_ = {0, 0, buffer.width / scale, buffer.height / scale};
  }
  int Scale() const override { return scale_; }
  Rect Clip() const override { return clip_; }
  void SetClip(const Rect& r) override { clip_ = r; }
  void FillRect(const Rect& r, Color c) override {
    // The operation keeps the rectangle as asked for and the clip in force at this moment; only
    // the pixels are cut to the clip, in Fill.
    DrawOp op = Op(DrawOp::kFill, r, clip_);
    op.color = c;
    op.pixel = Resolve(c, SystemColor::kBtnFace);
    Add(op);
    Fill(r, op.pixel);
  }
  std::unique_ptr<Image> MakeImage(const PixelRows& rows) override {
    auto image = std::make_unique<HeadlessImage>();
    image->width = rows.width;
    image->height = rows.height;
    image->pixels = GatherRows(rows);
    return image;
  }
  void DrawImage(int x, int y, const Image& image) override {
    // The cast is unchecked: the image must be one that MakeImage of this class made.
    Draw(x, y, static_cast<const HeadlessImage&>(image).pixels);
  }
  bool KeepsImagesApart() const override { return keeps_images_; }
  void DrawRows(int x, int y, const PixelRows& rows) override { Draw(x, y, GatherRows(rows)); }
  void DrawButtonFace(const Rect& r, ButtonLook look) override {
    DrawOp op = Op(DrawOp::kButtonFace, r, clip_);
    op.look = look;
    Add(op);
    // A classic raised (or, pressed, sunken) frame around the face; hot is lighter.
    bool pressed = look == ButtonLook::kPressed;
    std::uint32_t face = look == ButtonLook::kHot ? 0xF8F8F8 : kFacePixel;
    std::uint32_t top_left = pressed ? kShadowPixel : kLightPixel;
    std::uint32_t bottom_right = pressed ? kLightPixel : kShadowPixel;
    // The face goes first and the edges over it. The bottom and right edges come last, so they own
    // the top right and bottom left corners. Fill records nothing, so the whole button stays one
    // operation.
    Fill(r, face);
    Fill({r.left, r.top, r.right, r.top + 1}, top_left);
    Fill({r.left, r.top, r.left + 1, r.bottom}, top_left);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    Fill({r.right - 1, r.top, r.right, r.bottom}, bottom_right);
  }
  // A fixed advance per character, half the em, so layouts are predictable.
  int TextWidth(const std::string& utf8, const Font& f) override {
    // Half the em is rounded up before multiplying: an em of 13 gives 7, so four bytes are 28
    // wide. The count is of UTF-8 bytes, so a two-byte letter advances twice.
    return (Em(f) + 1) / 2 * int(utf8.size());
  }
  int TextHeight(const Font& f) override { return f.height > 0 ? f.height : Em(f) + 3; }
  void DrawText(int x, int y, const std::string& utf8, const Font& f) override {
    DrawOp op = Op(DrawOp::kText, {x, y, x + TextWidth(utf8, f), y + TextHeight(f)}, clip_);
    op.text = utf8;
    op.font = f;
    op.pixel = Resolve(f.color, SystemColor::kBtnText);
    Add(op);
  }
  // Recorded only: the buffer paints into shows nothing in between.
  void BeginComposite(const Rect& r) override { Add(Op(DrawOp::kBeginComposite, r, clip_)); }
  void EndComposite() override { Add(Op(DrawOp::kEndComposite, {}, clip_)); }

 private:
  void Fill(const Rect& r, std::uint32_t pixel) {
    FillPixels(buffer_, ScaledRect(clip_, scale_), ScaledRect(r, scale_), pixel);
  }
  // A bitmap of device pixels from client (x, y): an image, or rows drawn as they come.
  void Draw(int x, int y, const Bitmap& b) {
    // The bitmap's size is in device pixels, so only the record divides it: 32 wide at scale 2 is
    // noted as 16. The painting below scales the origin alone and keeps the pixels 1:1.
    Add(Op(DrawOp::kBitmap, {x, y, x + b.width / scale_, y + b.height / scale_}, clip_));
    DrawPixels(buffer_, ScaledRect(clip_, scale_), x * scale_, y * scale_, b);
  }
  void Add(const DrawOp& op) {
    // Without a list the canvas still paints.
    if (ops_) ops_->push_back(op);
  }
  PixelBuffer buffer_;
  int scale_;
  bool keeps_images_;
  std::vector<DrawOp>* ops_;
  Rect clip_;
};

}  // namespace

void Reset() {
  State& s = S();
  // Destroys the open windows without logging it, so Window and WindowRecord pointers from before
  // must not be used again. The State object itself stays, so a reference from Log() remains good
  // and sees an empty log.
  s = State();
}

std::vector<std::string>& Log() { return S().log; }

WindowRecord* Record(Window* w) { return w ? &w->record : nullptr; }

Window* LastWindow() { return S().windows.empty() ? nullptr : S().windows.back().get(); }

Bitmap PaintWindow(Window* w, std::vector<DrawOp>* ops, int scale, bool keeps_images,
                   Rect area) {
  const WindowSpec& wspec = w->record.wspec;
  const int width = wspec.client_width * scale, height = wspec.client_height * scale;
  std::vector<std::uint32_t> pixels(std::size_t(width) * height, kFacePixel);
  RecordingCanvas canvas({width, height, pixels.data()}, scale, keeps_images, ops);
  const Rect client{0, 0, wspec.client_width, wspec.client_height};
  // An area partly outside is cut to the client: {90, 40, 120, 60} in a client of 100 x 50 becomes
  // {90, 40, 100, 50}.
  area = area.Empty() ? client : area.Intersect(client);
  canvas.SetClip(area);
  w->record.events->Paint(canvas, area);
  Bitmap out;
  out.width = width;
  out.height = height;
  out.rgba.resize(pixels.size() * 4);
  // Unpacks 0x00RRGGBB into R, G, B, A bytes, opaque throughout: 0xF0A010 becomes F0, A0, 10, FF.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out.rgba[i * 4 + 0] = std::uint8_t(pixels[i] >> 16);
    out.rgba[i * 4 + 1] = std::uint8_t(pixels[i] >> 8);
    out.rgba[i * 4 + 2] = std::uint8_t(pixels[i]);
    out.rgba[i * 4 + 3] = 255;
  }
  return out;
}

void PostEvent(std::function<void()> event) { S().events.push_back(std::move(event)); }

void ScriptMessageBox(MsgResult answer) { S().answers.push_back({answer, {}}); }

void ScriptMessageBoxFailure(const std::string& why) {
  // The kOk is never returned, since ShowMessageBox throws first. It tells a failure by its text,
  // so an empty `why` would count as a plain OK answer.
  S().answers.push_back({MsgResult::kOk, why});
}

const std::vector<MessageBoxCall>& MessageBoxes() { return S().boxes; }

void SetIconGroupPresent(bool present) { S().icon_group = present; }

}  // namespace headless

using headless::S;

std::vector<int> IconSizes() { return {16, 32}; }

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
  w->record.events = events;
  S().windows.push_back(std::move(w));
  // The vector holds pointers, so this address stays valid as more windows are added, until
  // DestroyWindow or Reset.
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
  // Logged before the erase, which destroys the record holding the caption; w must therefore still
  // be open.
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
  // Clears an earlier QuitLoop, so only a call made while the loop runs ends it. The flag is
  // looked at between events, and those still queued wait for the next RunLoop.
  S().quit = false;
  while (!S().quit) {
    if (S().events.empty()) {
      S().log.push_back("RunLoop ran dry");
      return;
    }
    // Taken off the queue before it runs, so the event may post others or call Reset, and one that
    // throws is not run again.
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
  headless::ScriptedAnswer next{MsgResult::kOk, {}};
  if (!S().answers.empty()) {
    next = S().answers.front();
    S().answers.pop_front();
  }
  // A scripted failure is used up and logged, but does not join the boxes that MessageBoxes()
  // returns.
  if (!next.failure.empty()) {
    S().log.push_back("ShowMessageBox " + title + " (not shown)");
    throw MessageBoxNotShown(next.failure);
  }
  S().log.push_back("ShowMessageBox " + title);
  S().boxes.push_back({text, title, icon, buttons});
  return next.answer;
}

}  // namespace ws
