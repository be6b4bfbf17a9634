// Player control: the aim follows a virtual pointer driven by mouse mickeys; the arrow
// keys move the player along the screen axes or, once the right button is pressed, along
// the aim.
#include "globals.h"

#include <cmath>

#define PI 3.141592653589793

// One step of length s along theta degrees (sign +1 or -1); the virtual pointer and the
// system pointer travel with the player, plus whatever the mouse did meanwhile, scaled by
// s.
static void aimed_move(float s, float theta, int sigma)
{
   float r = theta * PI / 180;
   player.x += sigma * cosf(r) * s;
   player.y += sigma * sinf(r) * s;
   get_mouse_mickeys(&ms_d_X, &ms_d_Y);
   ms_X += sigma * (cosf(r) + sigma * ms_d_X) * s;
   ms_Y += sigma * (sinf(r) + sigma * ms_d_Y) * s;
   position_mouse((int)ms_X, (int)ms_Y);
}

void controles()
{
   static float A, B, C;

   get_mouse_mickeys(&ms_d_X, &ms_d_Y);
   ms_X += ms_d_X;
   ms_Y += ms_d_Y;

   A = fabsf(ms_X - player.x);
   B = fabsf(player.y - ms_Y);
   C = sqrt((double)(A * A + B * B));

   bool right = ms_X > player.x, left = player.x > ms_X;
   bool below = ms_Y > player.y, above = player.y > ms_Y;
   // On the player's own row or column the aim keeps its angle, and C may be 0.
   if ((right || left) && (below || above)) {
      double d = acos((double)(A / C)) * 180 / PI;
      if (right && below)
         player.angle = d;
      else if (left && below)
         player.angle = (90 - d) + 90;
      else if (left && above)
         player.angle = d + 180;
      else
         player.angle = (90 - d) + 270;
   }

   if (mouse_b & 2)
      player.mode = 1;

   if (player.mode == 0) {
      if (key[KEY_UP])
         player.y -= 1;
      if (key[KEY_DOWN])
         player.y += 1;
      if (key[KEY_LEFT])
         player.x -= 1;
      if (key[KEY_RIGHT])
         player.x += 1;
   } else {
      if (key[KEY_UP])
         aimed_move(player.speed, player.angle, +1);
      if (key[KEY_DOWN])
         aimed_move(player.speed, player.angle, -1);
      if (key[KEY_LEFT])
         aimed_move(player.side_speed, player.angle + 90.0f, -1);
      if (key[KEY_RIGHT])
         aimed_move(player.side_speed, player.angle + 90.0f, +1);
   }
}
