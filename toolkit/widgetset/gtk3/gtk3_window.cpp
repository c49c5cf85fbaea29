// The GTK 3 widget set: windows, input, the main loop, message boxes and the themed icon.
#include "toolkit/widgetset/gtk3/gtk3_state.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "toolkit/base/error.h"

namespace ws {

namespace {

// Raises what a handler kept; windows whose draws were skipped meanwhile are drawn again.
void RethrowPending() {
  GtkState& s = State();
  if (!s.relay.Pending()) return;
  if (s.draw_skipped) {
    s.draw_skipped = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next)
      gtk_widget_queue_draw(GTK_WIDGET(item->data));
    g_list_free(toplevels);
  }
  s.relay.RethrowPending();
}

// Wayland gives a client no global positions: the compositor places each window itself.
bool PlacedByCompositor() {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

// Names the display that could not be opened: Wayland's first, as GTK tries it first.
std::string DisplayNotOpened() {
  std::string names;
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    names += (names.empty() ? "\"" : " or \"") + std::string(value) + "\"";
  }
  return "ws::Initialize: cannot open the display " +
         (names.empty() ? std::string("(DISPLAY is not set)") : names);
}

// ---- Icons

GdkPixbuf* PixbufFromBitmap(const Bitmap& b) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, b.width, b.height);
  if (!pixbuf) return nullptr;
  guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < b.height; ++y) {
    guchar* row = dst + std::size_t(y) * stride;
    for (int x = 0; x < b.width; ++x) {
      const std::uint8_t* src = b.Pixel(x, y);
      row[x * 4 + 0] = src[0];
      row[x * 4 + 1] = src[1];
      row[x * 4 + 2] = src[2];
      row[x * 4 + 3] = b.has_alpha ? src[3] : 255;
    }
  }
  return pixbuf;
}

// ---- Mouse

bool InClient(const Window& w, int x, int y) {
  return Rect{0, 0, w.client_width, w.client_height}.Contains(x, y);
}

gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  // Double and triple clicks arrive as extra events after the presses themselves.
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return TRUE;
  // GTK holds an implicit grab until the release.
  Guarded([&] { w.pointer.Down(int(event->x), int(event->y)); });
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  if (event->button != GDK_BUTTON_PRIMARY) return TRUE;
  int x = int(event->x), y = int(event->y);
  Guarded([&] { w.pointer.Up(x, y, InClient(w, x, y)); });
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  Guarded([&] { w.pointer.Move(int(event->x), int(event->y)); });
  return TRUE;
}

// The pointer can come in without moving after (a window above it gone, a jump of the
// pointer under Wayland, whose enter carries the position): where it enters counts as a move,
// as GTK's own buttons light on entry.
gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  if (event->detail == GDK_NOTIFY_INFERIOR) return TRUE;
  Guarded([&] { w.pointer.Move(int(event->x), int(event->y)); });
  return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  // Into a child of the area's window is no leave.
  if (event->detail == GDK_NOTIFY_INFERIOR) return TRUE;
  Guarded([&] { w.pointer.Leave(); });
  return TRUE;
}

gboolean OnGrabBroken(GtkWidget*, GdkEventGrabBroken*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  Guarded([&] { w.pointer.CaptureLost(); });
  return TRUE;
}

// ---- Painting, closing, theme

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  GdkRectangle clip;
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return TRUE;
  if (!Guarded([&] {
        PaintClient(w, cr, Rect{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height});
      }))
    State().draw_skipped = true;
  return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  Guarded([&] { w.events->CloseRequested(); });
  return TRUE;  // the toolkit decides; the window stays until DestroyWindow
}

// Another monitor or output scale: the next draw is at the new scale, and the controls make
// their images again for it.
void OnScaleChanged(GObject*, GParamSpec*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  if (w.area) gtk_widget_queue_draw(w.area);
}

void OnStyleUpdated(GtkWidget*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  ForgetTheme();
  FreePaintResources(w);  // the desktop's font may have changed with it
  if (w.area) gtk_widget_queue_draw(w.area);
}

// The desktop's font rendering changed (XSETTINGS): GTK's widgets keep what they laid out
// until their style changes, the window draws its text in the new settings at once.
void OnFontOptionsChanged(GObject*, GParamSpec*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  ForgetTextContext(w);
  if (w.area) gtk_widget_queue_draw(w.area);
}

// The window manager's functions and decorations: a fixed frame offers no resize or maximise.
struct FrameOffer {
  bool system_menu, minimize;
};

// Where GTK draws the frame itself (client-side decorations: GTK_CSD=1, or a compositing
// manager it decorates for), it has told the manager to draw none, and that stays.
void OnRealize(GtkWidget* toplevel, gpointer data) {
  const auto& offer = *static_cast<FrameOffer*>(data);
  GdkWindow* window = gtk_widget_get_window(toplevel);
  int functions = GDK_FUNC_MOVE;
  int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
  if (offer.system_menu) functions |= GDK_FUNC_CLOSE, decorations |= GDK_DECOR_MENU;
  if (offer.minimize) functions |= GDK_FUNC_MINIMIZE, decorations |= GDK_DECOR_MINIMIZE;
  gdk_window_set_functions(window, GdkWMFunction(functions));
  if (!gtk_style_context_has_class(gtk_widget_get_style_context(toplevel), GTK_STYLE_CLASS_CSD))
    gdk_window_set_decorations(window, GdkWMDecoration(decorations));
}

void FreeOffer(gpointer data, GClosure*) { delete static_cast<FrameOffer*>(data); }

// ---- Placement and the fixed size

// The work area a new window is centred in: the primary monitor's, else the first monitor's.
bool CentringArea(GdkDisplay* display, GdkRectangle* area) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return false;
  gdk_monitor_get_workarea(monitor, area);
  return true;
}

// Where a box of the given size lies centred in the area (its top-left kept inside).
GdkPoint CentredIn(const GdkRectangle& area, int width, int height) {
  return {std::max(area.x, area.x + (area.width - width) / 2),
          std::max(area.y, area.y + (area.height - height) / 2)};
}

// A frame's widths as a window's property states them (left, right, top, bottom), in device
// pixels; false while it is not there. _NET_FRAME_EXTENTS: the X11 window manager's frame, read
// from the property, not from the frame's X window, which a manager may create at 1 x 1 and grow
// only later. _GTK_FRAME_EXTENTS: the invisible shadow GTK draws around its own frame, inside
// the X window, under client-side decorations.
bool FrameExtents(GdkWindow* window, const char* property, int extents[4]) {
  GdkAtom type = GDK_NONE;
  int format = 0, length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(window, gdk_atom_intern_static_string(property),
                        gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type,
                        &format, &length, &data))
    return false;
  // Asked for in bytes of the property; 32-bit items come as longs.
  bool complete = format == 32 && length >= int(4 * sizeof(long));
  for (int i = 0; complete && i < 4; ++i) extents[i] = int(reinterpret_cast<long*>(data)[i]);
  g_free(data);
  return complete;
}

// States in which the manager, not the window, decides the size.
constexpr GdkWindowState kManagerSized =
    GdkWindowState(GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED |
                   GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_ICONIFIED);

// What a shown window keeps to stay centred and of its fixed size. Managers that insist are
// not fought for long: the moves and refusals are counted.
struct FixedWindow {
  int width, height;  // the client's fixed size
  // Centring under X11, until the frame has been seen centred or the moves are spent.
  bool centring = false;
  int moves_left = 3;
  GdkPoint requested{};       // the position last asked for
  GdkRectangle moved_from{};  // the frame then; until it changes, the manager has not answered
                              // (events queued before show the frame where it was)
  int answered_width = 0, answered_height = 0;  // the last forced size asked back
  int maximize_refusals_left = 8;
};

void FreeFixedWindow(gpointer data, GClosure*) { delete static_cast<FixedWindow*>(data); }

// Before the first map under X11: the client's position for a centred frame, with the centre as
// the reference point, so that a manager that honours the gravity frames it centred at once.
void PlaceCentred(GtkWindow* toplevel, FixedWindow& f) {
  GdkRectangle area;
  if (!CentringArea(gtk_widget_get_display(GTK_WIDGET(toplevel)), &area)) return;
  f.requested = CentredIn(area, f.width, f.height);
  gtk_window_set_gravity(toplevel, GDK_GRAVITY_CENTER);
  gtk_window_move(toplevel, f.requested.x, f.requested.y);
  f.centring = true;
}

// Centres the frame from the extents the window manager stated, once it has; a late
// _NET_FRAME_EXTENTS or configure brings the window here again until the frame is centred.
void Recentre(GtkWidget* toplevel, FixedWindow& f) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!f.centring || !window || (gdk_window_get_state(window) & kManagerSized)) return;
  int extents[4];
  GdkRectangle area;
  if (!FrameExtents(window, "_NET_FRAME_EXTENTS", extents) ||
      !CentringArea(gdk_window_get_display(window), &area))
    return;
  // What is seen is centred: under client-side decorations not GTK's shadow, which is deeper
  // below than above.
  int shadow[4] = {0, 0, 0, 0};
  FrameExtents(window, "_GTK_FRAME_EXTENTS", shadow);
  // The properties count device pixels; GDK's positions and sizes are in the window's units.
  for (int i = 0; i < 4; ++i)
    extents[i] = (extents[i] - shadow[i]) / gdk_window_get_scale_factor(window);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  GdkRectangle frame{x - extents[0], y - extents[2],
                     gdk_window_get_width(window) + extents[0] + extents[1],
                     gdk_window_get_height(window) + extents[2] + extents[3]};
  if (gdk_rectangle_equal(&frame, &f.moved_from)) return;
  GdkPoint target = CentredIn(area, frame.width, frame.height);
  bool centred = std::abs(frame.x - target.x) <= 1 && std::abs(frame.y - target.y) <= 1;
  if (centred || f.moves_left-- <= 0) {
    f.centring = false;
    return;
  }
  // Managers read a requested position through the gravity in their own ways (openbox shifts
  // a centred one by half its title bar): the request moves by what the frame is off.
  f.requested.x -= frame.x - target.x;
  f.requested.y -= frame.y - target.y;
  f.moved_from = frame;
  gtk_window_move(GTK_WINDOW(toplevel), f.requested.x, f.requested.y);
}

// A size forced on the window in its normal state (by a manager that ignores the fixed-size
// hints) is asked back once; a manager that insists keeps its size.
void RestoreSize(GtkWidget* toplevel, FixedWindow& f) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window || (gdk_window_get_state(window) & kManagerSized)) return;
  int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  if (width == f.width && height == f.height) {
    f.answered_width = f.answered_height = 0;
    return;
  }
  if (width == f.answered_width && height == f.answered_height) return;
  f.answered_width = width, f.answered_height = height;
  gdk_window_resize(window, f.width, f.height);
}

gboolean OnMapFixed(GtkWidget* toplevel, GdkEvent*, gpointer data) {
  Recentre(toplevel, *static_cast<FixedWindow*>(data));
  return FALSE;
}

gboolean OnConfigureFixed(GtkWidget* toplevel, GdkEventConfigure*, gpointer data) {
  auto& f = *static_cast<FixedWindow*>(data);
  Recentre(toplevel, f);
  RestoreSize(toplevel, f);
  return FALSE;
}

gboolean OnFrameExtentsChanged(GtkWidget* toplevel, GdkEventProperty* event, gpointer data) {
  if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
    Recentre(toplevel, *static_cast<FixedWindow*>(data));
  return FALSE;
}

// Maximised is refused: the window asks to be restored. A Wayland compositor that maximises it
// anyway (weston's Super+Shift+M) wants the size it configured at the next commit and ends a
// client that commits another; the window is mapped afresh instead, a new toplevel that starts
// in the normal state.
gboolean OnWindowStateFixed(GtkWidget* toplevel, GdkEventWindowState* event, gpointer data) {
  auto& f = *static_cast<FixedWindow*>(data);
  bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) &&
                   !(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN);
  if (!maximized || f.maximize_refusals_left <= 0) return FALSE;
  --f.maximize_refusals_left;
  gtk_window_unmaximize(GTK_WINDOW(toplevel));
  if (PlacedByCompositor()) {
    gtk_widget_hide(toplevel);
    gtk_window_unmaximize(GTK_WINDOW(toplevel));  // unmapped, GDK forgets the state
    gtk_widget_show(toplevel);
  }
  return FALSE;
}

void FreeWindow(Window& w) {
  FreeAccessible(w);
  if (w.toplevel) {
    g_signal_handlers_disconnect_by_data(w.toplevel, &w);
    if (w.area) g_signal_handlers_disconnect_by_data(w.area, &w);
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(w.toplevel), &w);
    gtk_widget_destroy(w.toplevel);
  }
  w.toplevel = w.area = nullptr;
  FreePaintResources(w);
}

// Ctrl+C (or Ctrl+Insert) in a message box copies its message to the clipboard.
gboolean OnMessageBoxKey(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  bool copy = (event->state & GDK_CONTROL_MASK) &&
              (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C ||
               event->keyval == GDK_KEY_Insert);
  if (!copy) return FALSE;
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* item = children; item; item = item->next) {
    if (!GTK_IS_LABEL(item->data)) continue;
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                           gtk_label_get_text(GTK_LABEL(item->data)), -1);
    break;
  }
  g_list_free(children);
  return TRUE;
}

}  // namespace

GtkState& State() {
  static GtkState* state = new GtkState;
  return *state;
}

void Initialize() {
  GtkState& s = State();
  if (s.initialized) return;
  // The window class (WM_CLASS) and, on Wayland, the app_id name the desktop entry, through
  // which the desktop finds the icon: the same id for program name and class.
  g_set_prgname(kApplicationId);
  if (!gtk_init_check(nullptr, nullptr)) throw Exception(DisplayNotOpened());
  gdk_set_program_class(kApplicationId);  // after gtk_init, which sets its own
  if (!s.app_title.empty()) g_set_application_name(s.app_title.c_str());
  s.initialized = true;
}

void SetAppTitle(const std::string& title) {
  GtkState& s = State();
  s.app_title = title;
  if (s.initialized && !title.empty()) g_set_application_name(title.c_str());
}

// Linux programs carry no icon resources: the installed themed icon stands for the named group.
// It is named, not looked up: the theme is read only when a window without an icon of its own
// (a message box) is shown, and shows none where the icon is not installed. Looking it up here
// would read the whole icon theme at start-up for a main window that brings its own icon.
bool LoadAppIcon(const std::string&) {
  if (!State().initialized) return false;
  gtk_window_set_default_icon_name(kApplicationId);
  return true;
}

// _NET_WM_ICON, from which panels and window switchers take the size they show. GDK stops at the
// first icon the X server cannot take in one request (no BIG-REQUESTS): the small ones go first.
std::vector<int> IconSizes() { return {16, 24, 32, 48, 64, 128, 256}; }

Window* CreateWindow(const WindowSpec& wspec, WindowEvents* events) {
  Initialize();
  RethrowPending();
  GtkState& s = State();
  std::unique_ptr<Window> window = NewWindow<Window>(wspec, events);
  Window& w = *window;

  GtkWindow* toplevel = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  w.toplevel = GTK_WIDGET(toplevel);
  gtk_window_set_title(toplevel,
                       wspec.caption.empty() ? s.app_title.c_str() : wspec.caption.c_str());
  gtk_window_set_type_hint(toplevel, GDK_WINDOW_TYPE_HINT_NORMAL);
  // No default size: GTK would keep a non-resizable window at any larger size a manager once
  // gave it (fullscreen) as its new fixed size. The client area's request sets the size.
  gtk_window_set_resizable(toplevel, FALSE);
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = wspec.client_width;
  geometry.min_height = geometry.max_height = wspec.client_height;
  gtk_window_set_geometry_hints(toplevel, nullptr, &geometry,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  auto* fixed = new FixedWindow{wspec.client_width, wspec.client_height};
  g_signal_connect_data(toplevel, "window-state-event", G_CALLBACK(OnWindowStateFixed), fixed,
                        FreeFixedWindow, GConnectFlags(0));
  if (!PlacedByCompositor()) {
    if (wspec.centred) PlaceCentred(toplevel, *fixed);
    gtk_widget_add_events(w.toplevel, GDK_STRUCTURE_MASK | GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(toplevel, "map-event", G_CALLBACK(OnMapFixed), fixed);
    g_signal_connect(toplevel, "configure-event", G_CALLBACK(OnConfigureFixed), fixed);
    g_signal_connect(toplevel, "property-notify-event", G_CALLBACK(OnFrameExtentsChanged), fixed);
  }
  if (!wspec.icons.empty()) {
    GList* icons = nullptr;
    for (const Bitmap& icon : wspec.icons)
      if (GdkPixbuf* pixbuf = PixbufFromBitmap(icon)) icons = g_list_append(icons, pixbuf);
    gtk_window_set_icon_list(toplevel, icons);
    g_list_free_full(icons, g_object_unref);
  }
  auto* offer = new FrameOffer{wspec.system_menu, wspec.minimize_box};
  g_signal_connect_data(toplevel, "realize", G_CALLBACK(OnRealize), offer, FreeOffer,
                        GConnectFlags(0));
  g_signal_connect(toplevel, "delete-event", G_CALLBACK(OnDelete), &w);
  g_signal_connect(toplevel, "style-updated", G_CALLBACK(OnStyleUpdated), &w);
  g_signal_connect(gtk_widget_get_screen(w.toplevel), "notify::font-options",
                   G_CALLBACK(OnFontOptionsChanged), &w);

  w.area = NewClientArea(w);
  gtk_widget_set_size_request(w.area, wspec.client_width, wspec.client_height);
  // Fullscreen, the client keeps its size in the middle of the screen.
  gtk_widget_set_halign(w.area, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(w.area, GTK_ALIGN_CENTER);
  gtk_widget_add_events(w.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(w.area, "draw", G_CALLBACK(OnDraw), &w);
  g_signal_connect(w.area, "notify::scale-factor", G_CALLBACK(OnScaleChanged), &w);
  g_signal_connect(w.area, "button-press-event", G_CALLBACK(OnButtonPress), &w);
  g_signal_connect(w.area, "button-release-event", G_CALLBACK(OnButtonRelease), &w);
  g_signal_connect(w.area, "motion-notify-event", G_CALLBACK(OnMotion), &w);
  g_signal_connect(w.area, "enter-notify-event", G_CALLBACK(OnEnter), &w);
  g_signal_connect(w.area, "leave-notify-event", G_CALLBACK(OnLeave), &w);
  g_signal_connect(w.area, "grab-broken-event", G_CALLBACK(OnGrabBroken), &w);
  gtk_container_add(GTK_CONTAINER(toplevel), w.area);
  return window.release();
}

void ShowWindow(Window* w) {
  if (!w || !w->toplevel) return;
  gtk_widget_show_all(w->toplevel);
  gtk_window_present(GTK_WINDOW(w->toplevel));
  RethrowPending();
}

void Invalidate(Window* w, const Rect& r) {
  if (!w || !w->area || r.Empty()) return;
  gtk_widget_queue_draw_area(w->area, r.left, r.top, r.Width(), r.Height());
}

void DestroyWindow(Window* w) {
  if (!w) return;
  FreeWindow(*w);
  delete w;
}

void RunLoop() {
  GtkState& s = State();
  RethrowPending();
  if (s.quit_requested) {
    s.quit_requested = false;
    return;
  }
  gtk_main();
  s.quit_requested = false;
  RethrowPending();
}

void QuitLoop() {
  if (gtk_main_level() > 0)
    gtk_main_quit();
  else
    State().quit_requested = true;
}

MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) {
  try {
    Initialize();
  } catch (const Exception& e) {  // no display to show it on
    throw MessageBoxNotShown(e.Message());
  }
  GtkMessageType type = icon == MsgIcon::kError         ? GTK_MESSAGE_ERROR
                        : icon == MsgIcon::kWarning     ? GTK_MESSAGE_WARNING
                        : icon == MsgIcon::kInformation ? GTK_MESSAGE_INFO
                                                        : GTK_MESSAGE_OTHER;
  // Owned by the active window when there is one.
  GtkWindow* owner = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next)
    if (gtk_window_is_active(GTK_WINDOW(item->data))) owner = GTK_WINDOW(item->data);
  g_list_free(toplevels);

  GtkWidget* dialog = gtk_message_dialog_new(
      owner, GTK_DIALOG_MODAL, type,
      buttons == MsgButtons::kOkCancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      text.c_str());
  const std::string& caption = title.empty() ? State().app_title : title;
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  // GTK 3 message dialogs no longer show their type's icon by themselves; the box names the
  // kind of message with one, as on Windows.
  const char* icon_name = icon == MsgIcon::kError         ? "dialog-error"
                          : icon == MsgIcon::kWarning     ? "dialog-warning"
                          : icon == MsgIcon::kInformation ? "dialog-information"
                                                          : nullptr;
  if (icon_name) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon_name, GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
  }
  // Without an owner (the box at start-up) it is a window of its own; on Wayland the
  // compositor places it, as it places every window.
  if (!owner && !PlacedByCompositor())
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnMessageBoxKey), nullptr);
  g_object_ref(dialog);  // still ours should something else destroy it meanwhile
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);  // let the box go from the screen
  switch (response) {
    case GTK_RESPONSE_OK: return MsgResult::kOk;
    case GTK_RESPONSE_CANCEL: return MsgResult::kCancel;
    // Closed by its close button or Escape: as on Windows, Cancel where the box has one.
    case GTK_RESPONSE_DELETE_EVENT:
      return buttons == MsgButtons::kOkCancel ? MsgResult::kCancel : MsgResult::kOk;
    default:
      // GTK_RESPONSE_NONE: the box was unmapped or destroyed before the user answered.
      throw MessageBoxNotShown("ws::ShowMessageBox: the box went with no answer (response " +
                               std::to_string(response) + ")");
  }
}

}  // namespace ws
