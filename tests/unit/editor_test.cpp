// The editor frame drawn into the back buffer: painting, erasing, the brush keys, draw
// order, read-outs, and the pointer below the map.
#include "allegro_env.h"
#include "game_images.h"

#include <gtest/gtest.h>

namespace
{

const char *const SOURCE_GFX = SOURCE_DIR; // holds gfx/

struct Editor : ::testing::Test {
   std::filesystem::path previous;
   void SetUp() override
   {
      previous = std::filesystem::current_path();
      std::filesystem::current_path(SOURCE_GFX);
      release_all_input();
      editor_setup();
      if (crosshair_red_small) // another test may have drawn a fixture crosshair
         z_sprite_mousecursor(0, 0, 1.0f, 1);
   }
   void TearDown() override
   {
      release_all_input();
      std::filesystem::current_path(previous);
   }
   // Point, hold buttons for one frame, then let go and draw a frame with the pointer at
   // the far bottom-right corner, where the crosshair covers no cell.
   void click(int x, int y, int buttons)
   {
      mouse_x = x;
      mouse_y = y;
      mouse_b = buttons;
      run_frame();
      mouse_b = 0;
      park();
   }
   void park()
   {
      mouse_x = SCREEN_WIDTH - 1;
      mouse_y = SCREEN_HEIGHT - 1;
      run_frame();
   }
   BITMAP *kind_image(int kind)
   {
      BITMAP *images[] = {nullptr, testtop, testleft, testright};
      return images[kind];
   }
   bool cell_shows(int cx, int cy, int kind)
   {
      return sprite_mismatches(kind_image(kind), 16 * cx, 8 * cy) == 0;
   }
};

TEST_F(Editor, EmptyMapShowsOnlyReadoutsAndPointer)
{
   mouse_x = 100;
   mouse_y = 120;
   run_frame();
   // Everything outside the two read-out rows and the crosshair is black.
   EXPECT_TRUE(is_black(0, 0, SCREEN_WIDTH, 70));
   EXPECT_TRUE(is_black(0, 88, SCREEN_WIDTH, 32));
   EXPECT_TRUE(is_black(0, 120, 100, SCREEN_HEIGHT - 120));
   EXPECT_TRUE(is_black(100 + crosshair_red_small->w, 120, 1, SCREEN_HEIGHT - 120));
   EXPECT_EQ(sprite_mismatches(crosshair_red_small, 100, 120), 0);
}

TEST_F(Editor, EditShowsOneFrameLater)
{
   mouse_x = 40;
   mouse_y = 20;
   mouse_b = 1;
   run_frame();
   EXPECT_TRUE(is_black(32, 16, 8, 5)) << "drawn in the frame that made the edit";
   mouse_b = 0;
   park();
   EXPECT_TRUE(cell_shows(2, 2, 1));
}

TEST_F(Editor, ButtonsPaintAndErase)
{
   const struct {
      const char *what;
      int first_buttons, second_buttons, kind_left;
   } cases[] = {
       {"left paints the brush", 1, 0, 1},
       {"right empties a painted cell", 1, 2, 0},
       {"both buttons leave the cell empty", 1, 3, 0},
       {"right on an empty cell keeps it empty", 2, 0, 0},
   };
   for (const auto &c : cases) {
      editor_setup();
      click(5 * 16 + 3, 3 * 8 + 2, c.first_buttons);
      if (c.second_buttons)
         click(5 * 16 + 3, 3 * 8 + 2, c.second_buttons);
      if (c.kind_left)
         EXPECT_TRUE(cell_shows(5, 3, c.kind_left)) << c.what;
      else
         EXPECT_TRUE(is_black(80, 24, 16, 8)) << c.what;
   }
}

TEST_F(Editor, BrushKeysLastTestWins)
{
   const struct {
      std::initializer_list<int> keys;
      int kind;
   } cases[] = {
       {{}, 1},
       {{KEY_DOWN}, 1},
       {{KEY_LEFT}, 2},
       {{KEY_RIGHT}, 3},
       {{KEY_DOWN, KEY_LEFT}, 2},
       {{KEY_LEFT, KEY_RIGHT}, 3},
       {{KEY_DOWN, KEY_RIGHT}, 3},
       {{KEY_DOWN, KEY_LEFT, KEY_RIGHT}, 3},
       {{KEY_UP}, 1},
   };
   for (const auto &c : cases) {
      editor_setup();
      press_keys(c.keys);
      run_frame(); // the brush changes at the end of a frame ...
      release_all_input();
      click(7, 3, 1); // ... and paints from the next one on
      EXPECT_TRUE(cell_shows(0, 0, c.kind)) << c.keys.size() << " keys, kind " << c.kind;
   }
}

TEST_F(Editor, ArrowWhileHoldingLeftRepaintsFromNextFrame)
{
   mouse_x = 20;
   mouse_y = 12; // cell (1, 1)
   mouse_b = 1;
   run_frame();
   key[KEY_RIGHT] = 1;
   run_frame(); // still paints kind 1, then takes the new brush
   key[KEY_RIGHT] = 0;
   run_frame(); // paints kind 3 over it
   mouse_b = 0;
   park();
   EXPECT_TRUE(cell_shows(1, 1, 3));
}

TEST_F(Editor, DragPaintsOnlyCellsRestedOn)
{
   mouse_b = 1;
   for (int x : {8, 100}) { // cell 0, then cell 6 of row 0
      mouse_x = x;
      mouse_y = 2;
      run_frame();
   }
   mouse_b = 0;
   park();
   EXPECT_TRUE(cell_shows(0, 0, 1));
   EXPECT_TRUE(cell_shows(6, 0, 1));
   EXPECT_TRUE(is_black(16, 0, 5 * 16, 8)) << "cells passed over stay empty";
}

TEST_F(Editor, ReadoutsShowCellAndPointerOverTiles)
{
   // Paint the whole strip under the read-outs first.
   key[KEY_LEFT] = 1;
   run_frame();
   key[KEY_LEFT] = 0;
   for (int cx = 0; cx < 20; cx++)
      for (int cy = 8; cy <= 10; cy++)
         click(16 * cx + 1, 8 * cy + 1, 1);
   mouse_x = 300;
   mouse_y = 205; // below the map: row 25
   run_frame();

   BITMAP *expected = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
   clear_to_color(expected, makecol(255, 0, 255));
   int yellow = makecol(243, 211, 86);
   textprintf_ex(expected, font, 250, 70, yellow, 0, "tabx : 18");
   textprintf_ex(expected, font, 250, 80, yellow, 0, "taby : 25");
   textprintf_ex(expected, font, 15, 70, yellow, 0, "mouse_x : 300");
   textprintf_ex(expected, font, 15, 80, yellow, 0, "mouse_y : 205");
   EXPECT_EQ(sprite_mismatches(expected, 0, 0), 0);
   destroy_bitmap(expected);
   // Between the read-outs the tiles still show.
   EXPECT_EQ(getpixel(buf, 200, 72), getpixel(testleft, 200 % 16, 72 % 8));
}

TEST_F(Editor, PointerOffTheMapEditsNothing)
{
   // Row 20 and below is outside the map; a stray write would land in the next column
   // (row r - 20) or past the end of the map.
   const struct {
      int x, y;
   } cases[] = {{100, 160}, {100, 229}, {0, 170}, {319, 229}, {319, 160}};
   for (const auto &c : cases)
      for (int buttons : {1, 2, 3}) {
         editor_setup();
         click(c.x, c.y, buttons);
         EXPECT_TRUE(is_black(0, 0, SCREEN_WIDTH, 70) &&
                     is_black(0, 88, SCREEN_WIDTH, 72))
             << "buttons " << buttons << " at " << c.x << "," << c.y;
      }
}

// Tiles bigger than a cell: later columns cover earlier ones, within a column later rows
// cover earlier ones, and pink leaves what is beneath.
TEST(EditorDrawOrder, ColumnsLeftToRightRowsTopToBottom)
{
   scratch_folder scratch;
   for (const char *path : game_images()) // every image the editor reads, as shipped
      if (editor_reads(path)) {
         std::filesystem::create_directories(std::filesystem::path(path).parent_path());
         std::filesystem::copy_file(std::filesystem::path(SOURCE_GFX) / path, path);
      }
   // Then the first three kinds, the grid and the crosshair as plain blocks of colour.
   write_solid_bmp(TILE_KINDS[0], 24, 12, 200, 0, 0);
   write_solid_bmp(TILE_KINDS[1], 24, 12, 0, 200, 0);
   write_solid_bmp(TILE_KINDS[2], 24, 12, 0, 0, 200, 4);
   write_solid_bmp(GRID_IMAGE, 16, 8, 90, 90, 90);
   write_solid_bmp(CROSSHAIR_IMAGE, 1, 1, 255, 255, 255);
   release_all_input();
   editor_setup();

   auto paint = [](int cx, int cy, int brush_key) {
      key[brush_key] = 1;
      run_frame();
      key[brush_key] = 0;
      mouse_x = 16 * cx;
      mouse_y = 8 * cy;
      mouse_b = 1;
      run_frame();
      mouse_b = 0;
   };
   paint(1, 0, KEY_RIGHT); // blue, x 20..39 (its first 4 columns undrawn)
   paint(0, 1, KEY_LEFT);  // green, x 0..23, y 8..19
   paint(0, 0, KEY_DOWN);  // red, x 0..23, y 0..11
   mouse_x = 319;
   mouse_y = 229;
   run_frame();

   EXPECT_EQ(getpixel(buf, 4, 9), makecol(0, 200, 0)) << "row 1 over row 0";
   EXPECT_EQ(getpixel(buf, 4, 4), makecol(200, 0, 0));
   EXPECT_EQ(getpixel(buf, 21, 4), makecol(0, 0, 200)) << "column 1 over column 0";
   EXPECT_EQ(getpixel(buf, 17, 4), makecol(200, 0, 0)) << "pink of column 1 not drawn";
   EXPECT_EQ(getpixel(buf, 17, 10), makecol(0, 200, 0)) << "pink of column 1 not drawn";
}

} // namespace
