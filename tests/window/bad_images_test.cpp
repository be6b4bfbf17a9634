// Each image file replaced by something broken, one at a time: the editor says which file
// it cannot use and ends with status 1; a file that is only unusual (rows stored
// top-down, runs with an encoder's slack) is read, and the editor runs and ends on Esc
// with status 0. It never crashes or hangs.
#include <gtest/gtest.h>

#include "game_images.h"
#include "window_expect.h"
#include "xharness.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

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

// An 8-bit RLE-compressed 16 x 8 BMP with a grey palette and the given stream.
std::string rle8(const std::string &stream)
{
   std::string b = "BM";
   auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; i++)
         b += char(v >> (8 * i));
   };
   put32(54 + 1024 + stream.size());
   put32(0);
   put32(54 + 1024);
   for (uint32_t v :
        {40u, 16u, 8u, 0x00080001u, 1u, (uint32_t)stream.size(), 0u, 0u, 0u, 0u})
      put32(v);
   for (int i = 0; i < 256; i++)
      put32(i * 0x010101u);
   return b + stream;
}

// The same picture with its rows stored top-down (negative height): 24-bit files only.
std::string top_down(std::string bmp)
{
   int32_t w, h;
   uint32_t offset;
   memcpy(&offset, &bmp[10], 4);
   memcpy(&w, &bmp[18], 4);
   memcpy(&h, &bmp[22], 4);
   size_t row = (w * 24 + 31) / 32 * 4;
   std::string flipped = bmp.substr(0, offset);
   for (int y = h - 1; y >= 0; y--)
      flipped += bmp.substr(offset + y * row, row);
   int32_t negative = -h;
   memcpy(&flipped[22], &negative, 4);
   return flipped;
}

const struct breakage {
   const char *name;
   void (*apply)(const fs::path &file);
   bool refused; // else the editor reads the file and runs
} BREAKAGES[] = {
    {"missing", [](const fs::path &f) { fs::remove(f); }, true},
    {"empty", [](const fs::path &f) { write_all(f, ""); }, true},
    {"truncated",
     [](const fs::path &f) {
        std::string b = read_all(f);
        write_all(f, b.substr(0, b.size() / 2));
     },
     true},
    {"header_only", [](const fs::path &f) { write_all(f, read_all(f).substr(0, 30)); },
     true},
    {"random_bytes",
     [](const fs::path &f) {
        std::mt19937 rng(7);
        std::string b(600, '\0');
        for (char &c : b)
           c = char(rng());
        write_all(f, b);
     },
     true},
    {"directory",
     [](const fs::path &f) {
        fs::remove(f);
        fs::create_directory(f);
     },
     true},
    {"huge_square",
     [](const fs::path &f) {
        write_all(f, with_size(read_all(f), 0x7fffffff, 0x7fffffff));
     },
     true},
    {"huge_wide",
     [](const fs::path &f) { write_all(f, with_size(read_all(f), 0x40000000, 4)); },
     true},
    {"negative_width",
     [](const fs::path &f) { write_all(f, with_size(read_all(f), -5, 10)); }, true},
    // Compressed streams: runs past a row's end are an encoder's slack, cut there (one
    // of 255 pixels was once a heap corruption); a move above the top and a stream that
    // stops early are refused.
    {"rle8_long_run",
     [](const fs::path &f) { write_all(f, rle8(std::string("\xff\x07\x00\x01", 4))); },
     false},
    {"rle8_moves_above_the_top",
     [](const fs::path &f) {
        write_all(f, rle8(std::string("\x00\x02\x00\x09\x10\x07\x00\x01", 8)));
     },
     true},
    {"rle8_absolute_past_the_edge",
     [](const fs::path &f) {
        write_all(f, rle8(std::string("\x00\x14", 2) + std::string(20, '\x05') +
                          std::string("\x00\x01", 2)));
     },
     false},
    {"rle8_stops_early",
     [](const fs::path &f) {
        write_all(f, rle8(std::string("\x10\x07\x00\x00\x10\x07", 6)));
     },
     true},
    // Pictures of other formats inside a BMP header.
    {"png_inside",
     [](const fs::path &f) {
        std::string b = read_all(f);
        b[28] = b[29] = 0; // no bits per pixel
        b[30] = 5;         // BI_PNG
        write_all(f, b);
     },
     true},
    {"top_down_rows", [](const fs::path &f) { write_all(f, top_down(read_all(f))); },
     false},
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

   xh_program prog = xh_launch_editor(dir.string());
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
          box = xh_wait_message_box(prog, 0);
          editor = xh_find_window("tilemap-editor");
          if (editor && !drawn(editor))
             editor = 0;
          return box || editor || xh_wait_exit(prog, 0) != -1;
       },
       XH_START_SECONDS);
   EXPECT_EQ(box != 0, b.refused && editor_reads(image))
       << (box ? "refused" : "read") << "; " << xh_stderr(prog);
   if (box) { // the library's message box: dismiss it
      EXPECT_EQ(we_dismiss(prog, box, XH_ANSWER_SECONDS), 1) << xh_stderr(prog);
      EXPECT_NE(xh_stderr(prog).find(std::string("\"") + image + "\""), std::string::npos)
          << xh_stderr(prog);
   } else if (editor) { // the library read it: the editor runs and Esc ends it
      xh_focus(editor);
      EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   } else {
      ADD_FAILURE() << "neither a message nor the editor; status "
                    << xh_wait_exit(prog, XH_ANSWER_SECONDS)
                    << "; stderr: " << xh_stderr(prog);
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
                         ::testing::Combine(::testing::ValuesIn(game_images()),
                                            ::testing::ValuesIn(BREAKAGES)),
                         case_name);

} // namespace
