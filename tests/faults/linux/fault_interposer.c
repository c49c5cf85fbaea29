// Preloaded into the GTK program: fails one chosen call of the program's own code on its Nth
// call, with that call's documented failure value, and traces how many of each it makes.
//
//   LD_PRELOAD=libfault_interposer.so FENNRAKE_FAULTS=NAME:N[,NAME:N...]
//       FENNRAKE_FAULTS_LOG=FILE program
//
// A call counts when it comes from the executable itself (its return address lies in the
// executable's code): the program links libstdc++ statically, so operator new's malloc counts,
// while the libraries' own calls of the same functions (GTK opening its theme, cairo allocating)
// go through untouched. Failure values:
//   malloc, realloc, calloc          NULL, errno ENOMEM
//   stat, fstat                      -1, errno ENOMEM
//   open                             -1, errno EMFILE
//   read, close                      -1, errno EIO
//   cairo_image_surface_create, gdk_window_create_similar_surface,
//   gdk_window_create_similar_image_surface
//                                    cairo's nil surface of CAIRO_STATUS_NO_MEMORY
//   cairo_create                     cairo's nil context of CAIRO_STATUS_NO_MEMORY
//   cairo_surface_status, cairo_status
//                                    CAIRO_STATUS_NO_MEMORY
//   gtk_init_check, gdk_property_get FALSE
//   gdk_pixbuf_new                   NULL
// Counted, never failed: GLib's allocators (g_malloc and its kin, g_slice_alloc) end the
// program when memory runs out, by their contract, and Pango's layouts have no failure value; both are counted from the executable and, for the allocators, from every
// library that calls them (GLib's calls of its own bind inside it and pass by).
//
// The log, one event a line, each with the counts so far ("name=N ...", calls from the
// executable; "all:name=N" for the allocators from every caller that reaches them here):
//   stage NAME counts...   the program entered a stage: marker (its first stat: the marker
//                          file's test), window (its first gtk_window_new), paint1, paint2,
//                          after (each paint begins with gdk_cairo_get_clip_rectangle), close
//                          (its first gtk_main_level: the loop is being ended)
//   fault NAME N STAGE     the injected failure happened
//   box counts...          a message box is about to run (gtk_dialog_run); "answered" after
//   mapped window|box XID  the main window (the program's gtk_window_new) or a box is on the
//                          screen, as the X window XID: where the tests find it
//   end HOW counts...      exit, _Exit or abort
//
// FENNRAKE_NO_BIG_REQUESTS=1 makes the X server look to the libraries as one without the
// BIG-REQUESTS extension (Xvfb cannot be started so): Xlib's extended request size is 0.
#define _GNU_SOURCE
#include <cairo.h>
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <link.h>
#include <pango/pangocairo.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The calls counted, in the log's order.
#define COUNTED(X)                                 \
  X(malloc) X(realloc) X(calloc)                   \
  X(stat) X(fstat) X(open) X(read) X(close)        \
  X(cairo_image_surface_create)                    \
  X(gdk_window_create_similar_surface) X(gdk_window_create_similar_image_surface) \
  X(cairo_create) X(cairo_surface_status) X(cairo_status) \
  X(gtk_init_check) X(gdk_property_get) X(gdk_pixbuf_new) \
  X(pango_layout_new)                              \
  X(g_malloc) X(g_malloc0) X(g_realloc) X(g_malloc_n) X(g_malloc0_n) X(g_realloc_n) \
  X(g_slice_alloc) X(g_slice_alloc0)

enum Call {
#define ENUM(name) k_##name,
  COUNTED(ENUM)
#undef ENUM
  kCalls
};
static const char* const kNames[] = {
#define NAME(name) #name,
    COUNTED(NAME)
#undef NAME
};
static const int kGlibAllocator[] = {k_g_malloc,   k_g_malloc0,   k_g_realloc,   k_g_malloc_n,
                                     k_g_malloc0_n, k_g_realloc_n, k_g_slice_alloc,
                                     k_g_slice_alloc0};

enum Stage { kStart, kMarker, kWindow, kPaint1, kPaint2, kAfter, kClose };
static const char* const kStageNames[] = {"start", "marker", "window", "paint1",
                                          "paint2", "after",  "close"};

static unsigned long counts[kCalls];      // from the executable
static unsigned long all_counts[kCalls];  // from every caller (kept for the GLib allocators)
static enum Stage stage = kStart;
static unsigned long paints;

#define kMaxFaults 8
static struct {
  int call;
  unsigned long nth;
} faults[kMaxFaults];
static int fault_count;

static int log_fd = -1;
static int no_big_requests;
static uintptr_t exe_begin, exe_end;  // the executable's code
// While set, every allocation fails, whoever asks: how cairo's own nil objects are made.
static __thread __attribute__((tls_model("initial-exec"))) int failing_everything;

// ---- Where a call comes from

static void FindExecutable(void) {
  const ElfW(Phdr)* phdr = (const ElfW(Phdr)*)getauxval(AT_PHDR);
  unsigned long n = getauxval(AT_PHNUM);
  uintptr_t base = 0;
  for (unsigned long i = 0; i < n; ++i)
    if (phdr[i].p_type == PT_PHDR) base = (uintptr_t)phdr - phdr[i].p_vaddr;
  for (unsigned long i = 0; i < n; ++i) {
    if (phdr[i].p_type != PT_LOAD || !(phdr[i].p_flags & PF_X)) continue;
    uintptr_t begin = base + phdr[i].p_vaddr, end = begin + phdr[i].p_memsz;
    if (!exe_begin || begin < exe_begin) exe_begin = begin;
    if (end > exe_end) exe_end = end;
  }
}

static int FromExecutable(const void* return_address) {
  if (!exe_end) FindExecutable();
  uintptr_t a = (uintptr_t)return_address;
  return a >= exe_begin && a < exe_end;
}

// ---- The log

static void Append(char* line, size_t* used, size_t size, const char* text) {
  size_t n = strlen(text);
  if (*used + n >= size) n = size - 1 - *used;
  memcpy(line + *used, text, n);
  *used += n;
  line[*used] = '\0';
}

static void Log(const char* event) {
  if (log_fd < 0) return;
  char line[4096], item[96];
  size_t used = 0;
  Append(line, &used, sizeof line, event);
  for (int i = 0; i < kCalls; ++i) {
    if (!counts[i]) continue;
    snprintf(item, sizeof item, " %s=%lu", kNames[i], counts[i]);
    Append(line, &used, sizeof line, item);
  }
  for (size_t i = 0; i < sizeof kGlibAllocator / sizeof *kGlibAllocator; ++i) {
    int c = kGlibAllocator[i];
    if (!all_counts[c]) continue;
    snprintf(item, sizeof item, " all:%s=%lu", kNames[c], all_counts[c]);
    Append(line, &used, sizeof line, item);
  }
  Append(line, &used, sizeof line, "\n");
  ssize_t written = write(log_fd, line, used);
  (void)written;
}

static void EnterStage(enum Stage next) {
  if (next <= stage) return;
  stage = next;
  char event[32];
  snprintf(event, sizeof event, "stage %s", kStageNames[next]);
  Log(event);
}

// ---- Counting and failing

// Counts a call of the executable's; true when this is the one to fail.
static int Fails(enum Call call) {
  unsigned long n = ++counts[call];
  ++all_counts[call];
  for (int i = 0; i < fault_count; ++i) {
    if (faults[i].call != (int)call || faults[i].nth != n) continue;
    char event[128];
    snprintf(event, sizeof event, "fault %s %lu %s", kNames[call], n, kStageNames[stage]);
    Log(event);
    return 1;
  }
  return 0;
}

#define FROM_PROGRAM() FromExecutable(__builtin_return_address(0))
// The next definition of a function, after this library's.
#define REAL(name)                                                  \
  static __typeof__(&name) real_##name;                             \
  if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static void ParseFaults(const char* list) {
  while (list && *list && fault_count < kMaxFaults) {
    const char* colon = strchr(list, ':');
    if (!colon) break;
    size_t length = (size_t)(colon - list);
    for (int c = 0; c < kCalls; ++c) {
      if (strlen(kNames[c]) != length || strncmp(kNames[c], list, length) != 0) continue;
      faults[fault_count].call = c;
      faults[fault_count].nth = strtoul(colon + 1, NULL, 10);
      ++fault_count;
    }
    list = strchr(colon, ',');
    if (list) ++list;
  }
}

__attribute__((constructor)) static void Start(void) {
  FindExecutable();
  ParseFaults(getenv("FENNRAKE_FAULTS"));
  const char* big = getenv("FENNRAKE_NO_BIG_REQUESTS");
  no_big_requests = big && strcmp(big, "1") == 0;
  const char* path = getenv("FENNRAKE_FAULTS_LOG");
  if (path && *path) log_fd = (int)syscall(SYS_openat, AT_FDCWD, path,
                                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

__attribute__((destructor)) static void Finish(void) { Log("end exit"); }

// ---- Allocations (the C library's own entry points, so that nothing here allocates)

extern void* __libc_malloc(size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_calloc(size_t n, size_t size);

void* malloc(size_t size) {
  if (failing_everything || (FROM_PROGRAM() && Fails(k_malloc))) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void* realloc(void* p, size_t size) {
  if (failing_everything || (FROM_PROGRAM() && Fails(k_realloc))) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(p, size);
}

void* calloc(size_t n, size_t size) {
  if (failing_everything || (FROM_PROGRAM() && Fails(k_calloc))) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(n, size);
}

// GLib's allocators: counted, passed on.
#define COUNT_ONLY(name, ret, params, args)       \
  ret name params {                               \
    if (FROM_PROGRAM()) ++counts[k_##name];       \
    ++all_counts[k_##name];                       \
    REAL(name);                                   \
    return real_##name args;                      \
  }
COUNT_ONLY(g_malloc, gpointer, (gsize n), (n))
COUNT_ONLY(g_malloc0, gpointer, (gsize n), (n))
COUNT_ONLY(g_realloc, gpointer, (gpointer p, gsize n), (p, n))
COUNT_ONLY(g_malloc_n, gpointer, (gsize n, gsize size), (n, size))
COUNT_ONLY(g_malloc0_n, gpointer, (gsize n, gsize size), (n, size))
COUNT_ONLY(g_realloc_n, gpointer, (gpointer p, gsize n, gsize size), (p, n, size))
COUNT_ONLY(g_slice_alloc, gpointer, (gsize n), (n))
COUNT_ONLY(g_slice_alloc0, gpointer, (gsize n), (n))
COUNT_ONLY(pango_layout_new, PangoLayout*, (PangoContext * context), (context))

// ---- Files

int stat(const char* path, struct stat* st) {
  int from_program = FROM_PROGRAM();
  if (from_program) EnterStage(kMarker);
  if (from_program && Fails(k_stat)) {
    errno = ENOMEM;
    return -1;
  }
  REAL(stat);
  return real_stat(path, st);
}

int fstat(int fd, struct stat* st) {
  if (FROM_PROGRAM() && Fails(k_fstat)) {
    errno = ENOMEM;
    return -1;
  }
  REAL(fstat);
  return real_fstat(fd, st);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (FROM_PROGRAM() && Fails(k_open)) {
    errno = EMFILE;
    return -1;
  }
  REAL(open);
  return real_open(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (FROM_PROGRAM() && Fails(k_read)) {
    errno = EIO;
    return -1;
  }
  REAL(read);
  return real_read(fd, buffer, size);
}

int close(int fd) {
  int fails = FROM_PROGRAM() && Fails(k_close);
  REAL(close);
  int result = real_close(fd);  // Linux releases the descriptor even when close fails
  if (!fails) return result;
  errno = EIO;
  return -1;
}

// ---- Cairo and GDK

// cairo's nil surface for a lack of memory: a surface made while every allocation fails.
static cairo_surface_t* NilSurface(void) {
  static cairo_surface_t* nil;
  if (nil) return nil;
  REAL(cairo_image_surface_create);
  failing_everything = 1;
  nil = real_cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  failing_everything = 0;
  REAL(cairo_surface_status);
  if (real_cairo_surface_status(nil) != CAIRO_STATUS_NO_MEMORY) {
    Log("interposer: cairo made a surface with no memory to make it");
    abort();
  }
  return nil;
}

cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height) {
  if (FROM_PROGRAM() && Fails(k_cairo_image_surface_create)) return NilSurface();
  REAL(cairo_image_surface_create);
  return real_cairo_image_surface_create(format, width, height);
}

cairo_surface_t* gdk_window_create_similar_image_surface(GdkWindow* window, cairo_format_t format,
                                                         int width, int height, int scale) {
  if (FROM_PROGRAM() && Fails(k_gdk_window_create_similar_image_surface)) return NilSurface();
  REAL(gdk_window_create_similar_image_surface);
  return real_gdk_window_create_similar_image_surface(window, format, width, height, scale);
}

cairo_surface_t* gdk_window_create_similar_surface(GdkWindow* window, cairo_content_t content,
                                                   int width, int height) {
  if (FROM_PROGRAM() && Fails(k_gdk_window_create_similar_surface)) return NilSurface();
  REAL(gdk_window_create_similar_surface);
  return real_gdk_window_create_similar_surface(window, content, width, height);
}

cairo_t* cairo_create(cairo_surface_t* target) {
  REAL(cairo_create);
  // cairo answers a target in error with its nil context of that status.
  if (FROM_PROGRAM() && Fails(k_cairo_create)) return real_cairo_create(NilSurface());
  return real_cairo_create(target);
}

cairo_status_t cairo_surface_status(cairo_surface_t* surface) {
  if (FROM_PROGRAM() && Fails(k_cairo_surface_status)) return CAIRO_STATUS_NO_MEMORY;
  REAL(cairo_surface_status);
  return real_cairo_surface_status(surface);
}

cairo_status_t cairo_status(cairo_t* cr) {
  if (FROM_PROGRAM() && Fails(k_cairo_status)) return CAIRO_STATUS_NO_MEMORY;
  REAL(cairo_status);
  return real_cairo_status(cr);
}

gboolean gdk_property_get(GdkWindow* window, GdkAtom property, GdkAtom type, gulong offset,
                          gulong length, gint pdelete, GdkAtom* actual_property_type,
                          gint* actual_format, gint* actual_length, guchar** data) {
  if (FROM_PROGRAM() && Fails(k_gdk_property_get)) return FALSE;
  REAL(gdk_property_get);
  return real_gdk_property_get(window, property, type, offset, length, pdelete,
                               actual_property_type, actual_format, actual_length, data);
}

GdkPixbuf* gdk_pixbuf_new(GdkColorspace colorspace, gboolean has_alpha, int bits_per_sample,
                          int width, int height) {
  if (FROM_PROGRAM() && Fails(k_gdk_pixbuf_new)) return NULL;
  REAL(gdk_pixbuf_new);
  return real_gdk_pixbuf_new(colorspace, has_alpha, bits_per_sample, width, height);
}

// ---- GTK: the display, and the calls that mark the stages

gboolean gtk_init_check(int* argc, char*** argv) {
  if (FROM_PROGRAM() && Fails(k_gtk_init_check)) return FALSE;
  REAL(gtk_init_check);
  return real_gtk_init_check(argc, argv);
}

// Logs "mapped WHAT XID" once the widget's X window is mapped.
static gboolean LogMapped(GtkWidget* widget, GdkEvent* event, gpointer what) {
  (void)event;
  static __typeof__(&gdk_x11_window_get_xid) xid_of;
  static __typeof__(&gtk_widget_get_window) window_of;
  if (!xid_of) xid_of = (__typeof__(xid_of))dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid");
  if (!window_of) window_of = (__typeof__(window_of))dlsym(RTLD_DEFAULT, "gtk_widget_get_window");
  GdkWindow* window = window_of(widget);
  char event_text[64];
  snprintf(event_text, sizeof event_text, "mapped %s %lu", (const char*)what,
           window && xid_of ? (unsigned long)xid_of(window) : 0ul);
  Log(event_text);
  return FALSE;
}

static void TellMapped(gpointer widget, const char* what) {
  static __typeof__(&g_signal_connect_data) connect;
  if (!connect) connect = (__typeof__(connect))dlsym(RTLD_DEFAULT, "g_signal_connect_data");
  connect(widget, "map-event", G_CALLBACK(LogMapped), (gpointer)what, NULL, 0);
}

GtkWidget* gtk_window_new(GtkWindowType type) {
  int from_program = FROM_PROGRAM();
  if (from_program) EnterStage(kWindow);
  REAL(gtk_window_new);
  GtkWidget* window = real_gtk_window_new(type);
  if (from_program) TellMapped(window, "window");
  return window;
}

gboolean gdk_cairo_get_clip_rectangle(cairo_t* cr, GdkRectangle* rect) {
  if (FROM_PROGRAM() && stage < kClose) {
    ++paints;
    EnterStage(paints == 1 ? kPaint1 : paints == 2 ? kPaint2 : kAfter);
  }
  REAL(gdk_cairo_get_clip_rectangle);
  return real_gdk_cairo_get_clip_rectangle(cr, rect);
}

guint gtk_main_level(void) {
  if (FROM_PROGRAM()) EnterStage(kClose);
  REAL(gtk_main_level);
  return real_gtk_main_level();
}

gint gtk_dialog_run(GtkDialog* dialog) {
  int from_program = FROM_PROGRAM();
  if (from_program) {
    Log("box");
    TellMapped(dialog, "box");
  }
  REAL(gtk_dialog_run);
  gint response = real_gtk_dialog_run(dialog);
  if (from_program) Log("answered");
  return response;
}

// ---- The X server

struct _XDisplay;
long XExtendedMaxRequestSize(struct _XDisplay* display) {
  if (no_big_requests) return 0;
  REAL(XExtendedMaxRequestSize);
  return real_XExtendedMaxRequestSize(display);
}

// ---- The ends that skip the destructor

void _Exit(int status) {
  Log("end _Exit");
  REAL(_Exit);
  real__Exit(status);
  __builtin_unreachable();
}

void abort(void) {
  Log("end abort");
  REAL(abort);
  real_abort();
  __builtin_unreachable();
}
