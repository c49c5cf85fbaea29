// The one boundary between the toolkit and the operating system.
//
// A widget set implements:
//   - Initialize, RunLoop, QuitLoop               the process's message loop
//   - CreateWindow, ShowWindow, Invalidate, DestroyWindow, SetAppTitle
//   - ShowMessageBox                              a modal box, returns the button
//   - LoadAppIcon                                 the executable's icon group, if any
//   - FileExists, ReadWholeFile                   the file system, as the platform names files
//   - Canvas                                      drawing in client pixels
// and calls back into the toolkit through WindowEvents.
//
// Everything here is plain data; no platform type crosses the boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ws {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Intersect(const Rect& o) const {
    Rect r{left > o.left ? left : o.left, top > o.top ? top : o.top,
           right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
    return r.Empty() ? Rect{} : r;
  }
  // The smallest rectangle holding both.
  Rect Union(const Rect& o) const {
    if (o.Empty()) return *this;
    if (Empty()) return o;
    return Rect{left < o.left ? left : o.left, top < o.top ? top : o.top,
                right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom};
  }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// 0x00BBGGRR, or a system colour (high byte 0x80, index in the low byte),
// or Color::Default ("whatever the system uses for this").
using Color = std::uint32_t;
namespace colors {
constexpr Color kDefault = 0x20000000;
constexpr Color kSystemFlag = 0x80000000;
constexpr Color kBtnFace = kSystemFlag | 15;  // the standard form colour
constexpr Color kBtnText = kSystemFlag | 18;
constexpr Color kWhite = 0x00FFFFFF;
constexpr Color kBlack = 0x00000000;
}  // namespace colors

// Straight (not premultiplied) RGBA, top-down rows, 4 bytes a pixel: R, G, B, A.
struct Bitmap {
  int width = 0, height = 0;
  bool has_alpha = false;  // false: A is 255 everywhere and is ignored
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* Pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
  std::uint8_t* Pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

struct Font {
  std::string name;
  int height = 0;  // negative: character height without internal leading
  Color color = colors::kDefault;
  bool operator==(const Font& o) const { return name == o.name && height == o.height && color == o.color; }
};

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
};

struct WindowSpec {
  std::string caption;
  int client_width = 0, client_height = 0;
  bool sizeable = false;
  bool system_menu = true, minimize_box = true, maximize_box = false;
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

void RunLoop();   // until QuitLoop
void QuitLoop();

MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons);

// The attribute query of the platform: true for an existing non-directory.
bool FileExists(const std::string& utf8_name);

enum class FileRead { kRead, kMissing, kFailed };
// Reads a whole file, sharing it with other readers and writers, and closes it. kMissing: no
// such file, or a directory (content stays empty); kFailed: reason holds the system's words.
FileRead ReadWholeFile(const std::string& utf8_name, std::string* content, std::string* reason);

}  // namespace ws
