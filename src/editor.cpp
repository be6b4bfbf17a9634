// The tile-map editor: a MAP_COLUMNS x MAP_ROWS map of tile kinds, painted with the left
// button, emptied with the right, the brush chosen with the arrow keys; read-outs on top.
#include "globals.h"

#define MAP_COLUMNS 20
#define MAP_ROWS 20
#define CELL_WIDTH 16 // pixels between columns
#define CELL_HEIGHT 8 // pixels between rows

BITMAP *testtop;
BITMAP *testleft;
BITMAP *testright;
BITMAP *grille;

static int tab[MAP_COLUMNS][MAP_ROWS]; // 0 empty, 1 top, 2 left, 3 right; column first
static int tabx, taby;                 // the cell under the pointer, as last picked
static int selected_kind;              // brush: 0 paints kind 1, 1 kind 2, 2 kind 3

void editor_setup()
{
   testtop = load_image("gfx/tiles/testtop.bmp");
   testleft = load_image("gfx/tiles/testleft.bmp");
   testright = load_image("gfx/tiles/testright.bmp");
   grille = load_image("gfx/tiles/grille.bmp");

   for (int cx = 0; cx < MAP_COLUMNS; cx++)
      for (int cy = 0; cy < MAP_ROWS; cy++)
         tab[cx][cy] = 0;
   tabx = 0;
   taby = 0;
   selected_kind = 0;
}

// Column by column, top to bottom: later cells cover the overhang of earlier ones.
static void draw_map()
{
   for (int cx = 0; cx < MAP_COLUMNS; cx++)
      for (int cy = 0; cy < MAP_ROWS; cy++) {
         if (tab[cx][cy] == 1)
            draw_sprite(buf, testtop, CELL_WIDTH * cx, CELL_HEIGHT * cy);
         if (tab[cx][cy] == 2)
            draw_sprite(buf, testleft, CELL_WIDTH * cx, CELL_HEIGHT * cy);
         if (tab[cx][cy] == 3)
            draw_sprite(buf, testright, CELL_WIDTH * cx, CELL_HEIGHT * cy);
      }
}

void editor_frame()
{
   draw_map();

   tabx = mouse_x / CELL_WIDTH;
   taby = mouse_y / CELL_HEIGHT;
   // The window is taller than the map: rows 20 and below pick nothing to edit. Off the
   // window nothing is edited either: a drag that leaves it keeps the pointer on the
   // window's edge, over a cell it never pointed at.
   bool on_map = mouse_on_screen() && tabx >= 0 && tabx < MAP_COLUMNS && taby >= 0 &&
                 taby < MAP_ROWS;
   if ((mouse_b & 1) && on_map)
      tab[tabx][taby] = selected_kind + 1;
   if ((mouse_b & 2) && on_map)
      tab[tabx][taby] = 0;

   if (key[KEY_DOWN])
      selected_kind = 0;
   if (key[KEY_LEFT])
      selected_kind = 1;
   if (key[KEY_RIGHT])
      selected_kind = 2;

   int yellow = makecol(243, 211, 86);
   textprintf_ex(buf, font, 250, 70, yellow, 0, "tabx : %d", tabx);
   textprintf_ex(buf, font, 250, 80, yellow, 0, "taby : %d", taby);
   textprintf_ex(buf, font, 15, 70, yellow, 0, "mouse_x : %d", mouse_x);
   textprintf_ex(buf, font, 15, 80, yellow, 0, "mouse_y : %d", mouse_y);

   z_sprite_mousecursor(mouse_x, mouse_y, 1.0f, 0);
}
