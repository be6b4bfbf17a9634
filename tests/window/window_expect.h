// What the window must show, worked out from the program's image files and the library's
// font, and compared with a grab in the window's 16-bit colour precision.
#ifndef WINDOW_EXPECT_H
#define WINDOW_EXPECT_H

#include "xharness.h"

#include <allegro.h>
#include <functional>
#include <string>

// Starts the library without a display driver, for loading and text only.
void we_start_library();
// Loads a BMP as 32-bit pixels: a path relative to the source folder, or absolute.
BITMAP *we_image(const std::string &relative_path);
// The picture ImageMagick reads from an opaque image file (relative to the source
// folder), as 32-bit pixels; nullptr if it reads none.
BITMAP *we_image_as_magick_reads(const std::string &relative_path);
// Pixels of img at (x, y) whose colour differs from the sprite's non-pink pixels;
// parts outside the window are not compared.
int we_sprite_mismatches(const xh_image &img, BITMAP *sprite, int x, int y);
// True if text printed as a read-out at (x, y) shows exactly there, as far as the
// window reaches and except where the crosshair, drawn last at the pointer, covers it.
bool we_text_shows(const xh_image &img, int x, int y, const std::string &text,
                   int pointer_x = -100, int pointer_y = -100);
// True if every pixel of the rectangle is black.
bool we_black(const xh_image &img, int x, int y, int w, int h);

// Pixels of the window's icon (its WM hints' pixmap and mask) that differ from the
// program's 32x32 XPM icon, or -1 if the window has no icon.
int we_icon_mismatches(Window win);

// Waits until the editor's window shows its first frame (the read-outs drawn); false if
// none comes within that many seconds.
bool we_first_frame(Window win, double seconds);

// Grabs the window until a picture of it meets cond; false if none does within that
// many seconds, or at once if the window is gone, which will show nothing more. A picture
// alone cannot tell a frame that will never come from a late one: only a later move
// reported proves the frames between (we_click_cell).
bool we_wait_shows(Window win, const std::function<bool(const xh_image &)> &cond,
                   double seconds = XH_ANSWER_SECONDS);
// True if the read-outs give the pointer as (x, y); the crosshair drawn there may cover
// part of them.
bool we_reports_pointer(const xh_image &img, int x, int y);
// Moves the pointer to (x, y) in the editor's window, once, and waits until a frame
// reports it in the read-outs; false if none does within that many seconds.
bool we_point(Window win, int x, int y, double seconds = XH_ANSWER_SECONDS);
// After the editor's start and focus: moves the pointer until a frame reports a move,
// for the moment at start when the library may not take one; false if none within that
// many seconds. Every window test calls it once before its own moves.
bool we_take_pointer(Window win, double seconds = XH_ANSWER_SECONDS);
// Presses a button at a cell's bottom-right pixel, where the crosshair hides none of the
// cell, and waits, the button held, until the cell shows want (nullptr: empty); false if
// it never does, known as soon as frames after the press show it otherwise where the
// input comes in order (xh_input_in_order), else at the deadline.
bool we_press_on_cell(Window win, int cx, int cy, int button, BITMAP *want,
                      double seconds = XH_ANSWER_SECONDS);
// we_press_on_cell, then lets go.
bool we_click_cell(Window win, int cx, int cy, int button, BITMAP *want,
                   double seconds = XH_ANSWER_SECONDS);

// Presses Return in the program's message box until the program ends: a box that has just
// appeared may not take the key yet. The exit status, or -1 if it still runs after that
// many seconds.
int we_dismiss(xh_program &p, Window box, double seconds);

// Holds Esc until the program ends (its loop looks at the key once a frame), then lets
// go; the exit status, or -1 if it is still running after that many seconds.
int we_quit(xh_program &p, double seconds);

#endif
