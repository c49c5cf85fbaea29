// The one boundary between the toolkit and the operating system.
//
// A widget set implements:
//   - Initialize, RunLoop, QuitLoop               the process's message loop
//   - CreateWindow, ShowWindow, Invalidate, DestroyWindow, SetAppTitle
//   - ShowMessageBox                              a modal box, returns the button
//   - SetAccessibleItems                          the client's controls, for assistive technology
//   - SetAccessibleDescription                    what the window says, for the same
//   - LoadAppIcon                                 the executable's icon group, if any
//   - FileExists, ReadWholeFile                   the file system, as the platform names files
//   - Canvas                                      drawing in client pixels
// and calls back into the toolkit through WindowEvents.
//
// Everything here is plain data; no platform type crosses the boundary.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/base/types.h"

namespace ws {

// The plain data types cross the boundary under their own names.
using gfx::Bitmap;
using gfx::Color;
using gfx::Font;
using gfx::Rect;
namespace colors = gfx::colors;

enum class ButtonLook { kNormal, kHot, kPressed };

// Drawing in client pixels, clipped to the current clip rectangle.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual Rect Clip() const = 0;
  virtual void SetClip(const Rect& r) = 0;  // already intersected by the caller
  virtual void FillRect(const Rect& r, Color c) = 0;
  virtual void DrawBitmap(int x, int y, const Bitmap& b) = 0;  // 1:1, blended if it has alpha
  virtual void DrawButtonFace(const Rect& r, ButtonLook look) = 0;
  virtual int TextWidth(const std::string& utf8, const Font& f) = 0;
  virtual int TextHeight(const Font& f) = 0;
  virtual void DrawText(int x, int y, const std::string& utf8, const Font& f) = 0;
};

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void Paint(Canvas& canvas, const Rect& dirty) = 0;
  virtual void MouseDown(int x, int y) = 0;  // left button
  virtual void MouseMove(int x, int y) = 0;
  virtual void MouseUp(int x, int y) = 0;
  virtual void MouseLeave() = 0;
  virtual void CloseRequested() = 0;  // the window is closing; the toolkit decides what follows
  // Assistive technology asked for the default action of the item at this index of the last
  // SetAccessibleItems list. Delivered from the message loop, like input.
  virtual void AccessibleAction(std::size_t item) = 0;
};

// The toolkit's controls have no native windows: the widget set reports them to the system's
// accessibility interface (screen readers) as items inside the window's client.
enum class AccessibleRole { kImage, kPushButton };

struct AccessibleItem {
  AccessibleRole role = AccessibleRole::kImage;
  std::string name;  // UTF-8; empty: it has none
  Rect bounds;       // client pixels, within the client
  ButtonLook look = ButtonLook::kNormal;  // its state; no item ever takes the keyboard focus
  bool has_action = false;                // a default action: what a click does
  bool operator==(const AccessibleItem& o) const {
    return role == o.role && name == o.name && bounds == o.bounds && look == o.look &&
           has_action == o.has_action;
  }
};

// Windows have a fixed size: the toolkit lays nothing out again, so a frame the user could drag
// larger, or maximise, would only show an unpainted margin.
struct WindowSpec {
  std::string caption;
  int client_width = 0, client_height = 0;
  bool system_menu = true, minimize_box = true;
  bool centred = true;
  Color background = colors::kBtnFace;
  const Bitmap* icon = nullptr;        // the big icon, 32 x 32; may be null
  const Bitmap* small_icon = nullptr;  // 16 x 16, for the caption; null: the system shrinks icon
};

struct Window;  // owned by the widget set

enum class MsgIcon { kNone, kError, kWarning, kInformation };
enum class MsgButtons { kOk, kOkCancel };
enum class MsgResult { kOk, kCancel };

void Initialize();
void SetAppTitle(const std::string& title);
// Loads the named icon group of the executable as the application's icon.
// Returns false, and keeps no icon, when there is none. (GTK: names the installed themed icon
// and returns true; the theme finds it, or nothing, when a window needs it.)
bool LoadAppIcon(const std::string& name);

Window* CreateWindow(const WindowSpec& wspec, WindowEvents* events);
void ShowWindow(Window* w);  // visible and in front
void Invalidate(Window* w, const Rect& r);
void DestroyWindow(Window* w);
// The window's items, in painting order (the last lies on top). The toolkit hands over the
// whole list again whenever an item changes; the widget set tells the system what changed.
void SetAccessibleItems(Window* w, std::vector<AccessibleItem> items);
// What the window says as a whole (UTF-8; empty: nothing), for a screen reader to speak with
// the window when it comes to the front: no item ever takes the focus, so a reader that
// speaks the window and its focus would not reach the items' text otherwise.
void SetAccessibleDescription(Window* w, const std::string& text);

void RunLoop();   // until QuitLoop
void QuitLoop();

MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons);

// The attribute query of the platform: true for an existing non-directory.
bool FileExists(const std::string& utf8_name);

enum class FileRead { kRead, kMissing, kFailed };
// Reads a whole file, sharing it with other readers and writers, and closes it. kMissing: no
// such file, or a directory (content stays empty); kFailed: reason holds the system's words,
// or one of the reasons below. Where the system has other kinds of file (FIFOs, devices,
// sockets), only a regular file is read; nothing else is even opened.
FileRead ReadWholeFile(const std::string& utf8_name, std::string* content, std::string* reason);
constexpr char kNotARegularFile[] = "not a regular file";
constexpr char kNotEnoughMemory[] = "not enough memory";

}  // namespace ws
