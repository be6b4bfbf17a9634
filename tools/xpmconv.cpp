// Turns one of the hand-edited XPM pictures under art/ into the file the program or the
// Windows build reads: a 24-bit BMP (transparent pixels become bright pink), a 256-colour
// ICO, or the desktop's PNG icon at a given size.
//
// BMP and ICO are written here byte by byte, not by an image tool, because the results
// are committed (gfx/, src/icon.ico) and checked byte for byte against art/ on every run
// of every Debian release tried: a tool's bytes are its own choices and change with its
// version (ImageMagick's BMP3 writer, told to write the same 24-bit picture, gives the
// same pixels but its own resolution fields; Debian 12 and 13 carry ImageMagick 6,
// testing and unstable 7), and the library's own reader takes only the plainest BMP,
// which the tools do not write by default. PNG, which nothing compares byte for byte,
// goes through libpng.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <png.h>
#include <vector>

struct Picture {
   int w = 0, h = 0;
   std::vector<std::string> rows;
   std::map<std::string, long> colours; // pixel code -> 0xRRGGBB, or -1 for None
   std::vector<std::string> codes;      // in palette order
   int cpp = 1;
};

static void fail(const std::string &what)
{
   std::fprintf(stderr, "xpmconv: %s\n", what.c_str());
   std::exit(1);
}

// The strings of an XPM file are its data; everything outside quotes is C decoration.
static std::vector<std::string> quoted_strings(const std::string &text)
{
   std::vector<std::string> out;
   size_t i = 0;
   while ((i = text.find('"', i)) != std::string::npos) {
      size_t j = text.find('"', i + 1);
      if (j == std::string::npos)
         fail("unterminated string");
      out.push_back(text.substr(i + 1, j - i - 1));
      i = j + 1;
   }
   return out;
}

static Picture read_xpm(const char *path)
{
   std::ifstream in(path);
   if (!in)
      fail(std::string("cannot read ") + path);
   std::stringstream ss;
   ss << in.rdbuf();
   std::vector<std::string> s = quoted_strings(ss.str());
   Picture p;
   int ncolours = 0;
   if (s.empty() ||
       std::sscanf(s[0].c_str(), "%d %d %d %d", &p.w, &p.h, &ncolours, &p.cpp) != 4)
      fail(std::string(path) + ": bad XPM header");
   if ((int)s.size() != 1 + ncolours + p.h)
      fail(std::string(path) + ": wrong number of lines");
   for (int i = 0; i < ncolours; i++) {
      const std::string &line = s[1 + i];
      std::string code = line.substr(0, p.cpp);
      size_t c = line.find(" c ", p.cpp - 1);
      if (c == std::string::npos)
         fail(std::string(path) + ": colour line without 'c': " + line);
      std::string value = line.substr(c + 3);
      long rgb = -1;
      if (value == "None")
         rgb = -1;
      else if (value.size() == 7 && value[0] == '#')
         rgb = std::strtol(value.c_str() + 1, nullptr, 16);
      else
         fail(std::string(path) + ": colours must be #RRGGBB or None: " + line);
      p.colours[code] = rgb;
      p.codes.push_back(code);
   }
   for (int y = 0; y < p.h; y++) {
      const std::string &row = s[1 + ncolours + y];
      if ((int)row.size() != p.w * p.cpp)
         fail(std::string(path) + ": row " + std::to_string(y) + " has the wrong width");
      for (int x = 0; x < p.w; x++)
         if (!p.colours.count(row.substr(x * p.cpp, p.cpp)))
            fail(std::string(path) + ": row " + std::to_string(y) +
                 " uses an unknown code");
      p.rows.push_back(row);
   }
   return p;
}

static long pixel(const Picture &p, int x, int y)
{
   return p.colours.at(p.rows[y].substr(x * p.cpp, p.cpp));
}

static void put16(std::vector<uint8_t> &b, unsigned v)
{
   b.push_back(v & 0xff);
   b.push_back((v >> 8) & 0xff);
}

static void put32(std::vector<uint8_t> &b, uint32_t v)
{
   put16(b, v & 0xffff);
   put16(b, v >> 16);
}

static void put_info_header(std::vector<uint8_t> &b, int w, int h, int bits,
                            uint32_t image_size, uint32_t palette_size)
{
   put32(b, 40);
   put32(b, w);
   put32(b, h);
   put16(b, 1);
   put16(b, bits);
   put32(b, 0); // BI_RGB
   put32(b, image_size);
   put32(b, 2835); // 72 dpi
   put32(b, 2835);
   put32(b, palette_size);
   put32(b, 0);
}

static std::vector<uint8_t> to_bmp(const Picture &p)
{
   const long pink = 0xFF00FF;
   int stride = (p.w * 3 + 3) & ~3;
   uint32_t image_size = stride * p.h;
   std::vector<uint8_t> b;
   b.push_back('B');
   b.push_back('M');
   put32(b, 14 + 40 + image_size);
   put32(b, 0);
   put32(b, 14 + 40);
   put_info_header(b, p.w, p.h, 24, image_size, 0);
   for (int y = p.h - 1; y >= 0; y--) { // BMP rows run bottom-up
      for (int x = 0; x < p.w; x++) {
         long c = pixel(p, x, y);
         if (c < 0)
            c = pink;
         b.push_back(c & 0xff);
         b.push_back((c >> 8) & 0xff);
         b.push_back((c >> 16) & 0xff);
      }
      for (int pad = p.w * 3; pad < stride; pad++)
         b.push_back(0);
   }
   return b;
}

static std::vector<uint8_t> to_ico(const Picture &p)
{
   if (p.codes.size() > 256)
      fail("an icon holds at most 256 colours");
   std::map<std::string, int> index;
   for (size_t i = 0; i < p.codes.size(); i++)
      index[p.codes[i]] = (int)i;
   int xor_stride = (p.w + 3) & ~3;
   int and_stride = ((p.w + 31) / 32) * 4;
   uint32_t dib_size = 40 + 256 * 4 + xor_stride * p.h + and_stride * p.h;
   std::vector<uint8_t> b;
   put16(b, 0);
   put16(b, 1); // icon
   put16(b, 1); // one image
   b.push_back(p.w & 0xff);
   b.push_back(p.h & 0xff);
   b.push_back(0); // 256 colours
   b.push_back(0);
   put16(b, 1);
   put16(b, 8);
   put32(b, dib_size);
   put32(b, 6 + 16);
   put_info_header(b, p.w, p.h * 2, 8, xor_stride * p.h + and_stride * p.h, 256);
   for (int i = 0; i < 256; i++) {
      long c = i < (int)p.codes.size() ? p.colours.at(p.codes[i]) : 0;
      if (c < 0)
         c = 0;
      put32(b, (uint32_t)c); // BGRX little-endian is 0x00RRGGBB
   }
   for (int y = p.h - 1; y >= 0; y--) {
      for (int x = 0; x < xor_stride; x++)
         b.push_back(x < p.w ? index[p.rows[y].substr(x * p.cpp, p.cpp)] : 0);
   }
   for (int y = p.h - 1; y >= 0; y--) {
      size_t row = b.size();
      b.resize(row + and_stride, 0);
      for (int x = 0; x < p.w; x++)
         if (pixel(p, x, y) < 0)
            b[row + x / 8] |= 0x80 >> (x % 8);
   }
   return b;
}

// Scaled by nearest neighbour, each pixel taken from the picture's pixel under its centre
// (as ImageMagick's -filter point -resize does): pixel art stays sharp, and at a whole
// multiple every picture pixel becomes an equal square.
static void write_png(const Picture &p, int size, const std::string &out)
{
   std::vector<uint8_t> rgba;
   for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) {
         long c =
             pixel(p, (2 * x + 1) * p.w / (2 * size), (2 * y + 1) * p.h / (2 * size));
         uint8_t alpha = c < 0 ? 0 : 0xff;
         if (c < 0)
            c = 0;
         rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), alpha});
      }
   png_image image{};
   image.version = PNG_IMAGE_VERSION;
   image.width = size;
   image.height = size;
   image.format = PNG_FORMAT_RGBA;
   if (!png_image_write_to_file(&image, out.c_str(), 0, rgba.data(), 0, nullptr))
      fail("cannot write " + out + ": " + image.message);
}

static bool ends_with(const std::string &s, const char *tail)
{
   size_t n = std::strlen(tail);
   return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

int main(int argc, char **argv)
{
   std::string out = argc >= 3 ? argv[2] : "";
   bool png = ends_with(out, ".png");
   int size = png && argc == 4 ? std::atoi(argv[3]) : 0;
   if (png ? size < 1 || size > 1024 : argc != 3)
      fail("usage: xpmconv picture.xpm out.bmp|out.ico, or picture.xpm out.png SIZE");
   Picture p = read_xpm(argv[1]);
   if (png) {
      if (p.w != p.h)
         fail("a square picture is needed for an icon");
      write_png(p, size, out);
      return 0;
   }
   std::vector<uint8_t> bytes = ends_with(out, ".ico") ? to_ico(p) : to_bmp(p);
   std::ofstream f(out, std::ios::binary);
   f.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
   if (!f)
      fail("cannot write " + out);
   return 0;
}
