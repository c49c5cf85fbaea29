// The browser widget set: windows on the page, the page's event loop, the boxes, and the calls
// the page makes into the program.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "toolkit/base/error.h"
#include "toolkit/widgetset/browser/browser_page.h"
#include "toolkit/widgetset/browser/browser_state.h"

namespace ws {

namespace {

// The pointer's events as the page reports them (browser_page.js).
enum PointerKind { kPointerDown, kPointerUp, kPointerMove, kPointerLeave, kPointerCaptureLost };

Rect ClientOf(const Window& w) { return Rect{0, 0, w.client_width, w.client_height}; }

// The program's end: its windows go from the page, which says so (with why, when it failed).
void EndProgram(const std::string& why) {
  BrowserState& s = State();
  if (s.ended) return;
  s.ended = true;
  s.boxes.clear();
  fennrake_page_end(why.c_str());
}

// The kept exception's message, the exception let go.
std::string TakePendingMessage() {
  try {
    State().relay.RethrowPending();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown failure";
}

// The entry has returned and no loop goes on: the program ends once no box waits.
void EndIfDone() {
  BrowserState& s = State();
  if (s.entry_returned && !s.loop_going && s.boxes.empty()) EndProgram("");
}

void Reveal(Window& w) {
  w.shown = true;
  fennrake_page_show_window(w.page_id);
  w.changed.Add(ClientOf(w));
  PaintChanged(w);
}

// Once no box waits: the windows shown meanwhile come up.
void RevealWaitingWindows() {
  BrowserState& s = State();
  if (!s.boxes.empty()) return;
  // A copy: a paint may destroy a window.
  std::vector<Window*> windows = s.windows;
  for (Window* w : windows)
    if (WindowOf(w->page_id) && w->show_asked && !w->shown) Reveal(*w);
}

void ShowFirstBox() {
  const AskedBox& box = State().boxes.front();
  fennrake_page_show_box(box.text.c_str(), box.title.c_str(), int(box.icon), int(box.buttons));
}

// Runs body, keeping what it raises, as the relay's Guard does (and not while an exception is
// kept), except that a JavaScript exception goes on through: the program's exit, which ends
// what runs and the page's call.
template <class Body>
bool Kept(Body body) {
  if (State().relay.Pending()) return false;
  try {
    body();
    return true;
  } catch (...) {
    State().relay.Guard([] { throw; });
    return false;
  }
}

// A call from the page, after the entry has returned: while an exception is kept, or after the
// end, no window calls the toolkit; one the toolkit raises ends the program.
template <class Body>
void FromPage(Body body) {
  BrowserState& s = State();
  if (s.ended || s.relay.Pending()) return;
  if (!Kept(body)) EndProgram(TakePendingMessage());
}

}  // namespace

BrowserState& State() {
  static BrowserState* state = new BrowserState;
  return *state;
}

Window* WindowOf(int page_id) {
  for (Window* w : State().windows)
    if (w->page_id == page_id) return w;
  return nullptr;
}

void Initialize() {}

void SetAppTitle(const std::string& title) {
  State().app_title = title;
  if (!title.empty()) fennrake_page_set_title(title.c_str());
}

// A page has no icon group: the page's icon is its window's.
bool LoadAppIcon(const std::string&) { return false; }

// The page's icon, in a tab and on a high-density tab.
std::vector<int> IconSizes() { return {16, 32}; }

Window* CreateWindow(const WindowSpec& wspec, WindowEvents* events) {
  BrowserState& s = State();
  s.relay.RethrowPending();
  std::unique_ptr<Window> window = NewWindow<Window>(wspec, events);
  Window& w = *window;
  w.caption = wspec.caption.empty() ? s.app_title : wspec.caption;
  w.page_id = fennrake_page_new_window(w.client_width, w.client_height,
                                       ResolvePixel(w.background, SystemColor::kBtnFace),
                                       w.caption.c_str());
  w.scale = fennrake_page_window_scale(w.page_id);
  for (const Bitmap& icon : wspec.icons)
    fennrake_page_add_icon(w.page_id, icon.rgba.data(), icon.width, icon.height);
  s.windows.push_back(window.release());
  return &w;
}

void ShowWindow(Window* w) {
  BrowserState& s = State();
  if (!w) return;
  w->show_asked = true;
  if (!w->shown && s.boxes.empty()) Kept([&] { Reveal(*w); });
  s.relay.RethrowPending();
}

void Invalidate(Window* w, const Rect& r) {
  if (!w || r.Empty()) return;
  w->changed.Add(r);
  if (w->shown) fennrake_page_request_paint(w->page_id);
}

void DestroyWindow(Window* w) {
  if (!w) return;
  auto& windows = State().windows;
  windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end());
  fennrake_page_remove_window(w->page_id);
  delete w;
}

// The page's event loop is the loop: this only notes that it goes on.
void RunLoop() {
  BrowserState& s = State();
  s.relay.RethrowPending();
  if (s.quit_before_loop) {
    s.quit_before_loop = false;
    return;
  }
  s.loop_going = true;
}

void QuitLoop() {
  BrowserState& s = State();
  if (!s.loop_going) {
    s.quit_before_loop = true;
    return;
  }
  s.loop_going = false;
  EndIfDone();
}

MsgResult ShowMessageBox(const std::string&, const std::string&, MsgIcon, MsgButtons) {
  throw MessageBoxNotShown(
      "ws::ShowMessageBox: a page cannot wait for an answer (a box needs a continuation here)");
}

void ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                    MsgButtons buttons, MsgAnswered answered) {
  BrowserState& s = State();
  if (s.ended) throw MessageBoxNotShown("ws::ShowMessageBox: the program has ended");
  if (!fennrake_page_can_show_boxes())
    throw MessageBoxNotShown("ws::ShowMessageBox: this browser shows no modal dialog");
  s.boxes.push_back({text, title.empty() ? s.app_title : title, icon, buttons,
                     std::move(answered)});
  if (s.boxes.size() == 1) ShowFirstBox();
}

}  // namespace ws

// ---- What the page calls

using ws::State;

extern "C" {

EMSCRIPTEN_KEEPALIVE void fennrake_entry_returned() {
  ws::BrowserState& s = State();
  s.entry_returned = true;
  // What failed in the entry's last steps was raised there already; what a callback kept
  // since has no frame left to be raised in.
  if (s.relay.Pending()) {
    ws::EndProgram(ws::TakePendingMessage());
    return;
  }
  ws::EndIfDone();
}

// result is MsgResult.
EMSCRIPTEN_KEEPALIVE void fennrake_box_answered(int result) {
  ws::FromPage([&] {
    ws::BrowserState& s = State();
    if (s.boxes.empty()) return;
    ws::AskedBox box = std::move(s.boxes.front());
    s.boxes.pop_front();
    if (!s.boxes.empty()) ws::ShowFirstBox();
    if (box.answered) box.answered(ws::MsgResult(result));
    ws::RevealWaitingWindows();
  });
  ws::EndIfDone();
}

EMSCRIPTEN_KEEPALIVE void fennrake_paint(int window) {
  ws::FromPage([&] {
    if (ws::Window* w = ws::WindowOf(window)) ws::PaintChanged(*w);
  });
}

// The canvas is new, at another scale, and holds nothing yet.
EMSCRIPTEN_KEEPALIVE void fennrake_scale_changed(int window, int scale) {
  ws::FromPage([&] {
    ws::Window* w = ws::WindowOf(window);
    if (!w) return;
    w->scale = scale;
    w->changed.Add(ws::ClientOf(*w));
    if (w->shown) ws::PaintChanged(*w);
  });
}

// kind is PointerKind; x and y in client pixels (outside the client while a press is held).
EMSCRIPTEN_KEEPALIVE void fennrake_pointer(int window, int kind, int x, int y) {
  ws::FromPage([&] {
    ws::Window* w = ws::WindowOf(window);
    if (!w || !w->shown) return;
    switch (kind) {
      case ws::kPointerDown: w->pointer.Down(x, y); break;
      case ws::kPointerUp: w->pointer.Up(x, y, ws::ClientOf(*w).Contains(x, y)); break;
      case ws::kPointerMove: w->pointer.Move(x, y); break;
      case ws::kPointerLeave: w->pointer.Leave(); break;
      case ws::kPointerCaptureLost: w->pointer.CaptureLost(); break;
    }
  });
}

// A reader pressed the item at this index of the last list handed over.
EMSCRIPTEN_KEEPALIVE void fennrake_accessible_action(int window, int item) {
  ws::FromPage([&] {
    ws::Window* w = ws::WindowOf(window);
    if (w && w->shown && item >= 0 && std::size_t(item) < w->accessible_items.size())
      w->events->AccessibleAction(std::size_t(item));
  });
}

// The page goes away: each window's close, which cannot be refused.
EMSCRIPTEN_KEEPALIVE void fennrake_page_hidden() {
  ws::FromPage([&] {
    std::vector<ws::Window*> windows = State().windows;
    for (ws::Window* w : windows)
      if (ws::WindowOf(w->page_id)) w->events->CloseRequested();
  });
}

}  // extern "C"
