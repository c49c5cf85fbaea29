// The X side of a fault-step session (tests/faults/linux/worker.sh): a digest of a window's
// pixels, quick enough to hold every run to a fault-free one, and the pixels themselves for a
// run that differs; the window's title, type and place; the pointer; the close. One process
// answers a whole session's questions, so that a run starts no X client of its own (on these
// machines a process costs more than the questions).
//
//   window_pixels serve        one command a line on standard input, one line of answer each
//   window_pixels COMMAND...   one command, its answer on standard output
//
//   digest WINDOW                the digest, or "none"
//   wait WINDOW DIGEST SECONDS   "ok" once the window shows DIGEST, else the last digest
//   save WINDOW FILE             the pixels as a binary PPM: "ok", or "failed"
//   titled WINDOW TYPE TITLE     "ok" when _NET_WM_NAME is TITLE (the rest of the line) and
//                                _NET_WM_WINDOW_TYPE holds _NET_WM_WINDOW_TYPE_TYPE; "gone" when
//                                the window is; else what is wrong
//   framed WINDOW SECONDS        once the manager has framed it (_NET_FRAME_EXTENTS set), or
//                                SECONDS have passed: "X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM",
//                                the client on the screen and the frame's extents (0 when none)
//   pointer X Y                  the pointer moved there: "ok"
//   close WINDOW                 _NET_CLOSE_WINDOW to the manager: "ok"
//
// WINDOW is an X window id (decimal or 0x hex). A window that cannot be read (unmapped, gone)
// has the digest "none". A bad command is answered "error: ...".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int IgnoreErrors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

static XImage* Capture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      attributes.map_state != IsViewable)
    return NULL;
  return XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                   (unsigned)attributes.height, AllPlanes, ZPixmap);
}

static unsigned long PixelAt(const XImage* image, int x, int y) {
  // A 24-bit screen's pixels come as 32-bit words, read straight; any other layout through Xlib.
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst)
    return ((const uint32_t*)(image->data + (size_t)y * image->bytes_per_line))[x];
  return XGetPixel((XImage*)image, x, y);
}

// FNV-1a over the size and each pixel's red, green and blue.
static void Digest(Display* display, Window window, char out[32]) {
  XImage* image = Capture(display, window);
  if (!image) {
    strcpy(out, "none");
    return;
  }
  uint64_t h = 14695981039346656037ull;
  uint32_t size[2] = {(uint32_t)image->width, (uint32_t)image->height};
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) h = (h ^ ((size[i] >> (8 * b)) & 0xFF)) * 1099511628211ull;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = PixelAt(image, x, y);
      for (int b = 0; b < 3; ++b) h = (h ^ ((pixel >> (8 * b)) & 0xFF)) * 1099511628211ull;
    }
  XDestroyImage(image);
  snprintf(out, 32, "%016llx", (unsigned long long)h);
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static void Pause(long milliseconds) {
  struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000 * 1000};
  nanosleep(&pause, NULL);
}

static int Save(Display* display, Window window, const char* path) {
  XImage* image = Capture(display, window);
  if (!image) return 1;
  FILE* out = fopen(path, "wb");
  if (!out) {
    XDestroyImage(image);
    return 1;
  }
  fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = PixelAt(image, x, y);
      unsigned char rgb[3] = {(unsigned char)(pixel >> 16), (unsigned char)(pixel >> 8),
                              (unsigned char)pixel};
      fwrite(rgb, 1, 3, out);
    }
  XDestroyImage(image);
  return fclose(out) == 0 ? 0 : 1;
}

// The window's property of TYPE and format 32 or 8, or NULL; *count items.
static unsigned char* Property(Display* display, Window window, const char* name, Atom type,
                               unsigned long* count) {
  Atom actual;
  int format;
  unsigned long after;
  unsigned char* data = NULL;
  *count = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                         type, &actual, &format, count, &after, &data) != Success ||
      actual != type) {
    if (data) XFree(data);
    *count = 0;
    return NULL;
  }
  return data;
}

static void TitledNow(Display* display, Window window, const char* type, const char* title,
                      char* answer, size_t size) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    snprintf(answer, size, "gone");
    return;
  }
  unsigned long count;
  unsigned char* name =
      Property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), &count);
  int titled = name && strlen(title) == count && memcmp(name, title, count) == 0;
  if (name) XFree(name);
  char wanted[128];
  snprintf(wanted, sizeof wanted, "_NET_WM_WINDOW_TYPE_%s", type);
  Atom want = XInternAtom(display, wanted, False);
  Atom* types = (Atom*)Property(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, &count);
  int typed = 0;
  for (unsigned long i = 0; types && i < count; ++i) typed |= types[i] == want;
  if (types) XFree(types);
  if (titled && typed) {
    snprintf(answer, size, "ok");
    return;
  }
  snprintf(answer, size, "%s%s%s", titled ? "" : "not titled \"",
           titled ? "" : title, titled ? "" : "\"");
  if (!typed) {
    snprintf(answer + strlen(answer), size - strlen(answer), "%snot of type %s (",
             titled ? "" : ",", type);
    types = (Atom*)Property(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, &count);
    for (unsigned long i = 0; types && i < count; ++i) {
      char* name = XGetAtomName(display, types[i]);
      snprintf(answer + strlen(answer), size - strlen(answer), "%s%s", i ? " " : "",
               name ? name : "?");
      if (name) XFree(name);
    }
    if (types) XFree(types);
    snprintf(answer + strlen(answer), size - strlen(answer), "%s, %s)", count ? "" : "none",
             attributes.map_state == IsViewable ? "mapped" : "unmapped");
  }
}

// Read under a grab of the server: a window that goes meanwhile is gone, not one without its
// properties.
static void Titled(Display* display, Window window, const char* type, const char* title,
                   char* answer, size_t size) {
  XGrabServer(display);
  TitledNow(display, window, type, title, answer, size);
  XUngrabServer(display);
  XSync(display, False);
}

static void Framed(Display* display, Window window, double seconds, char* answer, size_t size) {
  long extents[4] = {0, 0, 0, 0};
  double until = Now() + seconds;
  for (;;) {
    unsigned long count;
    long* data = (long*)Property(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, &count);
    if (data && count == 4) memcpy(extents, data, sizeof extents);
    if (data) XFree(data);
    if (count == 4 || Now() >= until) break;
    Pause(50);
  }
  XWindowAttributes attributes;
  int x = 0, y = 0;
  Window child;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) {
    snprintf(answer, size, "gone");
    return;
  }
  snprintf(answer, size, "%d %d %d %d %ld %ld %ld %ld", x, y, attributes.width,
           attributes.height, extents[0], extents[1], extents[2], extents[3]);
}

static void Close(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[1] = 2;  // from a pager, as the tools that close windows say
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Answers one command (its words in argv); the answer in answer.
static void Answer(Display* display, int argc, char** argv, const char* rest, char* answer,
                   size_t size) {
  Window window = argc >= 2 ? (Window)strtoul(argv[1], NULL, 0) : None;
  const char* command = argc ? argv[0] : "";
  if (strcmp(command, "digest") == 0 && argc == 2) {
    Digest(display, window, answer);
  } else if (strcmp(command, "wait") == 0 && argc == 4) {
    double until = Now() + atof(argv[3]);
    for (;;) {
      Digest(display, window, answer);
      if (strcmp(answer, argv[2]) == 0) {
        snprintf(answer, size, "ok");
        return;
      }
      if (Now() >= until) return;
      Pause(30);
    }
  } else if (strcmp(command, "save") == 0 && argc == 3) {
    snprintf(answer, size, "%s", Save(display, window, argv[2]) == 0 ? "ok" : "failed");
  } else if (strcmp(command, "titled") == 0 && argc >= 4) {
    Titled(display, window, argv[2], rest, answer, size);
  } else if (strcmp(command, "framed") == 0 && argc == 3) {
    Framed(display, window, atof(argv[2]), answer, size);
  } else if (strcmp(command, "pointer") == 0 && argc == 3) {
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, atoi(argv[1]),
                 atoi(argv[2]));
    XSync(display, False);
    snprintf(answer, size, "ok");
  } else if (strcmp(command, "close") == 0 && argc == 2) {
    Close(display, window);
    XSync(display, False);
    snprintf(answer, size, "ok");
  } else {
    snprintf(answer, size, "error: no command \"%s\" of %d words", command, argc);
  }
}

// Splits line into at most max words; *rest points at the text after the third (a title).
static int Words(char* line, char** words, int max, const char** rest) {
  int n = 0;
  char* p = line;
  *rest = "";
  while (n < max) {
    while (*p == ' ') ++p;
    if (!*p) break;
    if (n == 3) *rest = p;
    words[n++] = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = '\0';
  }
  return n;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: window_pixels serve | window_pixels COMMAND ARGS...\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fputs("window_pixels: cannot open the display\n", stderr);
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  char answer[4096];
  if (strcmp(argv[1], "serve") != 0) {
    // The title is the rest of the words, as on a line of serve.
    char title[1024] = "";
    for (int i = 4; i < argc; ++i)
      snprintf(title + strlen(title), sizeof title - strlen(title), "%s%s", i > 4 ? " " : "",
               argv[i]);
    Answer(display, argc - 1, argv + 1, title, answer, sizeof answer);
    puts(answer);
    return strncmp(answer, "error", 5) == 0 ? 2 : 0;
  }
  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\n")] = '\0';
    char copy[4096];
    snprintf(copy, sizeof copy, "%s", line);
    char* words[8];
    const char* rest;
    int n = Words(copy, words, 8, &rest);
    // A title keeps its spaces: the text after the third word, as given.
    if (n >= 4) rest = line + (rest - copy);
    Answer(display, n, words, rest, answer, sizeof answer);
    printf("%s\n", answer);
    fflush(stdout);
  }
  return 0;
}
