// The editor in a real window, on Linux and under Wine alike: its size and icon,
// painting, erasing and the brush keys through synthetic input, the read-outs and the
// crosshair, the pointer when the focus comes back, Esc, a tile saved by GIMP, and what
// it says when an image is missing.
#include "program_fixture.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

TEST_F(Program, OpensA320x230WindowWithItsIcon)
{
   Display *d = xh_display();
   XWindowAttributes a;
   ASSERT_TRUE(XGetWindowAttributes(d, win, &a));
   // At the desktop's scale, as many of its pixels (1 at 100 %).
   EXPECT_EQ(a.width, XH_EDITOR_W * xh_scale());
   EXPECT_EQ(a.height, XH_EDITOR_H * xh_scale());

   // At 1x: above it, Wine hands the desktop an icon of the DPI's own size, stretched
   // from the program's one 32x32 picture, as Windows draws its task bar's.
   if (xh_scale() == 1) {
      EXPECT_EQ(we_icon_mismatches(win), 0);
   }
}

TEST_F(Program, StartsWithPointerAndCrosshairAt50)
{
   EXPECT_TRUE(wait_shows([&](const xh_image &img) {
      return we_text_shows(img, 15, 70, "mouse_x : 50") &&
             we_text_shows(img, 15, 80, "mouse_y : 50") &&
             we_text_shows(img, 250, 70, "tabx : 3") &&
             we_text_shows(img, 250, 80, "taby : 6") &&
             we_sprite_mismatches(img, crosshair, 50, 50) == 0;
   }));
}

TEST_F(Program, LeftClickPaintsAndReadoutsShowTheCell)
{
   click_cell(5, 3, Button1, top);
   xh_image img = xh_grab(win);
   EXPECT_TRUE(we_text_shows(img, 250, 70, "tabx : 5"));
   EXPECT_TRUE(we_text_shows(img, 250, 80, "taby : 3"));
   EXPECT_TRUE(we_text_shows(img, 15, 70, "mouse_x : 95"));
   EXPECT_TRUE(we_text_shows(img, 15, 80, "mouse_y : 31"));
   EXPECT_EQ(we_sprite_mismatches(img, crosshair, 95, 31), 0);
   EXPECT_TRUE(we_black(img, 0, 0, 80, 24)) << "nothing else painted";
}

TEST_F(Program, ArrowKeysChooseTheKindPainted)
{
   const struct {
      const char *key;
      BITMAP *Program::*tile;
   } cases[] = {
       {"Left", &Program::left}, {"Right", &Program::right}, {"Down", &Program::top}};
   int cx = 2;
   for (const auto &c : cases) {
      xh_key(c.key, true); // held through the click: the loop polls once a frame
      click_cell(cx, 12, Button1, this->*c.tile);
      // Off the map before the next key: under Wine the mouse and the keyboard are two
      // devices, read apart, so the next key could reach a frame that has not yet seen
      // the button let go, which then paints this cell with the next kind. Once a frame
      // reports the pointer's next position, every later one has seen the button up.
      point(300, 220);
      xh_key(c.key, false);
      cx += 3;
   }
   // Each cell still shows its kind once every key has been pressed.
   xh_image img = xh_grab(win);
   cx = 2;
   for (const auto &c : cases) {
      EXPECT_EQ(we_sprite_mismatches(img, this->*c.tile, 16 * cx, 8 * 12), 0) << c.key;
      cx += 3;
   }
}

TEST_F(Program, RightClickEmptiesACell)
{
   click_cell(7, 15, Button1, top);
   click_cell(7, 15, Button3, nullptr);
   point(300, 220);
   EXPECT_TRUE(we_black(xh_grab(win), 0, 96, 320, 64));
}

TEST_F(Program, CrosshairFollowsThePointer)
{
   const struct {
      int x, y;
   } cases[] = {{0, 0}, {160, 120}, {300, 5}, {315, 225}, {319, 229}};
   for (const auto &c : cases) {
      point(c.x, c.y);
      EXPECT_EQ(we_sprite_mismatches(xh_grab(win), crosshair, c.x, c.y), 0)
          << c.x << "," << c.y;
   }
}

// A move with nothing after it, sent at any moment of a frame, is shown where it stopped:
// the read-outs and the crosshair, without a later event to bring it.
TEST_F(Program, EachLoneMoveIsShownWhereItStops)
{
   point(10, 10);
   std::mt19937 rng(2);
   std::ostringstream missed;
   int misses = 0;
   for (int i = 0; i < 40; i++) {
      int x = std::uniform_int_distribution<int>(0, 319)(rng),
          y = std::uniform_int_distribution<int>(0, 229)(rng);
      usleep(std::uniform_int_distribution<int>(0, 12000)(rng));
      xh_move(win, x, y);
      xh_image last;
      bool shown = wait_shows([&](const xh_image &img) {
         last = img;
         return we_reports_pointer(img, x, y) &&
                we_sprite_mismatches(img, crosshair, x, y) == 0;
      });
      if (!shown) {
         misses++;
         missed << " " << x << "," << y;
         xh_save_png(last, "lone-move-missed-" + std::to_string(i) + ".png");
      }
   }
   EXPECT_EQ(misses, 0) << "moves never shown, each saved as lone-move-missed-N.png:"
                        << missed.str();
}

// A button released while the window is away (minimised: a window manager unmaps it) is
// up when the window comes back: moving on paints nothing.
TEST_F(Program, AButtonReleasedWhileTheWindowIsAwayIsUp)
{
   Display *d = xh_display();
   BITMAP *cell = create_sub_bitmap(top, 0, 0, 16, 8);
   take_pointer();
   ASSERT_TRUE(we_press_on_cell(win, 2, 2, Button1, cell))
       << "the held cell never painted";
   XUnmapWindow(d, win);
   XSync(d, False);
   ASSERT_TRUE(wait_map_state(win, IsUnmapped));
   xh_button(Button1, false);
   XMapWindow(d, win);
   XSync(d, False);
   ASSERT_TRUE(wait_map_state(win, IsViewable));
   point(16 * 5 + 8, 8 * 14 + 4);
   point(16 * 5 + 7, 8 * 14 + 4); // a frame on cell 5,14 after the window came back
   point(300, 200);               // and the next, whose map shows that one's edits

   xh_image img = xh_grab(win);
   EXPECT_EQ(we_sprite_mismatches(img, cell, 16 * 2, 8 * 2), 0) << "the held cell";
   EXPECT_TRUE(we_black(img, 16 * 5, 8 * 14, 16, 8)) << "painted with no button held";
   destroy_bitmap(cell);
}

// Another window opens over the editor's and takes the focus, and the pointer moves on
// over it (a dialog of another program, say). When it goes and the editor has the focus
// again, the crosshair and the read-outs are where the pointer is, with no further move.
TEST_F(Program, APointerMovedOverAnotherWindowIsShownWhenTheFocusComesBack)
{
   Display *d = xh_display();
   auto focus = [&] {
      Window w;
      int revert;
      XGetInputFocus(d, &w, &revert);
      return w;
   };
   point(100, 100);
   const int moves[][2] = {{200, 150}, {20, 161}, {319, 0}, {7, 229}};
   for (const auto &m : moves) {
      Window other = lay_a_window_over();
      xh_focus(other);
      ASSERT_TRUE(xh_wait_until([&] { return focus() == other; }, XH_ANSWER_SECONDS));
      xh_move(win, m[0], m[1]);
      XDestroyWindow(d, other);
      XSync(d, False);
      xh_activate(win);
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_reports_pointer(img, m[0], m[1]) &&
                we_sprite_mismatches(img, crosshair, m[0], m[1]) == 0;
      })) << "the pointer at "
          << m[0] << "," << m[1] << " not shown once the focus came back";
   }
}

TEST_F(Program, ButtonsBelowTheMapChangeNothing)
{
   // Rows 20..28 lie below the map; a stray write would show up in the next column.
   const struct {
      int x, y, button;
   } cases[] = {
       {100, 181, Button1}, {100, 181, Button3}, {318, 228, Button1}, {20, 161, Button1}};
   for (const auto &c : cases) {
      hold_at(c.x, c.y, c.button);
      xh_image img = xh_grab(win);
      EXPECT_TRUE(we_text_shows(img, 250, 80, readout("taby", c.y / 8)));
      EXPECT_TRUE(we_black(img, 0, 0, 320, 70) && we_black(img, 0, 88, 320, 72))
          << "button " << c.button << " at " << c.x << "," << c.y;
   }
}

// The editor redraws the same picture every frame while nothing moves: the desktop is
// told of no change, so that its compositor has nothing to redraw.
TEST_F(Program, AStillEditorTellsTheDesktopOfNoChange)
{
   point(100, 100);
   EXPECT_EQ(xh_changes_while_still(win, 2.0), 0)
       << "-1: the window never went a tenth of a second without a change";
}

// Though only what changes is sent, the whole picture comes back when a window laid
// over the editor's goes, and when the editor's window is unmapped and mapped again.
TEST_F(Program, ThePictureComesBackWholeAfterACoverAndAnUnmap)
{
   Display *d = xh_display();
   point(100, 100);
   xh_image still = xh_grab(win);
   auto shows_still = [&] { return xh_grab(win).px == still.px; };

   Window cover = lay_a_window_over();
   EXPECT_TRUE(wait_map_state(cover, IsViewable));
   XDestroyWindow(d, cover);
   XSync(d, False);
   EXPECT_TRUE(xh_wait_until(shows_still, XH_ANSWER_SECONDS))
       << "the picture did not come back once the cover went";

   XUnmapWindow(d, win);
   XSync(d, False);
   ASSERT_TRUE(wait_map_state(win, IsUnmapped));
   XMapWindow(d, win);
   XSync(d, False);
   ASSERT_TRUE(wait_map_state(win, IsViewable));
   EXPECT_TRUE(xh_wait_until(shows_still, XH_ANSWER_SECONDS))
       << "the picture did not come back once the window was mapped again";
}

TEST_F(Program, EscEndsWithStatus0WithinASecond)
{
   EXPECT_EQ(we_quit(prog, 1.0), 0) << "not ended 1 s after Esc; " << xh_stderr(prog);
}

// A test that waits on a window that has gone gives its verdict then, not at the end of
// its deadline: nothing can show there any more.
TEST_F(Program, AWaitOnTheWindowEndsAsTheWindowGoes)
{
   take_pointer();
   ASSERT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   ASSERT_TRUE(xh_wait_until([&] { return xh_grab(win).gone; }, XH_ANSWER_SECONDS))
       << "the window outlived its program";
   auto start = std::chrono::steady_clock::now();
   EXPECT_FALSE(we_point(win, 100, 100));
   EXPECT_LT(std::chrono::steady_clock::now() - start,
             std::chrono::duration<double>(XH_ANSWER_SECONDS / 2))
       << "the wait ran on with the window gone";
}

TEST(ProgramFailure, MissingImageIsNamedAndEndsWithStatus1)
{
   for (const char *missing : game_images()) {
      if (!editor_reads(missing))
         continue;
      gfx_without gfx(missing);
      xh_program prog = xh_launch_editor(gfx.dir.string());
      // The library shows the message in a box with an OK button.
      Window box = xh_wait_message_box(prog, XH_START_SECONDS);
      EXPECT_NE(box, 0u) << missing << ": no message box";
      int status = box ? we_dismiss(prog, box, XH_ANSWER_SECONDS)
                       : xh_wait_exit(prog, XH_ANSWER_SECONDS);
      EXPECT_EQ(status, 1) << missing << ": " << xh_stderr(prog);
      std::string err = xh_stderr(prog);
      EXPECT_NE(err.find(std::string("\"") + missing + "\": no such file"),
                std::string::npos)
          << err;
      EXPECT_NE(err.find("current folder"), std::string::npos) << err;
      xh_kill(prog);
   }
}

TEST(ProgramFailure, PlayerImagesAreNotNeededByTheEditor)
{
   gfx_without gfx(PLAYER_IMAGES[0]);
   xh_program prog = xh_launch_editor(gfx.dir.string());
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   xh_focus(win);
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   xh_kill(prog);
}

// A tile as GIMP exports it with the dialog's defaults (a version 5 header, which the
// library's own reader refuses), painted as ImageMagick reads the file.
TEST(ProgramImages, GimpDefaultTileIsPaintedAsTheFileHoldsIt)
{
   const char *tile = "tests/data/bmp/gimp-default.bmp";
   gfx_without gfx(TILE_KINDS[0]);
   fs::copy_file(fs::path(SOURCE_DIR) / tile, gfx.dir / TILE_KINDS[0]);
   BITMAP *picture = we_image_as_magick_reads(tile);
   ASSERT_NE(picture, nullptr) << "ImageMagick read no picture";
   xh_program prog = xh_launch_editor(gfx.dir.string());
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   EXPECT_NE(win, 0u) << xh_stderr(prog);
   if (win) {
      xh_focus(win);
      EXPECT_TRUE(we_take_pointer(win)) << "no move taken after the start";
      EXPECT_TRUE(we_click_cell(win, 6, 5, Button1, picture)) << "the tile never showed";
      EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   }
   xh_kill(prog);
   destroy_bitmap(picture);
}

} // namespace
