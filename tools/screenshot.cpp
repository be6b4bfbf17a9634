// Paints a small scene in the real editor window on a private X server and saves the
// window, doubled in size, as the README's PNG. Usage: screenshot out.png
#include "game_images.h"
#include "window_expect.h"
#include "xharness.h"

#include <cstdio>

int main(int argc, char **argv)
{
   if (argc != 2) {
      fprintf(stderr, "usage: screenshot out.png\n");
      return 2;
   }
   BITMAP *top = we_image(TILE_KINDS[0]);
   BITMAP *left = we_image(TILE_KINDS[1]);
   BITMAP *right = we_image(TILE_KINDS[2]);
   xh_program prog = xh_launch_editor(SOURCE_DIR);
   Window win = xh_wait_window(prog, "tilemap-editor", XH_START_SECONDS);
   if (!win) {
      fprintf(stderr, "no window: %s\n", xh_stderr(prog).c_str());
      return 1;
   }
   xh_focus(win);
   if (!we_take_pointer(win)) {
      fprintf(stderr, "no move taken after the start\n");
      return 1;
   }

   // Two blocks, lit tops above their two side faces, clear of the read-outs.
   struct {
      int c0, c1, r0, r1;
      const char *key;
      BITMAP *tile;
   } areas[] = {
       {3, 8, 1, 4, "Down", top},      {3, 5, 5, 7, "Left", left},
       {6, 8, 5, 7, "Right", right},   {12, 16, 11, 13, "Down", top},
       {12, 13, 14, 16, "Left", left}, {14, 16, 14, 16, "Right", right},
   };
   bool ok = true;
   for (const auto &a : areas) {
      xh_key(a.key, true);
      for (int cx = a.c0; cx <= a.c1 && ok; cx++)
         for (int cy = a.r0; cy <= a.r1 && ok; cy++)
            ok = we_click_cell(win, cx, cy, Button1, a.tile);
      xh_key(a.key, false);
   }
   // A frame works out the cell before it prints the position, which it reads again: the
   // frame that first reports the move may still show the cell of the one before.
   xh_image shot, big;
   ok = ok && we_point(win, 216, 148) &&
        xh_wait_until(
            [&] {
               shot = xh_grab(win);
               return we_text_shows(shot, 250, 70, "tabx : 13") &&
                      we_text_shows(shot, 250, 80, "taby : 18");
            },
            XH_ANSWER_SECONDS);
   if (!ok) {
      fprintf(stderr, "the editor did not answer as expected\n");
      xh_kill(prog);
      return 1;
   }

   big.w = 2 * shot.w;
   big.h = 2 * shot.h;
   big.px.resize(big.w * big.h);
   for (int y = 0; y < big.h; y++)
      for (int x = 0; x < big.w; x++)
         big.px[y * big.w + x] = shot.at(x / 2, y / 2);
   xh_save_png(big, argv[1]);
   int status = we_quit(prog, XH_ANSWER_SECONDS);
   xh_kill(prog);
   return status;
}
