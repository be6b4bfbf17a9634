// Sprite routines: load on first use, draw masked at the given corner, free on request,
// and the player's two-frame idle animation at several period scales.
#include "allegro_env.h"
#include "game_images.h"

#include <gtest/gtest.h>

namespace
{

// makecol needs the started library, so not at static initialisation.
#define RED makecol(255, 0, 0)

// The sprite pointers and the player's frame counter are globals that outlive a test, so SetUp
// unloads both sprites. It leaves the counter alone; tests that depend on it reset it themselves.
struct Sprites : ::testing::Test {
   scratch_folder scratch;
   void SetUp() override
   {
      // Start unloaded whatever earlier tests did.
      if (crosshair_red_small)
         z_sprite_mousecursor(0, 0, 1.0f, 1);
      if (vael_immobile_0degrees)
         z_sprite_player(0, 0, 1.0f, 1);
      // The releasing calls above also draw, so the buffer is cleared after them, not before.
      clear_bitmap(buf);
   }
};

TEST_F(Sprites, CursorLoadsOnceAndDrawsAtItsCorner)
{
   // The last argument leaves the first column pink: drawn at x 10, the image shows red at 11 and
   // 12 only, and 13 is already past its width.
   write_solid_bmp(CROSSHAIR_IMAGE, 3, 2, 255, 0, 0, 1);
   z_sprite_mousecursor(10, 20, 1.0f, 0);
   BITMAP *loaded = crosshair_red_small;
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(getpixel(buf, 11, 20), RED);
   EXPECT_EQ(getpixel(buf, 12, 21), RED);
   EXPECT_EQ(getpixel(buf, 10, 20), 0) << "pink is not drawn";
   EXPECT_EQ(getpixel(buf, 13, 20), 0);

   std::filesystem::remove(CROSSHAIR_IMAGE); // a reload would now fail
   clear_bitmap(buf);
   z_sprite_mousecursor(100, 100, 1.0f, 0);
   EXPECT_EQ(crosshair_red_small, loaded);
   EXPECT_EQ(getpixel(buf, 101, 100), RED);
}

TEST_F(Sprites, ReleaseDrawsThenFreesAndNextCallReloads)
{
   write_solid_bmp(CROSSHAIR_IMAGE, 2, 2, 255, 0, 0);
   z_sprite_mousecursor(0, 0, 1.0f, 0);
   clear_bitmap(buf);
   z_sprite_mousecursor(5, 5, 1.0f, 1);
   EXPECT_EQ(getpixel(buf, 5, 5), RED) << "a releasing call still draws";
   EXPECT_EQ(crosshair_red_small, nullptr);

   // Same path, other colour: blue can only come from reading the file again.
   write_solid_bmp(CROSSHAIR_IMAGE, 2, 2, 0, 0, 255);
   z_sprite_mousecursor(7, 7, 1.0f, 0);
   EXPECT_EQ(getpixel(buf, 7, 7), makecol(0, 0, 255)) << "the new file was read";
}

TEST_F(Sprites, UnloadedCallWithReleaseDrawsAndFreesNothing)
{
   // No image has been written here, so an attempt to load would end the program instead of
   // returning.
   for (int release : {1, 2, -1}) {
      z_sprite_mousecursor(5, 5, 1.0f, release);
      z_sprite_player(5, 5, 1.0f, release);
      EXPECT_EQ(crosshair_red_small, nullptr);
      EXPECT_EQ(vael_immobile_0degrees, nullptr);
      EXPECT_TRUE(is_black(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)) << "release " << release;
   }
}

TEST_F(Sprites, LoadedCallWithOtherReleaseDrawsAndKeeps)
{
   write_solid_bmp(CROSSHAIR_IMAGE, 2, 2, 255, 0, 0);
   z_sprite_mousecursor(0, 0, 1.0f, 0);
   // A release value of 2 does not free a loaded sprite, unlike 1.
   z_sprite_mousecursor(9, 9, 1.0f, 2);
   EXPECT_EQ(getpixel(buf, 9, 9), RED);
   EXPECT_NE(crosshair_red_small, nullptr);
}

TEST_F(Sprites, MissingImageEndsWithItsPath)
{
   // EXPECT_EXIT runs the call in a child process and matches its stderr, so the exit does not end
   // this test and the sprite stays unloaded here.
   EXPECT_EXIT(z_sprite_mousecursor(0, 0, 1.0f, 0), ::testing::ExitedWithCode(1),
               std::string(CROSSHAIR_IMAGE) + ".*no such file.*current folder");
   write_solid_bmp(PLAYER_IMAGES[0], 2, 2, 1, 2, 3);
   // A folder stands where the second frame should be, so the first frame loads and the message
   // has to name the second path.
   std::filesystem::create_directories(PLAYER_IMAGES[1]);
   EXPECT_EXIT(z_sprite_player(0, 0, 1.0f, 0), ::testing::ExitedWithCode(1),
               PLAYER_IMAGES[1]);
   // fopen does not create missing folders.
   std::filesystem::create_directories(
       std::filesystem::path(CROSSHAIR_IMAGE).parent_path());
   FILE *junk = fopen(CROSSHAIR_IMAGE, "w");
   fputs("not a picture", junk);
   fclose(junk);
   EXPECT_EXIT(z_sprite_mousecursor(0, 0, 1.0f, 0), ::testing::ExitedWithCode(1),
               std::string(CROSSHAIR_IMAGE) + ".*not a BMP");
}

// Frame drawn by each of the calls, 0, 1 or -1 for nothing.
std::vector<int> idle_frames(float scale, int calls)
{
   const int frame0 = makecol(10, 200, 10), frame1 = makecol(200, 10, 200);
   std::vector<int> shown;
   for (int i = 0; i < calls; i++) {
      // Without this, a call that draws nothing would show the previous frame's pixel instead of
      // 0.
      clear_bitmap(buf);
      z_sprite_player(3, 4, scale, 0);
      int c = getpixel(buf, 3, 4);
      // 99 marks a colour that is neither frame nor black, so it matches no expected list.
      shown.push_back(c == frame0 ? 0 : c == frame1 ? 1 : c == 0 ? -1 : 99);
   }
   return shown;
}

// Expected list for idle_frames: runs(2, 1, 2) gives 0, 0, 1, 0, 0, 1.
std::vector<int> runs(int zeros, int ones, int repeat)
{
   std::vector<int> v;
   for (int r = 0; r < repeat; r++) {
      v.insert(v.end(), zeros, 0);
      v.insert(v.end(), ones, 1);
   }
   return v;
}

TEST_F(Sprites, PlayerIdleAnimation)
{
   write_solid_bmp(PLAYER_IMAGES[0], 2, 2, 10, 200, 10);
   write_solid_bmp(PLAYER_IMAGES[1], 2, 2, 200, 10, 200);
   idle_frames(0.0f, 1); // any scale <= 0 puts the counter back to 0

   // Each check goes on from the counter the last one left. The call counts are two whole periods
   // (200 = 2 x 100, 100 = 2 x 50, 62 = 2 x 31), so each starts at 0 again.
   EXPECT_EQ(idle_frames(1.0f, 200), runs(50, 50, 2));
   EXPECT_EQ(idle_frames(0.5f, 100), runs(25, 25, 2));
   // 0.3f is a little above 0.3: the period is 31 calls, frame 0 for 16 of them.
   EXPECT_EQ(idle_frames(0.3f, 62), runs(16, 15, 2));
   EXPECT_EQ(idle_frames(0.0f, 5), std::vector<int>(5, -1));
   EXPECT_EQ(idle_frames(-2.0f, 5), std::vector<int>(5, -1));
   EXPECT_EQ(idle_frames(1.0f, 1), std::vector<int>{0}) << "the counter is back at 0";
}

TEST_F(Sprites, PlayerCounterSurvivesRelease)
{
   write_solid_bmp(PLAYER_IMAGES[0], 2, 2, 10, 200, 10);
   write_solid_bmp(PLAYER_IMAGES[1], 2, 2, 200, 10, 200);
   idle_frames(0.0f, 1);
   // 49 calls leave the releasing call as the last one of frame 0; had the release reset the
   // counter, the call after it would show frame 0 again.
   idle_frames(1.0f, 49);
   z_sprite_player(3, 4, 1.0f, 1); // 50th call: frame 0, then freed
   EXPECT_EQ(getpixel(buf, 3, 4), makecol(10, 200, 10));
   EXPECT_EQ(vael_immobile_0degrees, nullptr);
   EXPECT_EQ(idle_frames(1.0f, 1), std::vector<int>{1}) << "reloaded, counter kept at 50";
}

} // namespace
