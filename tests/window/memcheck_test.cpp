// The program under valgrind's memcheck in a real window: no invalid reads or writes in
// a short session, no leak that grows with the number of frames drawn, and no error of
// any kind reading each kind of well-formed BMP file, which then draws as it should.
// GoogleTest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "game_images.h"
#include "window_expect.h"
#include "xharness.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace
{

struct memcheck_report {
   std::string log;
   long definitely_lost = -1, indirectly_lost = -1, possibly_lost = -1; // bytes
};

long lost_bytes(const std::string &log, const char *kind)
{
   std::smatch m;
   if (!std::regex_search(log, m,
                          std::regex(std::string(kind) + " lost: ([0-9,]+) bytes")))
      return log.find("All heap blocks were freed") != std::string::npos ? 0 : -1;
   std::string digits = std::regex_replace(m[1].str(), std::regex(","), "");
   return std::stol(digits);
}

// Runs the editor under memcheck, moves the pointer to `frames` places in turn (each
// one reported in the read-outs proves a frame drawn with it), then ends it with Esc.
memcheck_report run(int frames)
{
   char log_path[] = "/tmp/memcheck-log-XXXXXX";
   close(mkstemp(log_path));
   xh_program prog =
       xh_launch(VALGRIND, SOURCE_DIR, {},
                 {"--tool=memcheck", "--leak-check=full", "--fair-sched=yes",
                  std::string("--log-file=") + log_path, TILEMAP_EXE});
   memcheck_report r;
   Window win = xh_wait_window(prog, "tilemap-editor", 120);
   EXPECT_NE(win, 0u) << "no window under valgrind; stderr: " << xh_stderr(prog);
   if (win) {
      // Under valgrind on a busy machine the first frame can come long after the window.
      EXPECT_TRUE(we_first_frame(win, 120)) << "no first frame under valgrind";
      xh_focus(win);
      EXPECT_TRUE(we_take_pointer(win, 120)) << "no move reported under valgrind";
      // One deadline for all the frames, so that the test's waits add up to a known sum.
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
      for (int i = 0; i < frames; i++) {
         std::chrono::duration<double> left = end - std::chrono::steady_clock::now();
         if (!we_point(win, 20 + (i * 37) % 280, 10 + (i * 23) % 150, left.count())) {
            ADD_FAILURE() << "frame " << i
                          << " never reported the pointer; 300 s for all";
            break;
         }
      }
      EXPECT_EQ(we_quit(prog, 120), 0) << xh_stderr(prog);
   }
   xh_kill(prog);
   std::ifstream in(log_path);
   std::stringstream ss;
   ss << in.rdbuf();
   unlink(log_path);
   r.log = ss.str();
   r.definitely_lost = lost_bytes(r.log, "definitely");
   r.indirectly_lost = lost_bytes(r.log, "indirectly");
   r.possibly_lost = lost_bytes(r.log, "possibly");
   return r;
}

// A leak that grows with the frames grows by at least a byte a frame: the runs differ by
// 78 frames, and a loss that grows by less is not one a frame leaks. What the libraries
// keep to the end can differ by a few bytes from run to run with no frame leaking
// (libasound's configuration tree, possibly lost by 6 bytes more after 40 frames than
// after 2 on Debian unstable): that is not growth.
TEST(Memcheck, NoInvalidAccessAndNoLeakThatGrowsWithFrames)
{
   const int FEW = 2, MANY = 80;
   memcheck_report few = run(FEW), many = run(MANY);
   for (const memcheck_report *r : {&few, &many}) {
      EXPECT_EQ(r->log.find("Invalid read"), std::string::npos) << r->log;
      EXPECT_EQ(r->log.find("Invalid write"), std::string::npos) << r->log;
      EXPECT_EQ(r->log.find("Invalid free"), std::string::npos) << r->log;
      ASSERT_GE(r->definitely_lost, 0) << "no leak summary in the log:\n" << r->log;
   }
   const struct {
      const char *kind;
      long memcheck_report::*bytes;
   } kinds[] = {{"definitely", &memcheck_report::definitely_lost},
                {"indirectly", &memcheck_report::indirectly_lost},
                {"possibly", &memcheck_report::possibly_lost}};
   for (const auto &k : kinds) {
      long growth = many.*k.bytes - few.*k.bytes;
      std::printf("%s lost: %ld bytes after %d frames, %ld after %d\n", k.kind,
                  few.*k.bytes, FEW, many.*k.bytes, MANY);
      EXPECT_LT(growth, MANY - FEW)
          << k.kind << " lost " << few.*k.bytes << " bytes after " << FEW << " frames, "
          << many.*k.bytes << " after " << MANY << ":\n"
          << many.log;
      RecordProperty(std::string(k.kind) + "_lost", std::to_string(many.*k.bytes));
   }
}

// Well-formed files written by outside encoders: ImageMagick's BMP3 files and the two
// kinds it cannot write made from them (tests/fuzz/make-corpus.sh), each with a file the
// installed library reads as the same picture; and files the library cannot read, as
// GIMP and ImageMagick write them by default and with an encoder's slack
// (tests/data/make-tool-bmps.sh), drawn as ImageMagick reads them.
const struct variant {
   const char *file;    // relative to the source folder
   const char *picture; // the same picture for the library to read, or nullptr
} VARIANTS[] = {
    {"tests/fuzz/corpus/im-1bit.bmp", "tests/fuzz/corpus/im-1bit.bmp"},
    {"tests/fuzz/corpus/im-4bit.bmp", "tests/fuzz/corpus/im-4bit.bmp"},
    {"tests/fuzz/corpus/im-8bit.bmp", "tests/fuzz/corpus/im-8bit.bmp"},
    {"tests/fuzz/corpus/im-8bit-rle8.bmp", "tests/fuzz/corpus/im-8bit-rle8.bmp"},
    {"tests/fuzz/corpus/rle4.bmp", "tests/fuzz/corpus/im-4bit.bmp"},
    {"tests/fuzz/corpus/im-24bit.bmp", "tests/fuzz/corpus/im-24bit.bmp"},
    {"tests/fuzz/corpus/im-32bit.bmp", "tests/fuzz/corpus/im-32bit.bmp"},
    {"tests/fuzz/corpus/bitfields555.bmp", "tests/fuzz/corpus/bitfields555.bmp"},
    {"tests/fuzz/corpus/bitfields565.bmp", "tests/fuzz/corpus/bitfields565.bmp"},
    {"tests/fuzz/corpus/bitfields888.bmp", "tests/fuzz/corpus/bitfields888.bmp"},
    {"tests/fuzz/corpus/im-os2-4bit.bmp", "tests/fuzz/corpus/im-os2-4bit.bmp"},
    {"tests/fuzz/corpus/im-os2-8bit.bmp", "tests/fuzz/corpus/im-os2-8bit.bmp"},
    {"tests/fuzz/corpus/im-os2-24bit.bmp", "tests/fuzz/corpus/im-os2-24bit.bmp"},
    // The installed library cannot read top-down rows where long is 64 bits.
    {"tests/fuzz/corpus/topdown-24bit.bmp", "tests/fuzz/corpus/im-24bit.bmp"},
    {"tests/fuzz/corpus/topdown-bitfields565.bmp", "tests/fuzz/corpus/bitfields565.bmp"},
    {"tests/data/bmp/gimp-default.bmp", nullptr},
    {"tests/data/bmp/im-default.bmp", nullptr},
    {"tests/data/bmp/im-rle8-odd.bmp", nullptr},
};

struct WellFormed : ::testing::TestWithParam<variant> {
};

TEST_P(WellFormed, ReadsWithNoMemoryErrorAndDraws)
{
   namespace fs = std::filesystem;
   const variant &v = GetParam();
   fs::path dir =
       fs::temp_directory_path() / ("tilemap-variant-" + std::to_string(getpid()));
   fs::remove_all(dir);
   fs::create_directories(dir);
   fs::copy(fs::path(SOURCE_DIR) / "gfx", dir / "gfx", fs::copy_options::recursive);
   fs::copy_file(fs::path(SOURCE_DIR) / v.file, dir / TILE_KINDS[0],
                 fs::copy_options::overwrite_existing);
   BITMAP *picture = v.picture ? we_image(v.picture) : we_image_as_magick_reads(v.file);
   ASSERT_NE(picture, nullptr) << v.file;

   char log_path[] = "/tmp/memcheck-log-XXXXXX";
   close(mkstemp(log_path));
   xh_program prog = xh_launch(VALGRIND, dir.string(), {},
                               {"--tool=memcheck", "--fair-sched=yes",
                                std::string("--log-file=") + log_path, TILEMAP_EXE});
   Window win = xh_wait_window(prog, "tilemap-editor", 120);
   EXPECT_NE(win, 0u) << "no window; stderr: " << xh_stderr(prog);
   if (win) {
      // Under valgrind on a busy machine the first frame can come long after the window.
      EXPECT_TRUE(we_first_frame(win, 120)) << "no first frame under valgrind";
      xh_focus(win);
      EXPECT_TRUE(we_take_pointer(win, 120)) << "no move reported under valgrind";
      EXPECT_TRUE(we_click_cell(win, 6, 5, Button1, picture, 120))
          << "the picture never drew";
      EXPECT_EQ(we_quit(prog, 120), 0) << xh_stderr(prog);
   }
   xh_kill(prog);
   std::ifstream in(log_path);
   std::string log((std::istreambuf_iterator<char>(in)), {});
   unlink(log_path);
   destroy_bitmap(picture);
   fs::remove_all(dir);
   EXPECT_NE(log.find("ERROR SUMMARY: 0 errors"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Files, WellFormed, ::testing::ValuesIn(VARIANTS),
                         [](const ::testing::TestParamInfo<variant> &info) {
                            std::string name =
                                std::filesystem::path(info.param.file).stem().string();
                            for (char &c : name)
                               if (c == '-')
                                  c = '_';
                            return name;
                         });

} // namespace
