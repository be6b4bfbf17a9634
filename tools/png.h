// A minimal PNG encoder for small pictures: 8-bit RGB or RGBA, no filtering, image data
// in stored (uncompressed) deflate blocks. Used for the desktop icon and for test
// screenshots.
#ifndef PNG_H
#define PNG_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace png_detail
{

inline void put_be32(std::vector<uint8_t> &b, uint32_t v)
{
   for (int i = 3; i >= 0; i--)
      b.push_back((v >> (8 * i)) & 0xff);
}

inline uint32_t crc32(const std::vector<uint8_t> &data)
{
   uint32_t c = 0xffffffffu;
   for (uint8_t byte : data) {
      c ^= byte;
      for (int k = 0; k < 8; k++)
         c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
   }
   return ~c;
}

inline void chunk(std::vector<uint8_t> &png, const char *type,
                  const std::vector<uint8_t> &body)
{
   put_be32(png, body.size());
   std::vector<uint8_t> typed(type, type + 4);
   typed.insert(typed.end(), body.begin(), body.end());
   png.insert(png.end(), typed.begin(), typed.end());
   put_be32(png, crc32(typed));
}

} // namespace png_detail

// pixels: h rows of w * channels bytes (channels 3 = RGB, 4 = RGBA), top row first.
inline std::vector<uint8_t> png_encode(int w, int h, int channels,
                                       const std::vector<uint8_t> &pixels)
{
   using namespace png_detail;
   std::vector<uint8_t> raw;
   for (int y = 0; y < h; y++) {
      raw.push_back(0); // no filter
      auto row = pixels.begin() + (size_t)y * w * channels;
      raw.insert(raw.end(), row, row + (size_t)w * channels);
   }
   std::vector<uint8_t> z = {0x78, 0x01};
   uint32_t a = 1, b = 0;
   for (uint8_t byte : raw) {
      a = (a + byte) % 65521;
      b = (b + a) % 65521;
   }
   for (size_t off = 0; off < raw.size(); off += 65535) {
      size_t len = std::min<size_t>(65535, raw.size() - off);
      z.push_back(off + len == raw.size() ? 1 : 0);
      z.push_back(len & 0xff);
      z.push_back(len >> 8);
      z.push_back(~len & 0xff);
      z.push_back((~len >> 8) & 0xff);
      z.insert(z.end(), raw.begin() + off, raw.begin() + off + len);
   }
   put_be32(z, (b << 16) | a);

   std::vector<uint8_t> ihdr;
   put_be32(ihdr, w);
   put_be32(ihdr, h);
   ihdr.insert(ihdr.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
   std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
   chunk(png, "IHDR", ihdr);
   chunk(png, "IDAT", z);
   chunk(png, "IEND", {});
   return png;
}

#endif
