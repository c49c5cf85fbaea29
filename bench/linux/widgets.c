/* The Linux program's window written the plain GTK 3 way: a GtkImage with the title picture
   and a GtkButton with the glyph and caption, at the same places and sizes, in a fixed-size
   window. The picture is scaled once to the device's pixels and handed to GTK as a surface of
   the window (as GtkImage does with a pixbuf), so it is as sharp as the program's at any
   scale. */
#include <gtk/gtk.h>

#include "tests/window_layout.h"

enum { kWidth = LAYOUT_CLIENT_WIDTH, kHeight = LAYOUT_CLIENT_HEIGHT };
enum { kPictureWidth = LAYOUT_PICTURE_SCALED_WIDTH, kPictureHeight = LAYOUT_PICTURE_SCALED_HEIGHT };

static GdkPixbuf* LoadScaled(const char* file, int width, int height) {
  GError* error = NULL;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(file, width, height, FALSE, &error);
  if (!pixbuf) g_error("%s: %s", file, error->message);
  return pixbuf;
}

/* The glyph: a 32-bit bitmap file whose fourth byte is alpha, which gdk-pixbuf's reader takes
   for padding. */
static GdkPixbuf* LoadGlyph(const char* file) {
  gchar* bytes = NULL;
  gsize size = 0;
  if (!g_file_get_contents(file, &bytes, &size, NULL) || size < 54) g_error("%s: cannot read", file);
  const guchar* b = (const guchar*)bytes;
  guint32 offset = b[10] | b[11] << 8 | b[12] << 16 | (guint32)b[13] << 24;
  int width = b[18] | b[19] << 8, height = b[22] | b[23] << 8, bits = b[28];
  if (bits != 32 || offset + (gsize)width * height * 4 > size) g_error("%s: not a 32-bit bitmap", file);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    const guchar* src = b + offset + (gsize)(height - 1 - y) * width * 4;  /* bottom-up */
    for (int x = 0; x < width; ++x) {
      guchar* p = dst + y * stride + x * 4;
      p[0] = src[x * 4 + 2], p[1] = src[x * 4 + 1], p[2] = src[x * 4], p[3] = src[x * 4 + 3];
    }
  }
  g_free(bytes);
  return pixbuf;
}

/* At realize the window and its scale are known: the picture goes into a surface of it. */
static void PictureRealized(GtkWidget* image, gpointer data) {
  (void)data;
  int scale = gtk_widget_get_scale_factor(image);
  GdkPixbuf* pixbuf =
      LoadScaled(ART_DIR "/title.png", kPictureWidth * scale, kPictureHeight * scale);
  cairo_surface_t* surface =
      gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, gtk_widget_get_window(image));
  g_object_unref(pixbuf);
  gtk_image_set_from_surface(GTK_IMAGE(image), surface);
  cairo_surface_destroy(surface);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkCssProvider* css = gtk_css_provider_new();
  gchar* font = g_strdup_printf("button label { font-family: %s; font-size: %dpx; }",
                                LAYOUT_BUTTON_FONT_FACE, LAYOUT_BUTTON_FONT_HEIGHT);
  gtk_css_provider_load_from_data(css, font, -1, NULL);
  g_free(font);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Baseline");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, kWidth, kHeight);

  GtkWidget* picture = gtk_image_new();
  gtk_widget_set_size_request(picture, kPictureWidth, kPictureHeight);
  g_signal_connect(picture, "realize", G_CALLBACK(PictureRealized), NULL);
  gtk_fixed_put(GTK_FIXED(fixed), picture, LAYOUT_PICTURE_SCALED_X, LAYOUT_PICTURE_SCALED_Y);

  GtkWidget* button = gtk_button_new_with_label(LAYOUT_BUTTON_CAPTION);
  GdkPixbuf* glyph = LoadGlyph(ART_DIR "/emblem-32.bmp");
  gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_pixbuf(glyph));
  g_object_unref(glyph);
  gtk_button_set_always_show_image(GTK_BUTTON(button), TRUE);
  gtk_button_set_image_position(GTK_BUTTON(button), GTK_POS_LEFT);
  gtk_widget_set_can_focus(button, FALSE);
  gtk_widget_set_size_request(button, LAYOUT_BUTTON_BOUNDS_WIDTH, LAYOUT_BUTTON_BOUNDS_HEIGHT);
  gtk_fixed_put(GTK_FIXED(fixed), button, LAYOUT_BUTTON_BOUNDS_X, LAYOUT_BUTTON_BOUNDS_Y);

  gtk_container_add(GTK_CONTAINER(window), fixed);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
