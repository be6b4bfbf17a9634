// What the window must show, worked out from the program's image files and the library's
// font, and compared with a grab in the window's 16-bit colour precision.
#include "window_expect.h"

#include <stdexcept>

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
   std::string path = std::string(SOURCE_DIR) + "/" + relative_path;
   BITMAP *b = load_bmp(path.c_str(), nullptr);
   if (!b)
      throw std::runtime_error("cannot load " + path);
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
         if (c == bitmap_mask_color(sprite) || wx < 0 || wy < 0 || wx >= img.w || wy >= img.h)
            continue;
         if (xh_565(img.at(wx, wy)) != xh_565(rgb_of(c)))
            bad++;
      }
   return bad;
}

bool we_text_shows(const xh_image &img, int x, int y, const std::string &text)
{
   we_start_library();
   BITMAP *expected = create_bitmap(8 * text.size(), 8);
   textprintf_ex(expected, font, 0, 0, makecol(243, 211, 86), 0, "%s", text.c_str());
   bool same = true;
   // Read-outs near the right edge run out of the window; the visible part must match.
   for (int j = 0; j < expected->h && y + j < img.h && same; j++)
      for (int i = 0; i < expected->w && x + i < img.w && same; i++)
         same = xh_565(img.at(x + i, y + j)) == xh_565(rgb_of(getpixel(expected, i, j)));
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
