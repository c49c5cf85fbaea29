/* The Linux baseline: a GTK 3 window of the same client size that paints one bitmap of that
   size, and nothing else. */
#include <gtk/gtk.h>

enum { kWidth = 594, kHeight = 519 };

static cairo_surface_t* picture;

static gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)widget, (void)data;
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  unsigned char* pixels = cairo_image_surface_get_data(picture);
  int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      guint32* p = (guint32*)(pixels + y * stride) + x;
      *p = (guint32)((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40);
    }
  cairo_surface_mark_dirty(picture);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Baseline");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, kWidth, kHeight);
  g_signal_connect(area, "draw", G_CALLBACK(Draw), NULL);
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
