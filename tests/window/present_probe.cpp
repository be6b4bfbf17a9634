// Blits a whole still picture to its window every frame, as the editor does, and on each
// press of the space bar changes the next case's pixels (present_cases.h), giving back
// the last case's: for the tests that each change shows and nothing else changes. With
// --start-twice it first opens its window and ends the library, as a program that starts
// it again does, and runs on the second start.
#include "present_cases.h"

#include <allegro.h>
#include <cstdio>
#include <cstring>

static void paint(BITMAP *b, const probe_case &c, bool changed)
{
   for (const auto &p : c.pixels) {
      unsigned v = changed ? probe_changed(p[0], p[1]) : probe_pattern(p[0], p[1]);
      putpixel(b, p[0], p[1],
               makecol((v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3));
   }
}

static bool start()
{
   if (allegro_init() != 0 || install_keyboard() != 0 || install_timer() != 0)
      return fprintf(stderr, "present_probe: no system: %s\n", allegro_error), false;
   set_color_depth(16);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, PROBE_W, PROBE_H, 0, 0) != 0)
      return fprintf(stderr, "present_probe: no window: %s\n", allegro_error), false;
   return true;
}

int main(int argc, char **argv)
{
   bool twice = argc > 1 && strcmp(argv[1], "--start-twice") == 0;
   if (twice) {
      if (!start())
         return 1;
      allegro_exit();
   }
   if (!start())
      return 1;
   if (twice)
      fprintf(stderr, "present_probe: started again\n"); // its window is the second's

   set_window_title("present_probe");
   BITMAP *buf = create_bitmap(PROBE_W, PROBE_H);
   if (!buf)
      return fprintf(stderr, "present_probe: no memory\n"), 1;
   probe_case all = {"all", {}};
   for (int y = 0; y < PROBE_H; y++)
      for (int x = 0; x < PROBE_W; x++)
         all.pixels.push_back({x, y});
   paint(buf, all, false);
   std::vector<probe_case> cases = probe_cases();
   size_t next = 0;
   while (!key[KEY_ESC]) {
      if (keypressed() && (readkey() >> 8) == KEY_SPACE && next < cases.size()) {
         if (next > 0)
            paint(buf, cases[next - 1], false);
         paint(buf, cases[next++], true);
      }
      blit(buf, screen, 0, 0, 0, 0, PROBE_W, PROBE_H);
      rest(10);
   }
   destroy_bitmap(buf);
   return 0;
}
END_OF_MAIN()
