// Each image file replaced by something broken, one at a time: the editor either says
// which file it cannot use and ends with status 1, or, where the library reads the file,
// runs and ends on Esc with status 0. It never crashes or hangs.
#include <gtest/gtest.h>

#include "window_expect.h"
#include "xharness.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const char *const IMAGES[] = {
    "gfx/tiles/testtop.bmp",
    "gfx/tiles/testleft.bmp",
    "gfx/tiles/testright.bmp",
    "gfx/tiles/grille.bmp",
    "gfx/hud/crosshair_red_small.bmp",
    "gfx/player/vael_immobile_0degrees.bmp",
    "gfx/player/vael_immobile_0degrees1.bmp",
};

std::string read_all(const fs::path &p)
{
   std::ifstream in(p, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path &p, const std::string &bytes)
{
   std::ofstream(p, std::ios::binary) << bytes;
}

// Sets the info header's width and height (little-endian, at byte 18).
std::string with_size(std::string bmp, int32_t w, int32_t h)
{
   for (int i = 0; i < 4; i++) {
      bmp[18 + i] = char((uint32_t)w >> (8 * i));
      bmp[22 + i] = char((uint32_t)h >> (8 * i));
   }
   return bmp;
}

const struct breakage {
   const char *name;
   void (*apply)(const fs::path &file);
} BREAKAGES[] = {
    {"missing", [](const fs::path &f) { fs::remove(f); }},
    {"empty", [](const fs::path &f) { write_all(f, ""); }},
    {"truncated",
     [](const fs::path &f) {
        std::string b = read_all(f);
        write_all(f, b.substr(0, b.size() / 2));
     }},
    {"header_only", [](const fs::path &f) { write_all(f, read_all(f).substr(0, 30)); }},
    {"random_bytes",
     [](const fs::path &f) {
        std::mt19937 rng(7);
        std::string b(600, '\0');
        for (char &c : b)
           c = char(rng());
        write_all(f, b);
     }},
    {"directory",
     [](const fs::path &f) {
        fs::remove(f);
        fs::create_directory(f);
     }},
    {"huge_square",
     [](const fs::path &f) {
        write_all(f, with_size(read_all(f), 0x7fffffff, 0x7fffffff));
     }},
    {"huge_wide",
     [](const fs::path &f) { write_all(f, with_size(read_all(f), 0x40000000, 4)); }},
    {"negative_width",
     [](const fs::path &f) { write_all(f, with_size(read_all(f), -5, 10)); }},
};

struct BadImage : ::testing::TestWithParam<std::tuple<const char *, breakage>> {
};

TEST_P(BadImage, NamedOrReadNeverCrashes)
{
   const char *image = std::get<0>(GetParam());
   const breakage &b = std::get<1>(GetParam());
   fs::path dir = fs::temp_directory_path() / ("tilemap-bad-" + std::to_string(getpid()));
   fs::remove_all(dir);
   fs::create_directories(dir);
   fs::copy(fs::path(SOURCE_DIR) / "gfx", dir / "gfx", fs::copy_options::recursive);
   b.apply(dir / image);

   xh_program prog = xh_launch(TILEMAP_EXE, dir.string());
   Window box = 0, editor = 0;
   // The window opens before the images load: it counts once it has drawn a frame.
   auto drawn = [](Window w) {
      xh_image img = xh_grab(w);
      for (unsigned px : img.px)
         if (px != 0)
            return true;
      return false;
   };
   xh_wait_until(
       [&] {
          box = xh_find_window("xmessage");
          editor = xh_find_window("tilemap-editor");
          if (editor && !drawn(editor))
             editor = 0;
          return box || editor || xh_wait_exit(prog, 0) != -1;
       },
       15);
   if (box) { // the library's message box: dismiss it
      xh_focus(box);
      xh_key("Return", true);
      xh_key("Return", false);
      EXPECT_EQ(xh_wait_exit(prog, 10), 1) << xh_stderr(prog);
      EXPECT_NE(xh_stderr(prog).find(std::string("\"") + image + "\""), std::string::npos)
          << xh_stderr(prog);
   } else if (editor) { // the library read it: the editor runs and Esc ends it
      xh_focus(editor);
      EXPECT_EQ(we_quit(prog, 10), 0) << xh_stderr(prog);
   } else {
      ADD_FAILURE() << "neither a message nor the editor; status "
                    << xh_wait_exit(prog, 5) << "; stderr: " << xh_stderr(prog);
   }
   xh_kill(prog);
   fs::remove_all(dir);
}

std::string case_name(const ::testing::TestParamInfo<BadImage::ParamType> &info)
{
   std::string file = fs::path(std::get<0>(info.param)).stem().string();
   return file + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EachImage, BadImage,
                         ::testing::Combine(::testing::ValuesIn(IMAGES),
                                            ::testing::ValuesIn(BREAKAGES)),
                         case_name);

} // namespace
