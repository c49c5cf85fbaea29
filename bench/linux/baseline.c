/* The Linux baseline: a GTK 3 window of the same client size that paints one bitmap of that
   size, and nothing else. Built with DRAW_TEXT_AND_THEME it also draws, once, into that bitmap
   what the program draws with the desktop's libraries: a themed button face and one line of
   text through Pango; the difference to it is the program's own cost. */
#include <gtk/gtk.h>

#include "tests/window_layout.h"

enum { kWidth = LAYOUT_CLIENT_WIDTH, kHeight = LAYOUT_CLIENT_HEIGHT };

static cairo_surface_t* picture;

static gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)widget, (void)data;
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

#ifdef DRAW_TEXT_AND_THEME
static void DrawTextAndTheme(void) {
  cairo_t* cr = cairo_create(picture);
  GtkWidgetPath* path = gtk_widget_path_new();
  gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
  gtk_widget_path_iter_set_object_name(path, -1, "window");
  gtk_widget_path_append_type(path, GTK_TYPE_BUTTON);
  gtk_widget_path_iter_set_object_name(path, -1, "button");
  GtkStyleContext* button = gtk_style_context_new();
  gtk_style_context_set_path(button, path);
  gtk_widget_path_unref(path);
  gtk_render_background(button, cr, LAYOUT_BUTTON_BOUNDS_X, LAYOUT_BUTTON_BOUNDS_Y,
                        LAYOUT_BUTTON_BOUNDS_WIDTH, LAYOUT_BUTTON_BOUNDS_HEIGHT);
  gtk_render_frame(button, cr, LAYOUT_BUTTON_BOUNDS_X, LAYOUT_BUTTON_BOUNDS_Y,
                   LAYOUT_BUTTON_BOUNDS_WIDTH, LAYOUT_BUTTON_BOUNDS_HEIGHT);
  g_object_unref(button);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(LAYOUT_BUTTON_FONT_FACE);
  pango_font_description_set_absolute_size(font, LAYOUT_BUTTON_FONT_HEIGHT * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "The quick brown fox jumps over the lazy dog", -1);
  cairo_move_to(cr, LAYOUT_BUTTON_BOUNDS_X + 44, LAYOUT_BUTTON_BOUNDS_Y + 20);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
}
#endif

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
#ifdef DRAW_TEXT_AND_THEME
  DrawTextAndTheme();
#endif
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
