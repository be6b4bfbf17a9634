// The BMP reader: every kind of file the format allows and tools write is read as the
// picture it holds; what the editor cannot read is refused with a reason.
#include "allegro_env.h"
#include "game_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace
{

typedef std::vector<uint8_t> bytes;

void put32(bytes &b, uint32_t v)
{
   // Low byte first, as BMP fields are stored, whatever the byte order of the machine: 0x7e0
   // becomes e0 07 00 00.
   for (int i = 0; i < 4; i++)
      b.push_back(uint8_t(v >> (8 * i)));
}

void put16(bytes &b, unsigned v)
{
   // The casts keep the low 16 bits, so a value that does not fit loses its top: -1 would be
   // stored as ff ff.
   b.push_back(uint8_t(v));
   b.push_back(uint8_t(v >> 8));
}

// A BMP file: headers, then extra (palette or bit-field masks), then pixels. The info
// header is `header` bytes long, with header_masks from its byte 40 on; the pixel offset
// is where the pixels start unless given.
bytes bmp(int32_t w, int32_t h, unsigned bits, uint32_t compression, const bytes &extra,
          const bytes &pixels, int header = 40, int64_t offset = -1,
          std::initializer_list<uint32_t> header_masks = {})
{
   // The file header is 2 bytes of mark and three 4-byte fields, 14 bytes in all. That is the 14
   // in the sums here and in the offsets the cases work out by hand.
   bytes b{'B', 'M'};
   // The size is that of the whole file as built. first() and with32() change the bytes afterwards
   // without touching this field, so a file cut by first() still claims its full length.
   put32(b, 14 + header + extra.size() + pixels.size());
   put32(b, 0);
   // An offset of -1 stands for the computed one; 64 bits leave room for it beside every 32-bit
   // offset. With a 40-byte header and three masks the computed value is 14 + 40 + 12 = 66, which
   // is why the case that passes 60 points inside its masks.
   put32(b, offset >= 0 ? uint32_t(offset) : uint32_t(14 + header + extra.size()));
   bytes info;
   put32(info, header);
   // The 12-byte header has 16-bit sides and no compression field, so the compression argument is
   // dropped here. Its width goes up to 65535, enough for the 60000 of os2_too_wide.
   if (header == 12) {
      put16(info, w);
      put16(info, h);
      put16(info, 1);
      put16(info, bits);
   } else {
      // A negative side is stored as its two's complement, so a height of -2 becomes fe ff ff ff,
      // which marks a top-down picture.
      put32(info, w);
      put32(info, h);
      put16(info, 1);
      put16(info, bits);
      put32(info, compression);
      // The rest of the 40-byte header stays zero: image size, resolution and colour counts. A
      // zero colour count leaves the palette's length unsaid, and a case that wants a count writes
      // it with with32().
      while (info.size() < 40)
         info.push_back(0);
      // These land inside the header, from its byte 40, while masks passed as extra come after it.
      // The header must be long enough to hold them: four masks need 40 + 16 = 56 bytes, or the
      // resize below cuts them off.
      for (uint32_t m : header_masks)
         put32(info, m);
      // Works both ways. A 108-byte header is filled up with zeros; a 16-byte one is cut right
      // after the bits per pixel (4 + 4 + 4 + 2 + 2), so the compression written above is gone
      // from the file.
      info.resize(header, 0);
   }
   // The default pixel offset counts on this order. A case that wants a gap before its pixels puts
   // filler and pixels together in extra, leaves pixels empty and gives the offset itself.
   b.insert(b.end(), info.begin(), info.end());
   b.insert(b.end(), extra.begin(), extra.end());
   b.insert(b.end(), pixels.begin(), pixels.end());
   return b;
}

// Palette entries 0xRRGGBB, as Windows (4 bytes) or OS/2 1 (3 bytes) files hold them.
bytes palette(std::initializer_list<uint32_t> colours, bool os2 = false)
{
   bytes b;
   for (uint32_t c : colours) {
      // Lowest byte first gives the file's order of blue, green, red: 0xff0000 becomes 00 00 ff,
      // plus a zero fourth byte in a Windows palette.
      b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
      if (!os2)
         b.push_back(0);
   }
   return b;
}

bytes masks(std::initializer_list<uint32_t> m)
{
   // The order is red, green, blue and then, for the kind with alpha, alpha. The reader tells the
   // channels apart by this order, not by where their bits lie.
   bytes b;
   for (uint32_t v : m)
      put32(b, v);
   return b;
}

// b with the 32-bit field at byte `at` set to v.
bytes with32(bytes b, size_t at, uint32_t v)
{
   // b is a copy, so the file passed in stays as it was. at + 4 must not go past its end, as
   // nothing checks it. Byte 14 is the info header's own length and byte 46 (14 + 32) its colour
   // count.
   for (int i = 0; i < 4; i++)
      b[at + i] = uint8_t(v >> (8 * i));
   return b;
}

bytes operator+(bytes a, const bytes &b)
{
   // Puts two blocks into the single extra argument of bmp(), such as masks followed by a palette.
   a.insert(a.end(), b.begin(), b.end());
   return a;
}

bytes first(size_t n, const bytes &b)
{
   // n must not exceed b's size. The cuts are counted from the file's start: with a 40-byte header
   // the masks begin at 54, so 62 bytes keep two masks and lose the third, and 68 bytes stop
   // halfway through the fourth.
   return bytes(b.begin(), b.begin() + n);
}

// Index 0 is red rather than black, so a pixel left at index 0 can be told from one that was never
// given a palette colour. These constants must stay above the tables, since globals in one source
// file are initialised from top to bottom.
const bytes PAL3 = palette({0xff0000, 0x00ff00, 0x0000ff});
// Indexes 1, 2 and 3 are red, green and blue and 15 is white, so packed pixels can be read off
// their hex digits: 0x12 is a red pixel, then a green one.
const bytes PAL16 = palette(
    {0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xffffff});
// 4 x 2, 8-bit: rows bottom-up, 4 bytes each.
const bytes RAW8 = {0, 1, 2, 0, 2, 2, 1, 1};
// Red in the top 5 bits, green in the middle 6, blue in the low 5.
const bytes M565 = masks({0xf800, 0x7e0, 0x1f});
// The colour the editor does not draw, expected wherever a file's alpha makes a pixel see-through.
const uint32_t PINK = 0xff00ff;

struct check_case {
   // Becomes part of the test's name, so it must be unique in its table and hold just letters,
   // digits and underscores.
   const char *name;
   bytes file;
   const char *refusal; // part of the reason given, or nullptr if read
};

// Sizes are worked out by hand, with each uncompressed row padded to a multiple of 4 bytes. A
// 2-pixel 24-bit row is 6 bytes, stored as 8, so two rows need 16 and the case with 15 is refused.
// In the RLE streams a non-zero count repeats the next byte; after a zero, 0 ends the row, 1 ends
// the picture, 2 moves by the next two bytes, and 3 or more copies that many pixels, padded to an
// even length. So {0, 2, 4, 0} moves to the right edge of a 4-pixel row and is read, while {0, 2,
// 5, 0} goes past it and is refused.
const check_case CASES[] = {
    // Read: each kind of file, and the edges of each.
    {"rgb24_bottom_up", bmp(2, 2, 24, 0, {}, bytes(16, 0x80)), nullptr},
    {"rgb24_top_down", bmp(2, -2, 24, 0, {}, bytes(16, 0x80)), nullptr},
    {"rgb32", bmp(3, 2, 32, 0, {}, bytes(24, 7)), nullptr},
    {"rgb16", bmp(3, 2, 16, 0, {}, bytes(16, 7)), nullptr},
    {"pal1_two_colours", bmp(9, 2, 1, 0, palette({0, 0xffffff}), bytes(8, 0xaa)),
     nullptr},
    {"pal4", bmp(9, 2, 4, 0, PAL16, bytes(16, 0x12)), nullptr},
    {"pal8_three_colours", bmp(4, 2, 8, 0, PAL3, RAW8), nullptr},
    {"pal8_no_palette", bmp(4, 2, 8, 0, {}, RAW8), nullptr},
    {"bitfields565", bmp(2, 2, 16, 3, M565, bytes(8, 1)), nullptr},
    {"bitfields555", bmp(2, 2, 16, 3, masks({0x7c00, 0x3e0, 0x1f}), bytes(8, 1)),
     nullptr},
    {"bitfields888", bmp(2, 2, 32, 3, masks({0xff0000, 0xff00, 0xff}), bytes(16, 1)),
     nullptr},
    {"bitfields_444_at_16_bits", bmp(2, 2, 16, 3, masks({0xf, 0xf0, 0xf00}), bytes(8, 0)),
     nullptr},
    {"bitfields_565_at_32_bits", bmp(2, 2, 32, 3, M565, bytes(16, 0)), nullptr},
    {"bitfields_masks_all_zero", bmp(1, 1, 16, 3, masks({0, 0, 0}), bytes(4, 0)),
     nullptr},
    {"os2_rgb24", bmp(2, 2, 24, 0, {}, bytes(16, 3), 12), nullptr},
    {"os2_pal8", bmp(4, 2, 8, 0, palette({0xff0000, 0xff}, true), RAW8, 12), nullptr},
    {"os2_2_header_16_bytes", bmp(2, 2, 24, 0, {}, bytes(16, 3), 16), nullptr},
    {"os2_2_header_64_bytes_rle8", bmp(4, 2, 8, 1, PAL3, {4, 1, 0, 0, 4, 2, 0, 1}, 64),
     nullptr},
    {"v4_header_rgb24", bmp(2, 2, 24, 0, {}, bytes(16, 0), 108), nullptr},
    {"v5_header_pal8", bmp(4, 2, 8, 0, PAL3, RAW8, 124), nullptr},
    {"largest_side", bmp(4096, -1, 8, 0, PAL3, bytes(4096, 1)), nullptr},
    {"rle8_runs", bmp(4, 2, 8, 1, PAL3, {4, 1, 0, 0, 2, 2, 2, 0, 0, 1}), nullptr},
    {"rle8_absolute_odd_padded",
     bmp(4, 2, 8, 1, PAL3, {0, 3, 1, 2, 1, 0, 0, 0, 0, 3, 2, 1, 0, 0, 0, 1}), nullptr},
    {"rle8_displacement", bmp(4, 3, 8, 1, PAL3, {1, 1, 0, 2, 1, 1, 2, 2, 0, 1}), nullptr},
    {"rle8_displacement_to_the_right_edge", bmp(4, 2, 8, 1, PAL3, {0, 2, 4, 0, 0, 1}),
     nullptr},
    {"rle8_rows_without_end_mark", bmp(2, 2, 8, 1, PAL3, {2, 1, 0, 0, 2, 2, 0, 0}),
     nullptr},
    {"rle8_last_row_full_without_end_mark", bmp(2, 2, 8, 1, PAL3, {2, 1, 0, 0, 2, 2}),
     nullptr},
    {"rle8_255_run_in_small_picture", bmp(16, 10, 8, 1, PAL3, {255, 1, 0, 1}), nullptr},
    {"rle4_runs",
     bmp(5, 2, 4, 2, PAL16, {5, 0x12, 0, 0, 0, 5, 0x12, 0x30, 0x40, 0, 0, 1}), nullptr},
    {"rle4_absolute_full_width",
     bmp(8, 1, 4, 2, PAL16, {0, 8, 0x12, 0x31, 0x23, 0x12, 0, 1}), nullptr},
    {"rle4_run_past_right_edge", bmp(5, 2, 4, 2, PAL16, {6, 0x12, 0, 1}), nullptr},

    // Refused: not a BMP, or not one the editor reads.
    {"empty", {}, "not a BMP file"},
    {"not_bm", bytes(64, 'A'), "not a BMP file"},
    {"header_only", first(30, bmp(2, 2, 24, 0, {}, bytes(16, 0))),
     "ends inside its header"},
    {"header_of_8_bytes", bmp(2, 2, 24, 0, {}, bytes(16, 0), 8), "header is 8 bytes"},
    {"header_of_100_bytes", bmp(2, 2, 24, 0, {}, bytes(16, 0), 100),
     "header is 100 bytes"},
    {"header_of_4gb", with32(bmp(2, 2, 24, 0, {}, bytes(16, 0)), 14, 0xffffffff),
     "header is 4294967295 bytes"},
    {"jpeg_inside", bmp(2, 2, 0, 4, {}, bytes(100, 0xff)), "JPEG picture"},
    {"png_inside", bmp(2, 2, 0, 5, {}, bytes(100, 0x89)), "PNG picture"},
    {"os2_huffman", bmp(8, 2, 1, 3, palette({0, 0xffffff}), bytes(8, 0), 64),
     "Huffman coding"},
    {"os2_rle24", bmp(2, 2, 24, 4, {}, bytes(16, 0), 64), "RLE24"},
    {"os2_alpha_bitfields_kind", bmp(2, 2, 32, 6, {}, bytes(16, 0), 64),
     "compression (kind 6)"},
    {"compression_kind_7", bmp(2, 2, 24, 7, {}, bytes(16, 0)), "compression (kind 7)"},
    {"cmyk_compression", bmp(2, 2, 32, 11, {}, bytes(16, 0)), "compression (kind 11)"},
    {"64_bits", bmp(2, 2, 64, 0, {}, bytes(32, 0)), "64 bits per pixel"},
    {"two_bits", bmp(4, 2, 2, 0, PAL3, RAW8), "2 bits per pixel"},
    {"zero_bits", bmp(4, 2, 0, 0, PAL3, RAW8), "0 bits per pixel"},
    {"width_zero", bmp(0, 2, 24, 0, {}, {}), "claims 0x2 pixels"},
    {"width_negative", bmp(-5, 10, 24, 0, {}, bytes(200, 0)), "claims -5x10 pixels"},
    {"height_zero", bmp(2, 0, 24, 0, {}, {}), "claims 2x0 pixels"},
    {"too_wide", bmp(4097, 1, 24, 0, {}, bytes(12292, 0)), "claims 4097x1 pixels"},
    {"too_tall_top_down", bmp(1, -4097, 24, 0, {}, bytes(4 * 4097, 0)),
     "claims 1x-4097 pixels"},
    {"most_negative_height", bmp(1, INT32_MIN, 24, 0, {}, bytes(4, 0)), "claims"},
    {"huge_square", bmp(0x7fffffff, 0x7fffffff, 24, 0, {}, bytes(16, 0)), "claims"},
    {"os2_too_wide", bmp(60000, 2, 24, 0, {}, bytes(16, 0), 12), "claims 60000x2"},
    {"rle8_at_24_bits", bmp(4, 2, 24, 1, {}, {4, 1, 0, 1}), "(RLE8) does not go"},
    {"rle4_at_8_bits", bmp(4, 2, 8, 2, PAL3, {4, 1, 0, 1}), "(RLE4) does not go"},
    {"bitfields_at_24_bits", bmp(2, 2, 24, 3, masks({0xff0000, 0xff00, 0xff}), bytes(16)),
     "(bit fields) does not go"},
    {"alpha_bitfields_at_8_bits", bmp(4, 2, 8, 6, PAL3, RAW8),
     "(bit fields with alpha) does not go"},
    {"mask_with_a_gap", bmp(2, 2, 16, 3, masks({0xf00f, 0x7e0, 0x1f}), bytes(8, 0)),
     "colour masks"},
    {"mask_wider_than_16_bits", bmp(2, 2, 16, 3, masks({0xf0000, 0x7e0, 0x1f}), bytes(8)),
     "inside a 16-bit pixel"},
    {"alpha_mask_with_a_gap",
     bmp(1, 1, 32, 6, masks({0xff0000, 0xff00, 0xff, 0x81000000}), bytes(4, 0)),
     "colour masks"},
    {"cut_in_masks", first(62, bmp(2, 2, 16, 3, M565, {})),
     "ends inside its colour masks"},
    {"cut_in_alpha_mask",
     first(68, bmp(1, 1, 16, 6, masks({0xf00, 0xf0, 0xf, 0xf000}), {})),
     "ends inside its colour masks"},
    {"offset_past_end", bmp(4, 2, 8, 0, PAL3, RAW8, 40, 100000), "pixel data offset"},
    {"offset_inside_header", bmp(4, 2, 8, 0, PAL3, RAW8, 40, 20), "pixel data offset"},
    {"offset_inside_masks", bmp(2, 2, 16, 3, M565, bytes(8, 0), 40, 60),
     "pixel data offset (60) is not between the end of its header (66)"},
    {"palette_of_257_colours", with32(bmp(4, 2, 8, 0, PAL3, RAW8), 46, 257),
     "palette claims 257 colours"},
    {"rgb_one_byte_short", bmp(2, 2, 24, 0, {}, bytes(15, 0)),
     "cut short: 15 bytes of 16"},
    {"top_down_one_byte_short", bmp(2, -2, 32, 0, {}, bytes(15, 0)),
     "cut short: 15 bytes of 16"},
    {"pal1_row_padding_missing", bmp(9, 2, 1, 0, palette({0, 0xffffff}), bytes(6, 0)),
     "cut short"},
    {"bitfields_short", bmp(2, 2, 16, 3, M565, bytes(7, 1)), "cut short"},
    {"top_down_rle8", bmp(4, -2, 8, 1, PAL3, {4, 1, 0, 1}), "top-down"},

    // Refused: compressed streams that leave the picture or stop early.
    {"rle8_displacement_past_edge", bmp(4, 2, 8, 1, PAL3, {0, 2, 5, 0, 0, 1}),
     "outside the picture"},
    {"rle8_displacement_above_top", bmp(4, 2, 8, 1, PAL3, {0, 2, 0, 2, 1, 1, 0, 1}),
     "outside the picture"},
    {"rle8_run_above_the_top_row", bmp(2, 1, 8, 1, PAL3, {2, 1, 0, 0, 2, 1, 0, 1}),
     "outside the picture"},
    {"rle8_absolute_above_the_top_row",
     bmp(2, 1, 8, 1, PAL3, {2, 1, 0, 0, 0, 3, 1, 1, 1, 0, 0, 1}), "outside the picture"},
    {"rle8_no_end", bmp(4, 2, 8, 1, PAL3, {4, 1, 0, 0}), "end before the picture does"},
    {"rle8_ends_in_absolute_run", bmp(4, 2, 8, 1, PAL3, {0, 4, 1, 1}),
     "end before the picture does"},
    {"rle8_ends_in_displacement", bmp(4, 2, 8, 1, PAL3, {0, 2, 1}),
     "end before the picture does"},
    {"rle8_empty_stream", bmp(4, 2, 8, 1, PAL3, {}), "end before the picture does"},
    {"rle4_ends_in_absolute_run", bmp(8, 2, 4, 2, PAL16, {0, 8, 0x12, 0x34}),
     "end before the picture does"},
};

// Empty, but the type gives the suite its name and its parameter. Each entry of CASES runs as a
// test of its own, so one failure does not hide the others.
struct Check : ::testing::TestWithParam<check_case> {
};

TEST_P(Check, ReadsOrRefusesWithAReason)
{
   const check_case &c = GetParam();
   // Starts as null so that a refusal which sets no reason is caught below.
   const char *why = nullptr;
   BITMAP *image = bmp_read(c.file.data(), c.file.size(), &why);
   if (!c.refusal) {
      ASSERT_NE(image, nullptr) << why;
      // The depth the test environment set. The Picture tests rely on it too, comparing pixels
      // with makecol16() values.
      EXPECT_EQ(bitmap_color_depth(image), 16);
      destroy_bitmap(image);
   } else {
      // EXPECT, not ASSERT, so the reason is still looked at when this fails.
      EXPECT_EQ(image, nullptr) << "read, not refused";
      // This one has to stop the test: building a std::string from a null pointer is undefined.
      ASSERT_NE(why, nullptr);
      // A part of the text is enough, so the wording around it may change. Where the expected part
      // holds numbers, as in "15 bytes of 16", the reader's arithmetic is checked as well.
      EXPECT_NE(std::string(why).find(c.refusal), std::string::npos) << why;
   }
}

// ValuesIn() copies the table while globals are initialised, so CASES has to be defined above this
// line.
INSTANTIATE_TEST_SUITE_P(Files, Check, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<check_case> &info) {
                            // Without this the tests would be numbered, and adding a case in the
                            // middle would rename those after it. With it a test is called
                            // Files/Check.ReadsOrRefusesWithAReason/rgb32.
                            return std::string(info.param.name);
                         });

// The picture read, pixel by pixel: row orders, palettes, masks of every shape, alpha,
// and the compressed streams' edges.
struct picture_case {
   const char *name;
   bytes file;
   // Holds width times height colours, left to right in each row, whatever row order the file
   // uses.
   std::vector<uint32_t> rows; // 0xRRGGBB, top row first
};

// In pal8_bottom_up, RAW8 stores the row 0 1 2 0 first, which is the bottom one, so the expected
// list starts with 2 2 1 1: blue, blue, green, green. In the 3-bit case the bytes 25 07 make
// 0x0725. Red is the low three bits, 5 or 101, repeated to 10110110, 0xb6; green is 2 or 010,
// giving 01001001, 0x49; blue is 7, giving 0xff. In the 4444 case the second pixel is 0x7fff,
// whose alpha of 7 out of 15 is below half, hence PINK.
const picture_case PICTURES[] = {
    {"pal8_bottom_up",
     bmp(4, 2, 8, 0, PAL3, RAW8),
     {0x0000ff, 0x0000ff, 0x00ff00, 0x00ff00, 0xff0000, 0x00ff00, 0x0000ff, 0xff0000}},
    {"pal8_top_down",
     bmp(4, -2, 8, 0, PAL3, RAW8),
     {0xff0000, 0x00ff00, 0x0000ff, 0xff0000, 0x0000ff, 0x0000ff, 0x00ff00, 0x00ff00}},
    {"pal1_top_down",
     bmp(3, -2, 1, 0, palette({0x102030, 0xffffff}), {0xa0, 0, 0, 0, 0x40, 0, 0, 0}),
     {0xffffff, 0x102030, 0xffffff, 0x102030, 0xffffff, 0x102030}},
    {"pal4_top_down",
     bmp(3, -1, 4, 0, PAL16, {0x12, 0xf0, 0, 0}),
     {0xff0000, 0x00ff00, 0xffffff}},
    {"rgb24_top_down",
     bmp(1, -2, 24, 0, {}, {0, 0, 0xff, 0, 0xff, 0, 0, 0}),
     {0xff0000, 0x0000ff}},
    {"rgb16_is_555",
     bmp(2, 1, 16, 0, {}, {0x00, 0x7c, 0xe0, 0x03}),
     {0xff0000, 0x00ff00}},
    {"rgb32_fourth_byte_means_nothing",
     bmp(2, 1, 32, 0, {}, {0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40, 0xff}),
     {0x102030, 0x405060}},
    {"v5_header_rgb24", bmp(1, 1, 24, 0, {}, {0x00, 0x00, 0xff, 0}, 124), {0xff0000}},
    {"os2_2_pal8", bmp(2, 1, 8, 0, PAL3, {1, 2, 0, 0}, 64), {0x00ff00, 0x0000ff}},
    {"bitfields565_top_down",
     bmp(1, -3, 16, 3, M565, {0, 0xf8, 0, 0, 0xe0, 7, 0, 0, 0x1f, 0, 0, 0}),
     {0xff0000, 0x00ff00, 0x0000ff}},
    // Masks with a palette after them: the pixels start where the file says.
    {"bitfields565_with_a_palette",
     bmp(2, 1, 16, 3, M565 + PAL3, {0x00, 0xf8, 0x1f, 0x00}),
     {0xff0000, 0x0000ff}},
    {"pixels_after_a_gap",
     bmp(1, 1, 24, 0, bytes(10, 0xee) + bytes{0x30, 0x20, 0x10, 0}, {}, 40, 14 + 40 + 10),
     {0x102030}},
    // Channels of 1, 3, 4 and 10 bits, in any order, widened by repeating their bits.
    {"bitfields_3_bit_channels_with_gaps",
     bmp(1, 1, 16, 3, masks({0x7, 0x70, 0x700}), {0x25, 0x07, 0, 0}),
     {0xb649ff}},
    {"bitfields_1_bit_channels",
     bmp(2, 1, 16, 3, masks({0x1, 0x2, 0x4}), {0x06, 0, 0x02, 0}),
     {0x00ffff, 0x00ff00}},
    {"bitfields_bgr_order_in_56_byte_header",
     bmp(1, 1, 32, 3, {}, {0x00, 0x10, 0x20, 0x30}, 56, -1,
         {0xff00, 0xff0000, 0xff000000, 0}),
     {0x102030}},
    {"bitfields_10_bit_channels",
     bmp(1, 1, 32, 3, masks({0x3ff00000, 0xffc00, 0x3ff}), {0x01, 0x00, 0xf8, 0x3f}),
     {0xff8000}},
    // Declared alpha: below half is not drawn (pink); plain 32-bit files declare none.
    {"alpha_mask_in_v4_header",
     bmp(3, 1, 32, 3, {}, {0, 0, 0xff, 0xff, 0, 0xff, 0, 0x80, 0xff, 0, 0, 0x7f}, 108, -1,
         {0xff0000, 0xff00, 0xff, 0xff000000}),
     {0xff0000, 0x00ff00, PINK}},
    {"alpha_bitfields_4444",
     bmp(2, 1, 16, 6, masks({0xf00, 0xf0, 0xf, 0xf000}), {0x50, 0xfa, 0xff, 0x7f}),
     {0xaa5500, PINK}},
    {"rle8",
     bmp(4, 2, 8, 1, PAL3, {1, 1, 0, 3, 2, 0, 1, 0, 0, 0, 4, 1, 0, 1}),
     {0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00, 0x0000ff, 0xff0000, 0x00ff00}},
    {"rle4", bmp(4, 1, 4, 2, PAL16, {3, 0x12, 0, 1}), {0xff0000, 0x00ff00, 0xff0000, 0}},
    // An encoder's slack: runs past the row's end are cut there, the next row unharmed.
    {"rle8_runs_past_the_row_end_are_cut",
     bmp(3, 2, 8, 1, PAL3, {4, 1, 0, 0, 0, 5, 2, 2, 2, 2, 2, 0, 0, 1}),
     {0x0000ff, 0x0000ff, 0x0000ff, 0x00ff00, 0x00ff00, 0x00ff00}},
    {"rle4_absolute_run_past_the_row_end_is_cut",
     bmp(3, 2, 4, 2, PAL16, {0, 4, 0x12, 0x31, 0, 0, 3, 0x33, 0, 1}),
     {0x0000ff, 0x0000ff, 0x0000ff, 0xff0000, 0x00ff00, 0x0000ff}},
    // What the stream skips or never reaches is index 0.
    {"rle8_early_end_leaves_the_rest_index_0",
     bmp(2, 2, 8, 1, PAL3, {2, 1, 0, 1}),
     {0xff0000, 0xff0000, 0x00ff00, 0x00ff00}},
    {"rle8_displacement_leaves_index_0",
     bmp(3, 1, 8, 1, PAL3, {0, 2, 2, 0, 1, 2, 0, 1}),
     {0xff0000, 0xff0000, 0x0000ff}},
    {"palette_entries_past_the_file_s_are_black",
     bmp(2, 1, 8, 0, PAL3, {2, 200, 0, 0}),
     {0x0000ff, 0x000000}},
};

// A suite apart from Check because its parameter type differs: these cases all have to be read,
// and are judged by their pixels.
struct Picture : ::testing::TestWithParam<picture_case> {
};

TEST_P(Picture, ReadsAsTheFileSays)
{
   const picture_case &c = GetParam();
   const char *why = nullptr;
   BITMAP *image = bmp_read(c.file.data(), c.file.size(), &why);
   ASSERT_NE(image, nullptr) << why;
   // Must stop the test on a mismatch, since the loops index rows by the picture's own sides and
   // would run past its end.
   ASSERT_EQ(size_t(image->w * image->h), c.rows.size());
   for (int y = 0; y < image->h; y++)
      for (int x = 0; x < image->w; x++) {
         // Row 0 of a bitmap is its top row, so this index holds for bottom-up files too, once the
         // reader has turned them over.
         uint32_t want = c.rows[y * image->w + x];
         // The expected colour is reduced to 16 bits as well, so the low 3 bits of red and blue
         // and the low 2 of green do not count. A widened channel is thus checked on its upper
         // bits. PINK comes out as the 16-bit mask colour.
         EXPECT_EQ(getpixel(image, x, y),
                   makecol16(want >> 16, (want >> 8) & 0xff, want & 0xff))
             << "pixel " << x << "," << y;
      }
   destroy_bitmap(image);
}

// As with CASES, the table has to be defined above this line.
INSTANTIATE_TEST_SUITE_P(Files, Picture, ::testing::ValuesIn(PICTURES),
                         [](const ::testing::TestParamInfo<picture_case> &info) {
                            return std::string(info.param.name);
                         });

// Every image the program ships reads.
TEST(Check, ReadsTheProgramsOwnImages)
{
   // Goes through the whole list, the player's images included, without asking editor_reads().
   for (const char *path : game_images()) {
      // The listed paths are relative, so the source folder goes in front. Binary mode keeps
      // systems that translate line ends from changing the bytes.
      std::ifstream in(std::string(SOURCE_DIR) + "/" + path, std::ios::binary);
      bytes file((std::istreambuf_iterator<char>(in)), {});
      // A file that cannot be opened gives no bytes rather than an error, so a missing image shows
      // up here, by its path. It ends the test, leaving the images after it unread.
      ASSERT_FALSE(file.empty()) << path;
      const char *why = nullptr;
      BITMAP *image = bmp_read(file.data(), file.size(), &why);
      // EXPECT lets the loop go on, so one run names each image the reader refuses, with its
      // reason.
      EXPECT_NE(image, nullptr) << path << ": " << why;
      // The check above does not stop on a null image, so it can still be null here.
      if (image)
         destroy_bitmap(image);
   }
}

} // namespace
