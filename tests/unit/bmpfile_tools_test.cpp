// BMP files as image tools write them (tests/data/bmp/, from
// tests/data/make-tool-bmps.sh), each read by the editor and compared, pixel by pixel in
// 16-bit colour, with an outside decoder's reading (tests/data/bmp_oracle.py); and the
// files the library itself reads right read as it reads them.
#include "allegro_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
typedef std::vector<unsigned char> bytes;

bytes read_file(const fs::path &p)
{
   std::ifstream in(p, std::ios::binary);
   return bytes((std::istreambuf_iterator<char>(in)), {});
}

struct tool_file {
   std::string file, decoder;
   bool alpha; // the file declares alpha: below half is not drawn
};

std::vector<tool_file> tool_files()
{
   std::vector<tool_file> files;
   std::ifstream in(std::string(SOURCE_DIR) + "/tests/data/bmp/oracles.txt");
   std::string line;
   while (std::getline(in, line)) {
      std::istringstream fields(line);
      tool_file f;
      std::string alpha;
      if (line[0] != '#' && fields >> f.file >> f.decoder >> alpha) {
         f.alpha = alpha == "yes";
         files.push_back(f);
      }
   }
   return files;
}

// The decoder's reading as 8-bit RGBA, top row first; w and h are 0 if it gave none.
bytes decode(const fs::path &file, const std::string &decoder, int *w, int *h)
{
   std::string command =
       SOURCE_DIR "/tests/data/bmp_oracle.py '" + file.string() + "' " + decoder;
   FILE *p = popen(command.c_str(), "r");
   bytes out;
   *w = *h = 0;
   if (!p)
      return out;
   if (fscanf(p, "%d %d", w, h) == 2 && fgetc(p) == '\n') {
      out.resize(size_t(*w) * *h * 4);
      out.resize(fread(out.data(), 1, out.size(), p));
   }
   pclose(p);
   return out;
}

struct ToolFile : ::testing::TestWithParam<tool_file> {
};

TEST_P(ToolFile, ReadsAsAnOutsideDecoderDoes)
{
   const tool_file &t = GetParam();
   fs::path path = fs::path(SOURCE_DIR) / "tests/data/bmp" / t.file;
   bytes file = read_file(path);
   ASSERT_FALSE(file.empty()) << path;
   const char *why = nullptr;
   BITMAP *image = bmp_read(file.data(), file.size(), &why);
   ASSERT_NE(image, nullptr) << why;
   if (t.decoder == "none") { // read, with nothing outside to compare with
      destroy_bitmap(image);
      return;
   }
   int w, h;
   bytes want = decode(path, t.decoder, &w, &h);
   ASSERT_EQ(want.size(), size_t(w) * h * 4) << t.decoder << " gave no picture";
   ASSERT_GT(w * h, 0);
   ASSERT_EQ(image->w, w);
   ASSERT_EQ(image->h, h);
   int mismatches = 0;
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
         const unsigned char *p = &want[(size_t(y) * w + x) * 4];
         int expected =
             t.alpha && p[3] < 128 ? makecol16(255, 0, 255) : makecol16(p[0], p[1], p[2]);
         if (getpixel(image, x, y) != expected && mismatches++ < 5)
            ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex
                          << getpixel(image, x, y) << ", " << t.decoder << " reads "
                          << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                          << " alpha " << int(p[3]) << " (" << expected << ")";
      }
   EXPECT_EQ(mismatches, 0) << "of " << w * h << " pixels";
   destroy_bitmap(image);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolFile, ::testing::ValuesIn(tool_files()),
                         [](const ::testing::TestParamInfo<tool_file> &info) {
                            std::string name = fs::path(info.param.file).stem().string();
                            for (char &c : name)
                               if (!isalnum((unsigned char)c))
                                  c = '_';
                            return name;
                         });

// Every seed of the fuzz corpus the installed library reads right (not top-down rows,
// which it misreads where long is 64 bits, nor what the editor refuses) reads the same
// here.
TEST(LibraryFiles, ReadAsTheLibraryReadsThem)
{
   int compared = 0;
   for (const auto &entry :
        fs::directory_iterator(fs::path(SOURCE_DIR) / "tests/fuzz/corpus")) {
      std::string name = entry.path().filename().string();
      if (name.rfind("topdown-", 0) == 0 || name.rfind("refused-", 0) == 0)
         continue;
      bytes file = read_file(entry.path());
      const char *why = nullptr;
      BITMAP *ours = bmp_read(file.data(), file.size(), &why);
      PALETTE pal;
      memset(pal, 0, sizeof pal);
      BITMAP *library = load_bmp(entry.path().c_str(), pal);
      ASSERT_NE(library, nullptr) << name;
      ASSERT_NE(ours, nullptr) << name << ": " << why;
      ASSERT_EQ(ours->w, library->w) << name;
      ASSERT_EQ(ours->h, library->h) << name;
      int mismatches = 0;
      for (int y = 0; y < ours->h; y++)
         for (int x = 0; x < ours->w; x++)
            mismatches += getpixel(ours, x, y) != getpixel(library, x, y);
      EXPECT_EQ(mismatches, 0) << name;
      destroy_bitmap(ours);
      destroy_bitmap(library);
      compared++;
   }
   EXPECT_GT(compared, 10);
}

} // namespace
