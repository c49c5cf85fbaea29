// A digest of an X window's pixels, quick enough to compare every run of the fault step with
// a fault-free one; and the pixels themselves, for a run that differs.
//
//   window_pixels digest WINDOW                  prints the digest
//   window_pixels wait WINDOW DIGEST SECONDS     polls until the window shows DIGEST: exit 0;
//                                                else prints the last digest, exit 1
//   window_pixels save WINDOW FILE               the pixels as a binary PPM
//
// WINDOW is an X window id (decimal or 0x hex). A window that cannot be read (unmapped, gone)
// has the digest "none".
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

static int Save(Display* display, Window window, const char* path) {
  XImage* image = Capture(display, window);
  if (!image) return 1;
  FILE* out = fopen(path, "wb");
  if (!out) return 1;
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

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: window_pixels digest|wait|save WINDOW [DIGEST SECONDS | FILE]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fputs("window_pixels: cannot open the display\n", stderr);
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  Window window = (Window)strtoul(argv[2], NULL, 0);
  char digest[32];
  if (strcmp(argv[1], "digest") == 0 && argc == 3) {
    Digest(display, window, digest);
    puts(digest);
    return 0;
  }
  if (strcmp(argv[1], "wait") == 0 && argc == 5) {
    double until = Now() + atof(argv[4]);
    for (;;) {
      Digest(display, window, digest);
      if (strcmp(digest, argv[3]) == 0) return 0;
      if (Now() >= until) break;
      struct timespec pause = {0, 30 * 1000 * 1000};
      nanosleep(&pause, NULL);
    }
    puts(digest);
    return 1;
  }
  if (strcmp(argv[1], "save") == 0 && argc == 4) return Save(display, window, argv[3]);
  fputs("window_pixels: unknown command\n", stderr);
  return 2;
}
