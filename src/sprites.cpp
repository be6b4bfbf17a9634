// Sprite routines: each loads its images on first use, draws them masked into buf at the
// given point, and frees them when the caller passes release = 1.
#include "globals.h"

#define IDLE_HALF_PERIOD 50.0 // calls per idle frame at anim_scale 1

BITMAP *crosshair_red_small;
BITMAP *vael_immobile_0degrees;
BITMAP *vael_immobile_0degrees1;

void z_sprite_mousecursor(int x, int y, float anim_scale, int release)
{
   static int create = 0;
   (void)anim_scale;

   if (create == 0 && release == 0) {
      crosshair_red_small = load_image("gfx/hud/crosshair_red_small.bmp");
      create = 1;
   }
   // Unloaded with release != 0: nothing to draw, nothing to free.
   if (create == 0)
      return;
   draw_sprite(buf, crosshair_red_small, x, y);
   if (release == 1) {
      destroy_bitmap(crosshair_red_small);
      crosshair_red_small = NULL;
      create = 0;
   }
}

void z_sprite_player(int x, int y, float anim_scale, int release)
{
   static int create = 0;
   static int a = 0;
   const double p = anim_scale;

   if (create == 0 && release == 0) {
      vael_immobile_0degrees = load_image("gfx/player/vael_immobile_0degrees.bmp");
      vael_immobile_0degrees1 = load_image("gfx/player/vael_immobile_0degrees1.bmp");
      create = 1;
   }
   if (create == 1) {
      if (a < IDLE_HALF_PERIOD * p)
         draw_sprite(buf, vael_immobile_0degrees, x, y);
      if (IDLE_HALF_PERIOD * p <= a && a < 2 * IDLE_HALF_PERIOD * p)
         draw_sprite(buf, vael_immobile_0degrees1, x, y);
   }
   a++;
   if (a >= 2 * IDLE_HALF_PERIOD * p)
      a = 0;
   if (create == 1 && release == 1) {
      destroy_bitmap(vael_immobile_0degrees);
      destroy_bitmap(vael_immobile_0degrees1);
      vael_immobile_0degrees = NULL;
      vael_immobile_0degrees1 = NULL;
      create = 0;
   }
}
