// The BMP check: every kind of file the library reads passes and reads from memory as
// the right picture; files that would make the library's reader leave its bitmap, or
// read past the data, are refused with a reason.
#include "allegro_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// A test file is built in memory as a growable byte buffer, so a case can state the bytes that
// matter, and cut or pad them, without a file on disk.
typedef std::vector<uint8_t> bytes;

// Appends v low byte first, the byte order BMP headers use. Signed arguments arrive converted
// modulo 2^32, so a height of -2 is stored as fe ff ff ff, which is how a top-down picture is
// marked.
void put32(bytes &b, uint32_t v)
{
   for (int i = 0; i < 4; i++)
      b.push_back(uint8_t(v >> (8 * i)));
}

// Keeps just the low 16 bits of v, low byte first: 60000 (0xEA60) becomes 60 EA.
void put16(bytes &b, unsigned v)
{
   b.push_back(uint8_t(v));
   b.push_back(uint8_t(v >> 8));
}

// A BMP file: headers, then extra (palette or bit-field masks), then pixels. The pixel
// offset is where the pixels start unless given.
bytes bmp(int32_t w, int32_t h, unsigned bits, uint32_t compression, const bytes &extra,
          const bytes &pixels, int header = 40, int64_t offset = -1)
{
   bytes b{'B', 'M'};
   put32(b, 14 + header + extra.size() + pixels.size());
   put32(b, 0);
   // Without an explicit offset the pixels follow the headers and extra directly: a 40-byte header
   // and the 12 bytes of PAL3 give 14 + 40 + 12 = 66. A given offset is written unchecked, which
   // lets a case point inside the header (20) or past the end (100000).
   put32(b, offset >= 0 ? uint32_t(offset) : uint32_t(14 + header + extra.size()));
   put32(b, header);
   // The 12-byte OS/2 header has 16-bit sizes and no compression field, so the compression
   // argument is ignored on this path.
   if (header == 12) {
      put16(b, w);
      put16(b, h);
      put16(b, 1);
      put16(b, bits);
   } else {
      put32(b, w);
      put32(b, h);
      put16(b, 1);
      put16(b, bits);
      put32(b, compression);
      // These five fields bring the header to 40 bytes. The number of colours used is among them
      // and stays 0, so a short palette such as PAL3 shows its length just by where the pixels
      // start.
      for (int i = 0; i < 5; i++)
         put32(b, 0);
      // Adds nothing for a 40-byte header; a longer one, such as the 108 bytes of v4_header, is
      // filled up with zeros so that the file really has the length its header states.
      for (int i = 40; i < header; i++)
         b.push_back(0);
   }
   b.insert(b.end(), extra.begin(), extra.end());
   b.insert(b.end(), pixels.begin(), pixels.end());
   return b;
}

// Palette entries 0xRRGGBB, as Windows (4 bytes) or OS/2 (3 bytes) files hold them.
bytes palette(std::initializer_list<uint32_t> colours, bool os2 = false)
{
   bytes b;
   for (uint32_t c : colours) {
      // Files store blue first: 0xff0000 (red) becomes 00 00 ff, followed by a zero byte in the
      // Windows form.
      b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
      if (!os2)
         b.push_back(0);
   }
   return b;
}

// The three masks take 12 bytes in the order red, green, blue. Passed as extra after a 40-byte
// header they occupy bytes 54 to 65, so cutting a file to 62 bytes loses exactly the blue one.
bytes masks(uint32_t red, uint32_t green, uint32_t blue)
{
   bytes b;
   put32(b, red);
   put32(b, green);
   put32(b, blue);
   return b;
}

// n must not exceed b.size(), or the end iterator would lie outside the buffer.
bytes first(size_t n, const bytes &b)
{
   return bytes(b.begin(), b.begin() + n);
}

// Index 0 is red, 1 green and 2 blue. The palettes must stay above the case tables: globals in one
// source file are initialised from top to bottom, and the tables copy these while they are being
// built.
const bytes PAL3 = palette({0xff0000, 0x00ff00, 0x0000ff});
const bytes PAL16 = palette(
    {0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xffffff});
// 4 x 2, 8-bit: rows bottom-up, 4 bytes each.
const bytes RAW8 = {0, 1, 2, 0, 2, 2, 1, 1};

// One file and the verdict expected for it. The name becomes part of the test's name, so it must
// be unique in the table and hold only letters, digits and underscores.
struct check_case {
   const char *name;
   bytes file;
   const char *refusal; // part of the reason given, or nullptr if accepted
};

// Pixel counts include row padding to 4 bytes. A 24-bit row of 2 pixels takes 6 bytes, padded to
// 8, so two rows need 16 and 15 is one short; a 1-bit row of 9 pixels takes 2 bytes, padded to 4,
// so 6 bytes cannot hold two rows. In RLE data a pair {4, 1} draws four pixels of colour 1, {0, 0}
// ends a row, {0, 1} ends the picture, {0, 2, dx, dy} moves the position, and {0, n} with n of 3
// or more introduces n literal pixels, padded to an even byte count.
const check_case CASES[] = {
    // Accepted: each variant the library reads.
    {"rgb24_bottom_up", bmp(2, 2, 24, 0, {}, bytes(16, 0x80)), nullptr},
    {"rgb24_top_down", bmp(2, -2, 24, 0, {}, bytes(16, 0x80)), nullptr},
    {"rgb32", bmp(3, 2, 32, 0, {}, bytes(24, 7)), nullptr},
    {"rgb16", bmp(3, 2, 16, 0, {}, bytes(16, 7)), nullptr},
    {"pal1_two_colours", bmp(9, 2, 1, 0, palette({0, 0xffffff}), bytes(8, 0xaa)),
     nullptr},
    {"pal4", bmp(9, 2, 4, 0, PAL16, bytes(16, 0x12)), nullptr},
    {"pal8_three_colours", bmp(4, 2, 8, 0, PAL3, RAW8), nullptr},
    {"pal8_no_palette", bmp(4, 2, 8, 0, {}, RAW8), nullptr},
    {"bitfields565", bmp(2, 2, 16, 3, masks(0xf800, 0x7e0, 0x1f), bytes(8, 1)), nullptr},
    {"bitfields555", bmp(2, 2, 16, 3, masks(0x7c00, 0x3e0, 0x1f), bytes(8, 1)), nullptr},
    {"bitfields888", bmp(2, 2, 32, 3, masks(0xff0000, 0xff00, 0xff), bytes(16, 1)),
     nullptr},
    {"os2_rgb24", bmp(2, 2, 24, 0, {}, bytes(16, 3), 12), nullptr},
    {"os2_pal8", bmp(4, 2, 8, 0, palette({0xff0000, 0xff}, true), RAW8, 12), nullptr},
    {"rle8_runs", bmp(4, 2, 8, 1, PAL3, {4, 1, 0, 0, 2, 2, 2, 0, 0, 1}), nullptr},
    {"rle8_absolute_odd_padded",
     bmp(4, 2, 8, 1, PAL3, {0, 3, 1, 2, 1, 0, 0, 0, 0, 3, 2, 1, 0, 0, 0, 1}), nullptr},
    {"rle8_displacement", bmp(4, 3, 8, 1, PAL3, {1, 1, 0, 2, 1, 1, 2, 2, 0, 1}), nullptr},
    {"rle8_rows_without_end_mark", bmp(2, 2, 8, 1, PAL3, {2, 1, 0, 0, 2, 2, 0, 0}),
     nullptr},
    {"rle4_runs",
     bmp(5, 2, 4, 2, PAL16, {5, 0x12, 0, 0, 0, 5, 0x12, 0x30, 0x40, 0, 0, 1}), nullptr},
    {"rle4_absolute_full_width",
     bmp(8, 1, 4, 2, PAL16, {0, 8, 0x12, 0x31, 0x23, 0x12, 0, 1}), nullptr},

    // Refused: not a BMP the library can read.
    {"empty", {}, "not a BMP file"},
    {"not_bm", bytes(64, 'A'), "not a BMP file"},
    {"header_only", first(30, bmp(2, 2, 24, 0, {}, bytes(16, 0))),
     "ends inside its header"},
    {"v4_header", bmp(2, 2, 24, 0, {}, bytes(16, 0), 108), "header is of a kind"},
    {"width_zero", bmp(0, 2, 24, 0, {}, {}), "claims 0x2 pixels"},
    {"width_negative", bmp(-5, 10, 24, 0, {}, bytes(200, 0)), "claims -5x10 pixels"},
    {"height_zero", bmp(2, 0, 24, 0, {}, {}), "claims 2x0 pixels"},
    {"too_wide", bmp(4097, 1, 24, 0, {}, bytes(12292, 0)), "claims 4097x1 pixels"},
    {"too_tall_top_down", bmp(1, -4097, 24, 0, {}, bytes(4 * 4097, 0)),
     "claims 1x-4097 pixels"},
    {"huge_square", bmp(0x7fffffff, 0x7fffffff, 24, 0, {}, bytes(16, 0)), "claims"},
    {"huge_wide", bmp(0x40000000, 4, 24, 0, {}, bytes(16, 0)), "claims"},
    {"os2_too_wide", bmp(60000, 2, 24, 0, {}, bytes(16, 0), 12), "claims 60000x2"},
    {"two_bits", bmp(4, 2, 2, 0, PAL3, RAW8), "2 bits per pixel"},
    {"zero_bits", bmp(4, 2, 0, 0, PAL3, RAW8), "0 bits per pixel"},
    {"unknown_compression", bmp(4, 2, 8, 4, PAL3, RAW8), "compression (kind 4"},
    {"rle8_at_24_bits", bmp(4, 2, 24, 1, {}, {4, 1, 0, 1}), "compression (kind 1"},
    {"rle4_at_8_bits", bmp(4, 2, 8, 2, PAL3, {4, 1, 0, 1}), "compression (kind 2"},
    {"bitfields_at_24_bits",
     bmp(2, 2, 24, 3, masks(0xff0000, 0xff00, 0xff), bytes(16, 0)),
     "compression (kind 3"},
    {"bitfields_unknown_masks", bmp(2, 2, 16, 3, masks(0xf, 0xf0, 0xf00), bytes(8, 0)),
     "colour masks"},
    {"bitfields_masks_of_other_depth",
     bmp(2, 2, 32, 3, masks(0xf800, 0x7e0, 0x1f), bytes(16, 0)), "colour masks"},
    {"bitfields_cut_in_masks",
     first(62, bmp(2, 2, 16, 3, masks(0xf800, 0x7e0, 0x1f), {})), "pixel data offset"},
    {"offset_past_end", bmp(4, 2, 8, 0, PAL3, RAW8, 40, 100000), "pixel data offset"},
    {"offset_inside_header", bmp(4, 2, 8, 0, PAL3, RAW8, 40, 20), "pixel data offset"},
    {"rgb_one_byte_short", bmp(2, 2, 24, 0, {}, bytes(15, 0)),
     "cut short: 15 bytes of 16"},
    {"pal1_row_padding_missing", bmp(9, 2, 1, 0, palette({0, 0xffffff}), bytes(6, 0)),
     "cut short"},
    {"bitfields_short", bmp(2, 2, 16, 3, masks(0xf800, 0x7e0, 0x1f), bytes(7, 1)),
     "cut short"},
    {"top_down_rle8", bmp(4, -2, 8, 1, PAL3, {4, 1, 0, 1}), "top-down"},

    // Refused: compressed streams that leave the picture or stop early.
    {"rle8_run_past_right_edge", bmp(4, 2, 8, 1, PAL3, {5, 1, 0, 1}),
     "outside the picture"},
    {"rle8_runs_add_up_past_edge", bmp(4, 2, 8, 1, PAL3, {3, 1, 2, 1, 0, 1}),
     "outside the picture"},
    {"rle8_absolute_past_edge", bmp(4, 2, 8, 1, PAL3, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}),
     "outside the picture"},
    {"rle8_displacement_past_edge", bmp(4, 2, 8, 1, PAL3, {0, 2, 5, 0, 0, 1}),
     "outside the picture"},
    {"rle8_displacement_above_top", bmp(4, 2, 8, 1, PAL3, {0, 2, 0, 2, 1, 1, 0, 1}),
     "outside the picture"},
    {"rle8_255_run_in_small_picture", bmp(16, 10, 8, 1, PAL3, {255, 1, 0, 1}),
     "outside the picture"},
    {"rle8_no_end", bmp(4, 2, 8, 1, PAL3, {4, 1, 0, 0}), "end before the picture does"},
    {"rle8_ends_in_absolute_run", bmp(4, 2, 8, 1, PAL3, {0, 4, 1, 1}),
     "end before the picture does"},
    {"rle8_ends_in_displacement", bmp(4, 2, 8, 1, PAL3, {0, 2, 1}),
     "end before the picture does"},
    {"rle8_empty_stream", bmp(4, 2, 8, 1, PAL3, {}), "end before the picture does"},
    {"rle4_run_past_right_edge", bmp(5, 2, 4, 2, PAL16, {6, 0x12, 0, 1}),
     "outside the picture"},
    {"rle4_absolute_past_edge", bmp(5, 2, 4, 2, PAL16, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1}),
     "outside the picture"},
    {"rle4_ends_in_absolute_run", bmp(8, 2, 4, 2, PAL16, {0, 8, 0x12, 0x34}),
     "end before the picture does"},
};

struct Check : ::testing::TestWithParam<check_case> {
};

// Runs once per entry of CASES. An accepted file must also be readable, so the check and the
// reader are held to agree; a refused file is never handed to the reader here.
TEST_P(Check, AcceptsWhatIsSafeAndReadsIt)
{
   const check_case &c = GetParam();
   const char *problem = bmp_problem(c.file.data(), c.file.size());
   if (!c.refusal) {
      // The message is evaluated only when the comparison fails, and problem is then not null.
      EXPECT_EQ(problem, nullptr) << problem;
      BITMAP *image = bmp_read(c.file.data(), c.file.size());
      // Must be an ASSERT: the lines below use the bitmap, so the test has to stop if there is
      // none.
      ASSERT_NE(image, nullptr) << "accepted, but the library did not read it";
      // The bitmap is expected in 16-bit colour whatever the file's own depth, which ranges from 1
      // to 32 bits in the cases.
      EXPECT_EQ(bitmap_color_depth(image), 16);
      destroy_bitmap(image);
   } else {
      // Stops here on null, because building a std::string from a null pointer is undefined.
      ASSERT_NE(problem, nullptr) << "accepted";
      // A substring is enough, so a case can pin the telling part, such as "claims 0x2 pixels",
      // and leave the rest of the wording free.
      EXPECT_NE(std::string(problem).find(c.refusal), std::string::npos) << problem;
   }
}

INSTANTIATE_TEST_SUITE_P(Files, Check, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<check_case> &info) {
                            return std::string(info.param.name);
                         });

// The picture read from memory, pixel by pixel, for the row orders and the decoders.
struct picture_case {
   const char *name;
   bytes file;
   std::vector<uint32_t> rows; // 0xRRGGBB, top row first
};

// RAW8 shows the row order: its first four bytes 0, 1, 2, 0 are the bottom row, so the expected
// list starts with 2, 2, 1, 1, blue blue green green. In rle4 the run {3, 0x12} alternates the two
// nibbles, giving colours 1, 2, 1; the fourth pixel, which no run covers, is expected to be black.
const picture_case PICTURES[] = {
    {"pal8_bottom_up",
     bmp(4, 2, 8, 0, PAL3, RAW8),
     {0x0000ff, 0x0000ff, 0x00ff00, 0x00ff00, 0xff0000, 0x00ff00, 0x0000ff, 0xff0000}},
    {"rgb24_top_down",
     bmp(1, -2, 24, 0, {}, {0, 0, 0xff, 0, 0xff, 0, 0, 0}),
     {0xff0000, 0x0000ff}},
    {"bitfields565_top_down",
     bmp(1, -3, 16, 3, masks(0xf800, 0x7e0, 0x1f),
         {0, 0xf8, 0, 0, 0xe0, 7, 0, 0, 0x1f, 0, 0, 0}),
     {0xff0000, 0x00ff00, 0x0000ff}},
    {"rle8",
     bmp(4, 2, 8, 1, PAL3, {1, 1, 0, 3, 2, 0, 1, 0, 0, 0, 4, 1, 0, 1}),
     {0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00, 0x0000ff, 0xff0000, 0x00ff00}},
    {"rle4", bmp(4, 1, 4, 2, PAL16, {3, 0x12, 0, 1}), {0xff0000, 0x00ff00, 0xff0000, 0}},
    {"palette_entries_past_the_file_s_are_black",
     bmp(2, 1, 8, 0, PAL3, {2, 200, 0, 0}),
     {0x0000ff, 0x000000}},
};

struct Picture : ::testing::TestWithParam<picture_case> {
};

TEST_P(Picture, ReadsAsTheFileSays)
{
   const picture_case &c = GetParam();
   // The reader is tried only on data the check has passed.
   ASSERT_EQ(bmp_problem(c.file.data(), c.file.size()), nullptr);
   BITMAP *image = bmp_read(c.file.data(), c.file.size());
   ASSERT_NE(image, nullptr);
   // Guards the indexing below: with fewer expected colours than pixels, c.rows would be read past
   // its end.
   ASSERT_EQ(size_t(image->w * image->h), c.rows.size());
   for (int y = 0; y < image->h; y++)
      for (int x = 0; x < image->w; x++) {
         uint32_t want = c.rows[y * image->w + x];
         // Both sides are compared as packed 16-bit colours. The expected channels are all 0 or
         // 255, so narrowing them to 5 or 6 bits cannot hide a swapped or missing channel.
         EXPECT_EQ(getpixel(image, x, y),
                   makecol16(want >> 16, (want >> 8) & 0xff, want & 0xff))
             << "pixel " << x << "," << y;
      }
   destroy_bitmap(image);
}

INSTANTIATE_TEST_SUITE_P(Files, Picture, ::testing::ValuesIn(PICTURES),
                         [](const ::testing::TestParamInfo<picture_case> &info) {
                            return std::string(info.param.name);
                         });

// Every image the program ships passes the check.
TEST(Check, PassesTheProgramsOwnImages)
{
   // Paths are joined to SOURCE_DIR, so the test does not depend on the folder it is started from.
   for (const char *path :
        {"gfx/tiles/testtop.bmp", "gfx/tiles/testleft.bmp", "gfx/tiles/testright.bmp",
         "gfx/tiles/grille.bmp", "gfx/hud/crosshair_red_small.bmp",
         "gfx/player/vael_immobile_0degrees.bmp",
         "gfx/player/vael_immobile_0degrees1.bmp"}) {
      std::ifstream in(std::string(SOURCE_DIR) + "/" + path, std::ios::binary);
      // The extra parentheses around the first argument are needed: without them the line would
      // declare a function named file.
      bytes file((std::istreambuf_iterator<char>(in)), {});
      // A file that cannot be opened also yields an empty buffer, so this reports a missing image
      // by its path rather than as a bad BMP.
      ASSERT_FALSE(file.empty()) << path;
      EXPECT_EQ(bmp_problem(file.data(), file.size()), nullptr) << path;
   }
}

} // namespace
