// What the widget set asks of the page: the functions browser_page.js gives the program.
//
// Windows are the page's numbers for them. Canvas coordinates are device pixels of the
// window's canvas; colours 0x00RRGGBB; text UTF-8; rectangles left, top, right, bottom.
#pragma once

#include <cstdint>

extern "C" {

// The page as a whole.
void fennrake_page_set_title(const char* title);
// A system colour (its Windows index, as SystemColor) as the page's CSS system colour shows.
std::uint32_t fennrake_page_system_colour(int index);
// Whether the page can show a modal box at all. Then shows one: the answer comes back through
// fennrake_box_answered. icon and buttons are MsgIcon and MsgButtons.
int fennrake_page_can_show_boxes();
void fennrake_page_show_box(const char* text, const char* title, int icon, int buttons);
// The program has ended: the page takes its windows away and says so, with why when it failed.
void fennrake_page_end(const char* why);

// Windows: made hidden, at the device's scale of the moment.
int fennrake_page_new_window(int client_width, int client_height, std::uint32_t background,
                             const char* caption);
int fennrake_page_window_scale(int window);
void fennrake_page_show_window(int window);
void fennrake_page_remove_window(int window);
// One of the window's icons, in straight RGBA, for the page's icon.
void fennrake_page_add_icon(int window, const std::uint8_t* rgba, int width, int height);
// fennrake_paint for the window at the page's next frame (once, however often asked).
void fennrake_page_request_paint(int window);

// Drawing into the window's canvas.
void fennrake_canvas_fill(int window, int left, int top, int right, int bottom,
                          std::uint32_t pixel);
// An image the page keeps, from straight RGBA (opaque where the bitmap has no alpha), until
// it is freed (0: none could be made); drawn with its top-left at x, y, where it meets the
// clip, blended by its alpha.
int fennrake_page_new_image(const std::uint8_t* rgba, int width, int height);
void fennrake_page_free_image(int image);
void fennrake_canvas_image(int window, int image, int x, int y, int clip_left, int clip_top,
                           int clip_right, int clip_bottom);
// look is ButtonLook.
void fennrake_canvas_button_face(int window, int left, int top, int right, int bottom, int look,
                                 int clip_left, int clip_top, int clip_right, int clip_bottom);
// Text with its cell's top-left at x, y. A face of "" is the interface font; em and cell are
// gfx::Font's height (negative: the em; positive: the cell; zero: the interface font's size).
void fennrake_canvas_text(int window, int x, int y, const char* text, const char* face,
                          int height, int scale, std::uint32_t pixel, int clip_left,
                          int clip_top, int clip_right, int clip_bottom);
// Measured in client pixels.
int fennrake_canvas_text_width(const char* text, const char* face, int height);
int fennrake_canvas_text_height(const char* face, int height);

// What readers find in a window: its items topmost first, then what it says.
void fennrake_page_set_item_count(int window, int count);
// The item of this index in painting order, at this place among the elements; role is
// AccessibleRole. ARIA has no state for a button lit or held, so its look is not told.
void fennrake_page_set_item(int window, int place, int item, int role, const char* name,
                            int left, int top, int right, int bottom, int has_action);
void fennrake_page_set_description(int window, const char* text);

// The files the page fetched before the program started. Status: 0 no such file, 1 read,
// 2 failed (reason: why, cut to reason_size).
int fennrake_page_file_status(const char* name, char* reason, int reason_size);
double fennrake_page_file_size(const char* name);
void fennrake_page_copy_file(const char* name, std::uint8_t* into);

}  // extern "C"
