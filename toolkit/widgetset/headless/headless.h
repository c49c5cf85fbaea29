// The widget set without a screen, and what tests can see of it.
//
// Implements the whole widget-set interface: windows are records, the canvas records what was
// drawn and paints it into a pixel buffer (text as records only), the message loop runs posted
// events, the message box returns scripted answers (or fails as scripted), the accessible items
// are kept as handed over. Calls are logged in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/widgetset/widgetset.h"

namespace ws::headless {

struct DrawOp {
  enum Kind { kFill, kBitmap, kButtonFace, kText, kBeginComposite, kEndComposite } kind;
  Rect rect;  // what was drawn (a composite: its rectangle), before clipping
  Rect clip;
  Color color = 0;
  std::uint32_t pixel = 0;  // what a fill or text is drawn in, resolved (0x00RRGGBB)
  ButtonLook look = ButtonLook::kNormal;
  std::string text;
  Font font;
};

struct WindowRecord {
  WindowSpec wspec;
  WindowEvents* events = nullptr;
  bool shown = false;
  std::vector<Rect> invalidated;
  // Every list of accessible items handed over, in order; the last is what a screen reader
  // would find. Tests ask for an item's action through events->AccessibleAction.
  std::vector<std::vector<AccessibleItem>> accessible;
  std::vector<std::string> descriptions;  // every window description handed over, in order
};

struct MessageBoxCall {
  std::string text, title;
  MsgIcon icon;
  MsgButtons buttons;
};

// Forgets every window, box, event and log line; the next box answers OK, no icon group.
void Reset();

std::vector<std::string>& Log();  // "Initialize", "SetAppTitle Fennrake III", ...
WindowRecord* Record(Window* w);
Window* LastWindow();  // null when none is open

// Paints `area` of the client (empty: all of it) as a screen of `scale` device pixels a client
// pixel would, the rest left kFacePixel; the bitmap is in device pixels, ops receives the
// drawing in order (in client pixels). keeps_images false: as a canvas whose images would be the
// program's own memory, so that controls draw only the rows a paint shows.
Bitmap PaintWindow(Window* w, std::vector<DrawOp>* ops = nullptr, int scale = 1,
                   bool keeps_images = true, Rect area = {});

// Runs inside RunLoop, in order; the loop returns when one calls QuitLoop, or when none is
// left (then "RunLoop ran dry" is logged).
void PostEvent(std::function<void()> event);

void ScriptMessageBox(MsgResult answer);  // answers, first in first out; then OK
// In its turn among the answers: no box can be shown, ShowMessageBox raises MessageBoxNotShown
// with `why`.
void ScriptMessageBoxFailure(const std::string& why);
const std::vector<MessageBoxCall>& MessageBoxes();  // the boxes shown
void SetIconGroupPresent(bool present);

// Colours the headless canvas gives the system colours (and its button frames).
constexpr std::uint32_t kFacePixel = 0xF0F0F0, kTextPixel = 0x000000;
constexpr std::uint32_t kWindowPixel = 0xFFFFFE, kWindowTextPixel = 0x101010;
constexpr std::uint32_t kLightPixel = 0xFFFFFF, kShadowPixel = 0xA0A0A0;
// The em of the headless interface font (a font of height 0); text advances half an em a
// character, and its cell is the em and 3 pixels.
constexpr int kInterfaceEm = 13;

}  // namespace ws::headless
