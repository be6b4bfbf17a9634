// What the window must show, worked out from the program's image files and the library's
// font, and compared with a grab in the window's 16-bit colour precision.
#include "window_expect.h"
#include "game_images.h"

#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <unistd.h>

#include "icon.xpm"

void we_start_library()
{
   static bool started = false;
   if (started)
      return;
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      throw std::runtime_error("cannot start Allegro");
   set_color_depth(32);
   started = true;
}

BITMAP *we_image(const std::string &relative_path)
{
   we_start_library();
   std::string path = relative_path[0] == '/'
                          ? relative_path
                          : std::string(SOURCE_DIR) + "/" + relative_path;
   BITMAP *b = load_bmp(path.c_str(), nullptr);
   if (!b)
      throw std::runtime_error("cannot load " + path);
   return b;
}

BITMAP *we_image_as_magick_reads(const std::string &relative_path)
{
   char out[] = "/tmp/tilemap-magick-XXXXXX";
   close(mkstemp(out));
   std::string command = "/usr/bin/convert '" + std::string(SOURCE_DIR) + "/" +
                         relative_path + "' -alpha off -type TrueColor BMP3:" + out;
   BITMAP *b = system(command.c_str()) == 0 ? we_image(out) : nullptr;
   unlink(out);
   return b;
}

static unsigned rgb_of(int c)
{
   return (unsigned)getr32(c) << 16 | (unsigned)getg32(c) << 8 | (unsigned)getb32(c);
}

int we_sprite_mismatches(const xh_image &img, BITMAP *sprite, int x, int y)
{
   int bad = 0;
   for (int j = 0; j < sprite->h; j++)
      for (int i = 0; i < sprite->w; i++) {
         int c = getpixel(sprite, i, j);
         int wx = x + i, wy = y + j;
         if (c == bitmap_mask_color(sprite) || wx < 0 || wy < 0 || wx >= img.w ||
             wy >= img.h)
            continue;
         if (xh_565(img.at(wx, wy)) != xh_565(rgb_of(c)))
            bad++;
      }
   return bad;
}

bool we_text_shows(const xh_image &img, int x, int y, const std::string &text,
                   int pointer_x, int pointer_y)
{
   static BITMAP *crosshair = we_image(CROSSHAIR_IMAGE);
   auto under_crosshair = [&](int wx, int wy) {
      int i = wx - pointer_x, j = wy - pointer_y;
      return i >= 0 && j >= 0 && i < crosshair->w && j < crosshair->h &&
             getpixel(crosshair, i, j) != bitmap_mask_color(crosshair);
   };
   BITMAP *expected = create_bitmap(8 * text.size(), 8);
   textprintf_ex(expected, font, 0, 0, makecol(243, 211, 86), 0, "%s", text.c_str());
   bool same = true;
   // Read-outs near the right edge run out of the window; the visible part must match.
   for (int j = 0; j < expected->h && y + j < img.h && same; j++)
      for (int i = 0; i < expected->w && x + i < img.w && same; i++)
         same = under_crosshair(x + i, y + j) ||
                xh_565(img.at(x + i, y + j)) == xh_565(rgb_of(getpixel(expected, i, j)));
   destroy_bitmap(expected);
   return same;
}

bool we_black(const xh_image &img, int x, int y, int w, int h)
{
   for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++)
         if (img.at(i, j) != 0)
            return false;
   return true;
}

bool we_wait_shows(Window win, const std::function<bool(const xh_image &)> &cond,
                   double seconds)
{
   bool shown = false;
   xh_wait_until(
       [&] {
          xh_image img = xh_grab(win);
          shown = img.w > 0 && cond(img);
          return shown || img.gone;
       },
       seconds);
   return shown;
}

bool we_first_frame(Window win, double seconds)
{
   return we_wait_shows(
       win, [](const xh_image &img) { return we_text_shows(img, 250, 70, "tabx : "); },
       seconds);
}

bool we_reports_pointer(const xh_image &img, int x, int y)
{
   return we_text_shows(img, 15, 70, "mouse_x : " + std::to_string(x), x, y) &&
          we_text_shows(img, 15, 80, "mouse_y : " + std::to_string(y), x, y);
}

// Sent once: a move that no frame reports is a lost move, and fails.
bool we_point(Window win, int x, int y, double seconds)
{
   xh_move(win, x, y);
   return we_wait_shows(
       win, [&](const xh_image &img) { return we_reports_pointer(img, x, y); }, seconds);
}

// The one place a move is sent again. A move sent as the window comes up can be lost:
// the library places the pointer as the window gains the focus, which can override a
// move sent before, and a compositor may see a pointer over a window it has just shown
// only once the pointer moves again (mutter 48). So moves alternate between two points
// until one is reported; from then on every move is sent once.
bool we_take_pointer(Window win, double seconds)
{
   auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
   for (int i = 0;; i++) {
      if (we_point(win, 60 + i % 2, 60, 0.25))
         return true;
      if (std::chrono::steady_clock::now() > end)
         return false;
   }
}

// Where the input comes in order, the cell's look is judged without waiting out the
// deadline: the pointer walks a pixel square inside the cell, each corner reported before
// the next, the crosshair hiding none of it. The frame that reports the second corner had
// the button, as the first was printed after the press was read; the one reporting the
// third drew the cell it painted; and a grab reporting the fourth shows at worst the
// frame before it in part (a frame being written as the server copied the last), so the
// cell as it stays while the button is held. Under Wine the button may come frames after
// the position: there only the deadline says no.
bool we_press_on_cell(Window win, int cx, int cy, int button, BITMAP *want,
                      double seconds)
{
   int x = 16 * cx + 15, y = 8 * cy + 7;
   if (!we_point(win, x, y, seconds))
      return false;
   auto shows_want = [&](const xh_image &img) {
      return want ? we_sprite_mismatches(img, want, 16 * cx, 8 * cy) == 0
                  : we_black(img, 16 * cx, 8 * cy, 16, 8);
   };
   xh_button(button, true);
   if (!xh_input_in_order)
      return we_wait_shows(win, shows_want, seconds);
   return we_point(win, x - 1, y, seconds) && we_point(win, x - 1, y - 1, seconds) &&
          we_point(win, x, y - 1, seconds) && we_point(win, x, y, seconds) &&
          shows_want(xh_grab(win));
}

bool we_click_cell(Window win, int cx, int cy, int button, BITMAP *want, double seconds)
{
   bool shown = we_press_on_cell(win, cx, cy, button, want, seconds);
   xh_button(button, false);
   return shown;
}

int we_icon_mismatches(Window win)
{
   Display *d = xh_display();
   XWMHints *hints = XGetWMHints(d, win);
   if (!hints)
      return -1;
   bool has_icon = (hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint);
   Pixmap icon_pixmap = hints->icon_pixmap, mask_pixmap = hints->icon_mask;
   XFree(hints);
   if (!has_icon)
      return -1;
   XImage *icon = XGetImage(d, icon_pixmap, 0, 0, 32, 32, AllPlanes, ZPixmap);
   XImage *mask = XGetImage(d, mask_pixmap, 0, 0, 32, 32, 1, XYPixmap);
   if (!icon || !mask)
      return -1;

   int w, h, colours, cpp;
   sscanf(tilemap_icon_xpm[0], "%d %d %d %d", &w, &h, &colours, &cpp);
   std::map<char, long> palette; // one character per pixel; None is -1
   for (int i = 1; i <= colours; i++) {
      const char *value = tilemap_icon_xpm[i] + 4;
      palette[tilemap_icon_xpm[i][0]] =
          value[0] == '#' ? strtol(value + 1, nullptr, 16) : -1;
   }
   int bad = (w != 32 || h != 32 || colours > 256) ? 1 : 0;
   for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
         long want = palette[tilemap_icon_xpm[1 + colours + y][x]];
         bool shown = XGetPixel(mask, x, y) != 0;
         if (shown != (want >= 0) ||
             (shown && (long)(XGetPixel(icon, x, y) & 0xffffff) != want))
            bad++;
      }
   XDestroyImage(icon);
   XDestroyImage(mask);
   return bad;
}

int we_dismiss(xh_program &p, Window box, double seconds)
{
   xh_wait_until(
       [&] {
          xh_focus(box);
          xh_key("Return", true);
          xh_key("Return", false);
          return xh_wait_exit(p, 0.5) != -1;
       },
       seconds);
   return xh_wait_exit(p, 0);
}

int we_quit(xh_program &p, double seconds)
{
   xh_key("Escape", true);
   int status = xh_wait_exit(p, seconds);
   xh_key("Escape", false);
   return status;
}
