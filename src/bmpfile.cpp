// BMP files as image tools write them, read in one pass over their headers and rewritten
// as the one kind the library's reader reads right: 24-bit, bottom-up, uncompressed.
#include "globals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Compression kinds, as the format names them.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5
#define BI_ALPHABITFIELDS 6
// What kinds 3 and 4 mean in an OS/2 2 header instead.
#define OS2_HUFFMAN 3
#define OS2_RLE24 4

#define FILE_HEADER 14   // bytes before the info header
#define PLAIN_HEADER 40  // the Windows 3 info header written for the library
#define PALETTE_SIZE 256 // colours at most
#define ALPHA_HALF 128   // 8-bit alpha below this is not drawn

// The info headers the editor reads, by their size field. Fields a header is too short
// to hold read as 0, so one reading serves every Windows and OS/2 2 length.
static const struct header_layout {
   unsigned long size;    // bytes, as the header's first field says
   unsigned long size_to; // and up to this, for OS/2 2 headers cut short
   bool os2_1;            // 16-bit sides and 3-byte palette colours
   bool os2_2;            // compression 3 and 4 are OS/2's Huffman and RLE24
   bool masks_inside;     // colour masks at bytes 40..51, alpha at 52..55
} HEADERS[] = {
    {12, 12, true, false, false},   // OS/2 1
    {40, 40, false, false, false},  // Windows 3: masks, if any, follow the header
    {52, 52, false, false, true},   // Windows 3 with red, green and blue masks
    {56, 56, false, false, true},   // and an alpha mask
    {108, 108, false, false, true}, // version 4: colour space and gamma, read past
    {124, 124, false, false, true}, // version 5: and a colour profile, read past
    {16, 64, false, true, false},   // OS/2 2
};

// What the conversion needs of a file, each field checked once.
struct bmp_info {
   long w, h;                 // pixels, both 1..MAX_IMAGE_SIDE
   bool top_down;             // rows stored top row first
   unsigned bits;             // per pixel: 1, 4, 8, 16, 24 or 32
   unsigned long compression; // BI_RGB, BI_RLE8, BI_RLE4 or bit fields
   uint32_t masks[4];         // red, green, blue, alpha; 16- and 32-bit pixels
   bool alpha;                // the file declares alpha: it masks pixels
   // Blue, green, red; the colours the file lacks are black.
   unsigned char palette[PALETTE_SIZE][3];
   const unsigned char *pixels, *end; // the pixel data, up to the end of the file
   unsigned long row;                 // bytes per stored row, uncompressed
};

// The little-endian field of `bytes` bytes at `at`, or 0 where p's `size` bytes end
// first.
static unsigned long field(const unsigned char *p, unsigned long size, unsigned long at,
                           int bytes)
{
   if (at + bytes > size)
      return 0;
   unsigned long v = 0;
   for (int i = bytes - 1; i >= 0; i--)
      v = v << 8 | p[at + i];
   return v;
}

static bool contiguous(uint32_t mask)
{
   if (mask == 0)
      return true;
   while (!(mask & 1))
      mask >>= 1;
   return (mask & (mask + 1)) == 0;
}

static const char *compression_problem(unsigned long compression, unsigned bits, bool os2)
{
   static char why[160];
   if (os2 && compression == OS2_HUFFMAN)
      return "it is compressed with Huffman coding (an OS/2 kind), which the editor "
             "cannot read";
   if (os2 && compression == OS2_RLE24)
      return "it is compressed as RLE24 (an OS/2 kind), which the editor cannot read";
   if (compression == BI_JPEG)
      return "it holds a JPEG picture inside the BMP file, which the editor cannot read";
   if (compression == BI_PNG)
      return "it holds a PNG picture inside the BMP file, which the editor cannot read";
   if (compression > (os2 ? OS2_RLE24 : BI_ALPHABITFIELDS)) {
      snprintf(why, sizeof why, "its compression (kind %lu) is not one BMP files use",
               compression);
      return why;
   }
   if (bits == 64)
      return "it has 64 bits per pixel, which the editor cannot read";
   if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
      snprintf(why, sizeof why, "it has %u bits per pixel, which no BMP file has", bits);
      return why;
   }
   bool fields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
   if ((compression == BI_RLE8 && bits != 8) || (compression == BI_RLE4 && bits != 4) ||
       (fields && bits != 16 && bits != 32)) {
      static const char *const names[] = {
          "", "RLE8", "RLE4", "bit fields", "", "", "bit fields with alpha"};
      snprintf(why, sizeof why,
               "its compression (%s) does not go with its %u bits per pixel",
               names[compression], bits);
      return why;
   }
   return NULL;
}

// One pass over the headers, masks and palette.
static const char *parse(const unsigned char *data, size_t size, bmp_info *bi)
{
   static char why[200];
   if (size < FILE_HEADER + 4 || data[0] != 'B' || data[1] != 'M')
      return "it is not a BMP file";
   unsigned long offset = field(data, size, 10, 4);
   unsigned long header_size = field(data, size, FILE_HEADER, 4);
   const header_layout *l = NULL;
   for (const header_layout &candidate : HEADERS)
      if (header_size >= candidate.size && header_size <= candidate.size_to) {
         l = &candidate;
         break;
      }
   if (!l) {
      snprintf(why, sizeof why,
               "its header is %lu bytes long, which is no kind of BMP header the "
               "editor knows",
               header_size);
      return why;
   }
   if (size < FILE_HEADER + header_size)
      return "it ends inside its header";
   const unsigned char *h = data + FILE_HEADER;

   long w, height;
   if (l->os2_1) {
      w = field(h, header_size, 4, 2);
      height = field(h, header_size, 6, 2);
      bi->bits = field(h, header_size, 10, 2);
   } else {
      w = (int32_t)field(h, header_size, 4, 4);
      height = (int32_t)field(h, header_size, 8, 4);
      bi->bits = field(h, header_size, 14, 2);
   }
   bi->compression = field(h, header_size, 16, 4);
   unsigned long colours_used = field(h, header_size, 32, 4);
   if (w < 1 || w > MAX_IMAGE_SIDE || height == 0 || height > MAX_IMAGE_SIDE ||
       height < -MAX_IMAGE_SIDE) {
      snprintf(why, sizeof why,
               "its header claims %ldx%ld pixels; the editor accepts 1x1 to %dx%d", w,
               height, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
      return why;
   }
   bi->w = w;
   bi->top_down = height < 0;
   bi->h = height < 0 ? -height : height;

   const char *problem = compression_problem(bi->compression, bi->bits, l->os2_2);
   if (problem)
      return problem;
   bool rle = bi->compression == BI_RLE8 || bi->compression == BI_RLE4;
   if (rle && bi->top_down)
      return "its compressed rows run top-down, which the format does not allow";

   // Colour masks: the format's defaults, or the file's own, in the header or after it.
   unsigned long end_of_masks = FILE_HEADER + header_size;
   bool fields = bi->compression == BI_BITFIELDS || bi->compression == BI_ALPHABITFIELDS;
   static const uint32_t DEFAULT16[4] = {0x7c00, 0x3e0, 0x1f, 0};
   static const uint32_t DEFAULT32[4] = {0xff0000, 0xff00, 0xff, 0};
   memcpy(bi->masks, bi->bits == 16 ? DEFAULT16 : DEFAULT32, sizeof bi->masks);
   if (fields) {
      const unsigned char *m = h + 40;
      unsigned long m_size = header_size - 40;
      if (!l->masks_inside) {
         m = data + end_of_masks;
         m_size = bi->compression == BI_ALPHABITFIELDS ? 16 : 12;
         end_of_masks += m_size;
         if (size < end_of_masks)
            return "it ends inside its colour masks";
      }
      for (int c = 0; c < 4; c++)
         bi->masks[c] = field(m, m_size, 4 * c, 4);
      for (int c = 0; c < 4; c++)
         if (!contiguous(bi->masks[c]) || (bi->bits == 16 && bi->masks[c] > 0xffff)) {
            snprintf(why, sizeof why,
                     "its colour masks (%08x %08x %08x %08x) are not each one run of "
                     "bits inside a %u-bit pixel",
                     bi->masks[0], bi->masks[1], bi->masks[2], bi->masks[3], bi->bits);
            return why;
         }
   }
   bi->alpha = fields && bi->masks[3] != 0;

   if (offset < end_of_masks || offset > size) {
      snprintf(why, sizeof why,
               "its pixel data offset (%lu) is not between the end of its header (%lu) "
               "and the end of the file (%lu)",
               offset, end_of_masks, (unsigned long)size);
      return why;
   }

   // The palette runs from the masks to the pixels; what it lacks is black.
   memset(bi->palette, 0, sizeof bi->palette);
   if (bi->bits <= 8) {
      if (colours_used > PALETTE_SIZE) {
         snprintf(why, sizeof why,
                  "its palette claims %lu colours, and a BMP palette holds at most %d",
                  colours_used, PALETTE_SIZE);
         return why;
      }
      unsigned long entry = l->os2_1 ? 3 : 4;
      unsigned long colours = colours_used ? colours_used : 1ul << bi->bits;
      if (colours > (offset - end_of_masks) / entry)
         colours = (offset - end_of_masks) / entry;
      for (unsigned long i = 0; i < colours; i++)
         memcpy(bi->palette[i], data + end_of_masks + i * entry, 3);
   }

   bi->pixels = data + offset;
   bi->end = data + size;
   bi->row = (bi->w * bi->bits + 31) / 32 * 4;
   if (!rle && (unsigned long)(bi->end - bi->pixels) < bi->row * bi->h) {
      snprintf(why, sizeof why, "its pixels are cut short: %lu bytes of %lu",
               (unsigned long)(bi->end - bi->pixels), bi->row * bi->h);
      return why;
   }
   return NULL;
}

// Decodes RLE8 or RLE4 into one palette index a pixel, bottom row first. A run that
// passes the row's end is cut there (encoders leave a pixel of slack); what the stream
// skips, or leaves after an early end of picture, stays index 0.
static const char *rle_decode(const bmp_info *bi, unsigned char *index)
{
   static const char outside[] = "its compressed pixels run outside the picture";
   static const char short_stream[] = "its compressed pixels end before the picture does";
   bool four = bi->compression == BI_RLE4;
   const unsigned char *p = bi->pixels, *end = bi->end;
   long w = bi->w, h = bi->h, x = 0, y = 0;
   for (;;) {
      if (end - p < 2)
         return y >= h || (y == h - 1 && x == w) ? NULL : short_stream;
      unsigned count = p[0], val = p[1];
      p += 2;
      if (count > 0) { // count pixels of one index, or of two alternating nibbles
         if (y >= h)
            return outside;
         for (unsigned i = 0; i < count && x < w; i++, x++)
            index[y * w + x] = !four ? val : i & 1 ? val & 15 : val >> 4;
      } else if (val == 0) { // end of the row
         x = 0;
         y++;
      } else if (val == 1) { // end of the picture
         return NULL;
      } else if (val == 2) { // move right and up
         if (end - p < 2)
            return short_stream;
         x += p[0];
         y += p[1];
         p += 2;
         if (x > w || y >= h)
            return outside;
      } else { // val pixels stored as they are, padded to 16 bits
         long bytes = four ? (val + 3) / 4 * 2 : val + (val & 1);
         if (y >= h)
            return outside;
         if (end - p < bytes)
            return short_stream;
         for (unsigned i = 0; i < val && x < w; i++, x++)
            index[y * w + x] = !four ? p[i] : i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4;
         p += bytes;
      }
   }
}

// Where a mask's bits sit and how to widen them to 8: by repeating them (5 bits abcde
// become abcdeabc), as image tools do; a wider channel keeps its top 8 bits.
struct channel {
   int shift;               // of the channel's lowest bit, plus any bits beyond 8
   uint32_t mask;           // the channel's bits, after the shift
   unsigned char wide[256]; // 8-bit value of each channel value
};

static void channel_of(uint32_t mask, channel *c)
{
   int low = 0, bits = 0;
   while (mask && !(mask >> low & 1))
      low++;
   while (low + bits < 32 && mask >> (low + bits) & 1)
      bits++;
   c->shift = low + (bits > 8 ? bits - 8 : 0);
   if (bits > 8)
      bits = 8;
   c->mask = (1u << bits) - 1;
   for (unsigned v = 0; v <= c->mask; v++) {
      unsigned wide = 0;
      for (int filled = 0; bits && filled < 8; filled += bits)
         wide |= (v << (8 - bits)) >> filled;
      c->wide[v] = wide;
   }
}

// One stored row (or row of decoded indices) as 24-bit blue, green, red.
static void convert_row(const bmp_info *bi, const channel *ch, const unsigned char *in,
                        bool decoded, unsigned char *out)
{
   for (long x = 0; x < bi->w; x++, out += 3) {
      if (bi->bits <= 8) {
         unsigned i = decoded || bi->bits == 8 ? in[x]
                      : bi->bits == 4          ? in[x / 2] >> (x & 1 ? 0 : 4) & 15
                                               : in[x / 8] >> (7 - x % 8) & 1;
         memcpy(out, bi->palette[i], 3);
      } else if (bi->bits == 24) {
         memcpy(out, in + 3 * x, 3);
      } else {
         uint32_t v = bi->bits == 16
                          ? in[2 * x] | in[2 * x + 1] << 8
                          : in[4 * x] | in[4 * x + 1] << 8 | in[4 * x + 2] << 16 |
                                (uint32_t)in[4 * x + 3] << 24;
         if (bi->alpha && ch[3].wide[v >> ch[3].shift & ch[3].mask] < ALPHA_HALF) {
            out[0] = 255, out[1] = 0, out[2] = 255; // bright pink: not drawn
            continue;
         }
         for (int c = 0; c < 3; c++)
            out[2 - c] = ch[c].wide[v >> ch[c].shift & ch[c].mask];
      }
   }
}

static void put32(unsigned char *p, uint32_t v)
{
   for (int i = 0; i < 4; i++)
      p[i] = v >> (8 * i);
}

// The picture as a 24-bit bottom-up BMP, in memory the caller frees; NULL if none.
static unsigned char *plain_bmp(const bmp_info *bi, const unsigned char *index,
                                size_t *size)
{
   unsigned long row = (bi->w * 3 + 3) / 4 * 4;
   unsigned long offset = FILE_HEADER + PLAIN_HEADER;
   *size = offset + row * bi->h;
   unsigned char *out = (unsigned char *)calloc(*size, 1);
   if (!out)
      return NULL;
   out[0] = 'B', out[1] = 'M';
   put32(out + 2, *size);
   put32(out + 10, offset);
   put32(out + 14, PLAIN_HEADER);
   put32(out + 18, bi->w);
   put32(out + 22, bi->h);
   out[26] = 1;  // planes
   out[28] = 24; // bits per pixel
   put32(out + 34, row * bi->h);

   channel ch[4];
   for (int c = 0; c < 4; c++)
      channel_of(bi->masks[c], &ch[c]);
   for (long y = 0; y < bi->h; y++) { // y counts rows from the bottom
      const unsigned char *in =
          index ? index + y * bi->w
                : bi->pixels + (bi->top_down ? bi->h - 1 - y : y) * bi->row;
      convert_row(bi, ch, in, index != NULL, out + offset + y * row);
   }
   return out;
}

// A packfile that reads from memory.
struct memory_file {
   const unsigned char *data;
   long size, pos;
};

static int mem_fclose(void *)
{
   return 0;
}

static int mem_getc(void *userdata)
{
   memory_file *m = (memory_file *)userdata;
   return m->pos < m->size ? m->data[m->pos++] : EOF;
}

static int mem_ungetc(int c, void *userdata)
{
   memory_file *m = (memory_file *)userdata;
   if (m->pos == 0 || m->data[m->pos - 1] != (unsigned char)c)
      return EOF;
   m->pos--;
   return c;
}

static long mem_fread(void *p, long n, void *userdata)
{
   memory_file *m = (memory_file *)userdata;
   if (n > m->size - m->pos)
      n = m->size - m->pos;
   memcpy(p, m->data + m->pos, n);
   m->pos += n;
   return n;
}

static int mem_putc(int, void *)
{
   return EOF;
}

static long mem_fwrite(const void *, long, void *)
{
   return 0;
}

static int mem_fseek(void *userdata, int offset)
{
   memory_file *m = (memory_file *)userdata;
   if (offset < 0 || offset > m->size - m->pos)
      return -1;
   m->pos += offset;
   return 0;
}

static int mem_feof(void *userdata)
{
   memory_file *m = (memory_file *)userdata;
   return m->pos >= m->size;
}

static int mem_ferror(void *)
{
   return 0;
}

static const PACKFILE_VTABLE memory_vtable = {mem_fclose, mem_getc, mem_ungetc,
                                              mem_fread,  mem_putc, mem_fwrite,
                                              mem_fseek,  mem_feof, mem_ferror};

BITMAP *bmp_read(const unsigned char *data, size_t size, const char **why)
{
   static const char no_memory[] = "there is not enough memory to read it";
   bmp_info bi;
   *why = parse(data, size, &bi);
   if (*why)
      return NULL;
   unsigned char *index = NULL;
   if (bi.compression == BI_RLE8 || bi.compression == BI_RLE4) {
      index = (unsigned char *)calloc(bi.w * bi.h, 1);
      if (!index) {
         *why = no_memory;
         return NULL;
      }
      *why = rle_decode(&bi, index);
   }
   size_t plain_size = 0;
   unsigned char *plain = *why ? NULL : plain_bmp(&bi, index, &plain_size);
   free(index);
   if (!plain) {
      if (!*why)
         *why = no_memory;
      return NULL;
   }

   memory_file m = {plain, (long)plain_size, 0};
   PACKFILE *f = pack_fopen_vtable(&memory_vtable, &m);
   BITMAP *image = NULL;
   if (f) {
      PALETTE pal; // unused by a 24-bit file, but the reader may look at it
      memset(pal, 0, sizeof pal);
      image = load_bmp_pf(f, pal);
      pack_fclose(f);
   }
   free(plain);
   if (!image)
      *why = f ? "the Allegro library could not read it" : no_memory;
   return image;
}
