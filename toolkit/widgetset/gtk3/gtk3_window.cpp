// The GTK 3 widget set: windows, input, the main loop, message boxes and the themed icon.
#include "toolkit/widgetset/gtk3/gtk3_state.h"

#include <cstdlib>
#include <memory>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "toolkit/base/error.h"

namespace ws {

namespace {

void RethrowPending() { State().relay.RethrowPending(); }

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
  Guarded([&] {
    PaintClient(w, cr, Rect{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height});
  });
  return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  Guarded([&] { w.events->CloseRequested(); });
  return TRUE;  // the toolkit decides; the window stays until DestroyWindow
}

// Another monitor or output scale: the next draw makes the buffer at the new scale.
void OnScaleChanged(GObject*, GParamSpec*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  if (w.area) gtk_widget_queue_draw(w.area);
}

void OnStyleUpdated(GtkWidget*, gpointer data) {
  auto& w = *static_cast<Window*>(data);
  ForgetTheme();
  FreePaintResources(w);  // the buffer's untouched parts have the old background
  if (w.area) gtk_widget_queue_draw(w.area);
}

// The window manager's functions and decorations: a fixed frame offers no resize or maximise.
struct FrameOffer {
  bool system_menu, minimize;
};

void OnRealize(GtkWidget* toplevel, gpointer data) {
  const auto& offer = *static_cast<FrameOffer*>(data);
  GdkWindow* window = gtk_widget_get_window(toplevel);
  int functions = GDK_FUNC_MOVE;
  int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
  if (offer.system_menu) functions |= GDK_FUNC_CLOSE, decorations |= GDK_DECOR_MENU;
  if (offer.minimize) functions |= GDK_FUNC_MINIMIZE, decorations |= GDK_DECOR_MINIMIZE;
  gdk_window_set_functions(window, GdkWMFunction(functions));
  gdk_window_set_decorations(window, GdkWMDecoration(decorations));
}

void FreeOffer(gpointer data, GClosure*) { delete static_cast<FrameOffer*>(data); }

// Centres the whole frame, as the window manager drew it, in the monitor's work area.
gboolean OnFirstMap(GtkWidget* toplevel, GdkEvent*, gpointer data) {
  g_signal_handlers_disconnect_by_func(toplevel, reinterpret_cast<gpointer>(OnFirstMap), data);
  GdkWindow* window = gtk_widget_get_window(toplevel);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
  if (!monitor) return FALSE;
  GdkRectangle area, frame;
  gdk_monitor_get_workarea(monitor, &area);
  gdk_window_get_frame_extents(window, &frame);
  int x = area.x + (area.width - frame.width) / 2, y = area.y + (area.height - frame.height) / 2;
  if (x < area.x) x = area.x;
  if (y < area.y) y = area.y;
  if (x != frame.x || y != frame.y) gtk_window_move(GTK_WINDOW(toplevel), x, y);
  return FALSE;
}

void FreeWindow(Window& w) {
  FreeAccessible(w);
  if (w.toplevel) {
    g_signal_handlers_disconnect_by_data(w.toplevel, &w);
    if (w.area) g_signal_handlers_disconnect_by_data(w.area, &w);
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

// _NET_WM_ICON, from which panels and window switchers take the size they show.
std::vector<int> IconSizes() { return {256, 128, 64, 48, 32, 24, 16}; }

Window* CreateWindow(const WindowSpec& wspec, WindowEvents* events) {
  Initialize();
  GtkState& s = State();
  std::unique_ptr<Window> window = NewWindow<Window>(wspec, events);
  Window& w = *window;

  GtkWindow* toplevel = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  w.toplevel = GTK_WIDGET(toplevel);
  gtk_window_set_title(toplevel,
                       wspec.caption.empty() ? s.app_title.c_str() : wspec.caption.c_str());
  gtk_window_set_type_hint(toplevel, GDK_WINDOW_TYPE_HINT_NORMAL);
  if (wspec.centred && !PlacedByCompositor()) {
    // GTK centres the client; once mapped, the frame is known and is centred instead.
    gtk_window_set_position(toplevel, GTK_WIN_POS_CENTER);
    g_signal_connect(toplevel, "map-event", G_CALLBACK(OnFirstMap), &w);
  }
  gtk_window_set_default_size(toplevel, wspec.client_width, wspec.client_height);
  gtk_window_set_resizable(toplevel, FALSE);
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = wspec.client_width;
  geometry.min_height = geometry.max_height = wspec.client_height;
  gtk_window_set_geometry_hints(toplevel, nullptr, &geometry,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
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

  w.area = NewClientArea(w);
  gtk_widget_set_size_request(w.area, wspec.client_width, wspec.client_height);
  gtk_widget_add_events(w.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(w.area, "draw", G_CALLBACK(OnDraw), &w);
  g_signal_connect(w.area, "notify::scale-factor", G_CALLBACK(OnScaleChanged), &w);
  g_signal_connect(w.area, "button-press-event", G_CALLBACK(OnButtonPress), &w);
  g_signal_connect(w.area, "button-release-event", G_CALLBACK(OnButtonRelease), &w);
  g_signal_connect(w.area, "motion-notify-event", G_CALLBACK(OnMotion), &w);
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
  w->changed.Add(r);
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
  Initialize();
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
  RethrowPending();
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
