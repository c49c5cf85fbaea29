// The one boundary between the toolkit and the operating system.
//
// A widget set implements:
//   - Initialize, RunLoop, QuitLoop               the process's message loop
//   - CreateWindow, ShowWindow, Invalidate, DestroyWindow, SetAppTitle
//   - ShowMessageBox                              a modal box: its answer returned, or handed
//                                                 to a continuation
//   - SetAccessibleItems                          the client's controls, for assistive technology
//   - SetAccessibleDescription                    what the window says, for the same
//   - LoadAppIcon                                 the executable's icon group, if any
//   - FileExists, ReadWholeFile                   the file system, as the platform names files
//   - Canvas, Image                               drawing in client pixels
// and calls back into the toolkit through WindowEvents.
//
// Everything here is plain data; no platform type crosses the boundary.
//
// Callbacks and failures. A widget set makes every call into the toolkit (WindowEvents) under
// its ExceptionRelay. An exception a callback throws is kept, and from then on no window calls
// the toolkit until it has been raised again; a paint left undone or failed is done at the
// first paint after that, so no window is left blank for good. It is raised again where control
// is back in the toolkit's own code: by the next CreateWindow, ShowWindow or RunLoop (which then
// ends). A message box is not ended by it: ShowMessageBox waits for the user's answer and
// returns it, and the exception stays kept for the next of those calls, so the error a box
// shows is answered first. (Headless: tests call the toolkit themselves, and what it throws
// reaches them.)
//
// Waiting. Windows, GTK and headless wait where the toolkit waits: RunLoop returns when the loop
// has ended, a box when it has been answered (its continuation has run by then). A browser page
// cannot wait, and there:
//   - RunLoop returns at once: the page's own event loop is the loop, and it goes on after the
//     program's entry has returned, until QuitLoop or the page going away. An entry that
//     returns with no loop going on ends the program (once no box is waiting).
//   - A box is up when ShowMessageBox returns, and its continuation runs when the user answers.
//     Boxes wait one at a time: one asked for meanwhile is shown after it. A window shown while
//     a box waits is shown once no box waits, so nothing of it is drawn or offered to readers
//     behind the box. ShowMessageBox without a continuation raises MessageBoxNotShown.
//   - Every callback runs after the entry has returned, where the toolkit has no frame left to
//     raise an exception in: an exception a callback raises ends the program, and the page says
//     so with the exception's message.
//   - Close cannot be refused: the page going away is the window's close, and the window goes
//     whatever CloseRequested does. Minimise means nothing: the page has no such command.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/base/error.h"
#include "toolkit/base/types.h"

namespace ws {

// The plain data types cross the boundary under their own names.
using gfx::Bitmap;
using gfx::Color;
using gfx::Font;
using gfx::PixelRows;
using gfx::Rect;
using gfx::SystemColor;
namespace colors = gfx::colors;

enum class ButtonLook { kNormal, kHot, kPressed };

// A bitmap made ready for a window's device once, and drawn at each paint after: converted to
// the device's own form and kept where the platform keeps pictures for its windows. Made by a
// canvas of a window, it may be drawn on any canvas of that window while the window lives.
class Image {
 public:
  virtual ~Image() = default;
  int width = 0, height = 0;  // device pixels
};

// Drawing in client pixels, clipped to the current clip rectangle, onto a surface of Scale()
// device pixels a client pixel. Text, faces and fills come out at the device's resolution by
// themselves; images are in device pixels, so that a control scales a picture once, from its
// source to what the device shows.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int Scale() const = 0;  // 1, or 2 on a screen of twice the density, ...
  virtual Rect Clip() const = 0;
  virtual void SetClip(const Rect& r) = 0;  // already intersected by the caller
  virtual void FillRect(const Rect& r, Color c) = 0;
  // The rows as an image of this canvas's device, their pixels its device pixels, each row
  // written straight to where the image is kept. Raises Exception naming what could not be made.
  virtual std::unique_ptr<Image> MakeImage(const PixelRows& rows) = 0;
  // The image's device pixels 1:1 from client (x, y), blended where it has alpha: it covers
  // width / Scale() x height / Scale() client pixels.
  virtual void DrawImage(int x, int y, const Image& image) = 0;
  // Whether images are kept apart from the program's memory (by a display server, by the page),
  // so that a picture kept at its shown size costs the program nothing. Where they are not, a
  // control that can make any part of its picture again draws only the part a paint shows, with
  // DrawRows, and keeps no image.
  virtual bool KeepsImagesApart() const = 0;
  // The rows' device pixels 1:1 from client (x, y), as DrawImage draws an image, with no image
  // kept. By default through an image made for the occasion.
  virtual void DrawRows(int x, int y, const PixelRows& rows) { DrawImage(x, y, *MakeImage(rows)); }
  virtual void DrawButtonFace(const Rect& r, ButtonLook look) = 0;
  virtual int TextWidth(const std::string& utf8, const Font& f) = 0;
  virtual int TextHeight(const Font& f) = 0;
  virtual void DrawText(int x, int y, const std::string& utf8, const Font& f) = 0;
  // What is drawn from BeginComposite(r) to EndComposite() shows at once, never in part (a
  // face, then its glyph and caption over it): a surface shown as it is drawn puts it in a
  // buffer of r's size first; one that composes each frame itself draws straight. Not nested.
  virtual void BeginComposite(const Rect& r) = 0;
  virtual void EndComposite() = 0;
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
  // The window's icon at the sizes IconSizes() names, in its order; may be empty.
  std::vector<Bitmap> icons;
};

struct Window;  // owned by the widget set

enum class MsgIcon { kNone, kError, kWarning, kInformation };
enum class MsgButtons { kOk, kOkCancel };
enum class MsgResult { kOk, kCancel };

// The sides, in pixels, that the system shows a window's icon at (the caption, the task bar, a
// window switcher), smallest first: a system that can take only some of them keeps the first.
std::vector<int> IconSizes();

void Initialize();
void SetAppTitle(const std::string& title);
// Finds the named icon group of the executable as the application's icon; its images are
// loaded when a window without icons of its own first needs them. Returns false, and keeps no
// icon, when there is none. (GTK: names the installed themed icon and returns true; the theme
// finds it, or nothing, when a window needs it.)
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

// The button the user chose; closing the box chooses Cancel, or OK where it has no Cancel.
// Raises MessageBoxNotShown when no box could be shown. A callback failing while the box is up
// does not end it (see "Callbacks and failures" above).
MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons);
// The same box, its answer handed to `answered` (which may be empty): where the system waits,
// before this returns, and in the browser when the user answers (see Waiting above). Raises
// as the box above does.
using MsgAnswered = std::function<void(MsgResult)>;
void ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                    MsgButtons buttons, MsgAnswered answered);
// No box could be shown (no display, the system refused one): the user saw nothing and chose
// nothing.
class MessageBoxNotShown : public Exception {
 public:
  using Exception::Exception;
};

// The attribute query of the platform: true for an existing non-directory. POSIX: stat, so a
// FIFO, socket or device counts. Windows: GetFileAttributesW; under Wine it fails
// (ERROR_INVALID_PARAMETER) for a Unix FIFO, socket or device (a link to /dev/zero, say), so
// those count as absent there. Browser: a page has no file system; a name is a URL beside the
// page, and only the names the page lists are fetched, before the program starts (none from a
// file: page, where nothing can be fetched). A 404 or 410, a name not fetched, and a file: page
// have no such file; any other answer, a 2xx or one that fails the read, counts as there.
bool FileExists(const std::string& utf8_name);

enum class FileRead { kRead, kMissing, kFailed };
// Reads a whole file, sharing it with other readers and writers, and closes it. kMissing: no
// such file, or a directory (content stays empty); kFailed: reason holds the system's words,
// or one of the reasons below. Only a regular file is read; any other kind is never read from
// and is kFailed with kNotARegularFile:
//   POSIX: stat tells the kind before anything is opened, so nothing else is even opened; the
//     file is opened non-blocking and its kind checked again on the open file.
//   Windows: the name is first opened for its attributes only, with no access to its data,
//     and GetFileType tells the kind: only a disk file is then opened for reading, and checked
//     again. Under Wine that first open does not block on a Unix FIFO (a pipe there) and a link
//     to /dev/zero is a character device; a Unix socket does not open at all, so it is
//     kFailed in the system's words (for ERROR_NO_SUCH_DEVICE).
//   Browser: what the fetch before the program got (see FileExists): a 2xx answer's body is the
//     file; any other answer than 404 or 410 is kFailed with "HTTP " and its status and text
//     ("HTTP 403 Forbidden"), a failed request with "network error".
FileRead ReadWholeFile(const std::string& utf8_name, std::string* content, std::string* reason);
constexpr char kNotARegularFile[] = "not a regular file";
constexpr char kNotEnoughMemory[] = "not enough memory";

}  // namespace ws
