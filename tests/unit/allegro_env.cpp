// The library as the logic and drawing tests use it: started without a display driver,
// with the program's 16-bit back buffer, and small helpers for fixture images and frames.
#include "allegro_env.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
struct allegro_environment : ::testing::Environment {
   void SetUp() override
   {
      ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
      // create_bitmap() uses the colour depth in force when it is called, so the depth is set
      // before buf is made.
      set_color_depth(16);
      buf = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
      ASSERT_NE(buf, nullptr);
   }
};
// Registered while globals are initialised, before main(), so buf exists when the first test
// starts. GoogleTest takes ownership and deletes the environment.
const auto *registered = ::testing::AddGlobalTestEnvironment(new allegro_environment);
} // namespace

scratch_folder::scratch_folder()
{
   previous = std::filesystem::current_path();
   std::random_device rd;
   path =
       std::filesystem::temp_directory_path() / ("tilemap-test-" + std::to_string(rd()));
   std::filesystem::create_directories(path);
   std::filesystem::current_path(path);
}

scratch_folder::~scratch_folder()
{
   // Step out first: some systems refuse to remove a folder that is still the working folder.
   std::filesystem::current_path(previous);
   std::filesystem::remove_all(path);
}

void write_solid_bmp(const std::string &path, int w, int h, int r, int g, int b,
                     int pink_band)
{
   std::filesystem::create_directories(std::filesystem::path(path).parent_path());
   BITMAP *img = create_bitmap_ex(24, w, h);
   clear_to_color(img, makecol24(r, g, b));
   if (pink_band > 0)
      rectfill(img, 0, 0, pink_band - 1, h - 1, makecol24(255, 0, 255));
   save_bmp(path.c_str(), img, nullptr);
   destroy_bitmap(img);
}

void run_frame()
{
   clear_bitmap(buf);
   editor_frame();
}

int sprite_mismatches(BITMAP *img, int x, int y)
{
   int bad = 0;
   for (int j = 0; j < img->h; j++)
      for (int i = 0; i < img->w; i++) {
         // Raw pixel values are compared, so img must have buf's depth. getpixel() gives -1
         // outside buf, so a drawn pixel past its edge counts as a mismatch.
         int c = getpixel(img, i, j);
         if (c != bitmap_mask_color(img) && getpixel(buf, x + i, y + j) != c)
            bad++;
      }
   return bad;
}

bool is_black(int x, int y, int w, int h)
{
   // An empty rectangle counts as black; one that reaches outside buf does not, as getpixel()
   // gives -1 there.
   for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++)
         if (getpixel(buf, i, j) != 0)
            return false;
   return true;
}

void press_keys(std::initializer_list<int> codes)
{
   // Adds to the keys already down; they stay down until something clears them.
   for (int code : codes)
      key[code] = 1;
}

void release_all_input()
{
   for (int code : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ESC})
      key[code] = 0;
   mouse_b = 0;
}
