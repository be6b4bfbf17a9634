// BMP files checked in full before the library reads them, then read from those same
// bytes in memory: the library's reader trusts sizes, offsets and compressed runs.
#include "globals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Compression kinds.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3

// Byte offsets and sizes fixed by the format.
#define FILE_HEADER 14
#define WIN_HEADER 40
#define OS2_HEADER 12
#define BITFIELD_MASKS 12

static unsigned word_at(const unsigned char *p)
{
   return p[0] | p[1] << 8;
}

static unsigned long long_at(const unsigned char *p)
{
   return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
          (unsigned long)p[3] << 24;
}

// Walks a compressed stream as the library's decoder does (rows bottom-up, a pass per
// row) and refuses any run, absolute run or displacement that leaves the w x h picture,
// and a stream that ends before the decoder would stop.
static const char *rle_problem(const unsigned char *p, const unsigned char *end, long w,
                               long h, bool four_bit)
{
   static const char outside[] = "its compressed pixels run outside the picture";
   static const char short_stream[] = "its compressed pixels end before the picture does";
   for (long line = h - 1; line >= 0; line--) {
      long pos = 0;
      for (;;) {
         if (end - p < 2)
            return short_stream;
         unsigned count = p[0], val = p[1];
         p += 2;
         if (count > 0) { // a run of count pixels
            if (pos + count > w)
               return outside;
            pos += count;
         } else if (val == 0) { // end of the row
            break;
         } else if (val == 1) { // end of the picture
            return NULL;
         } else if (val == 2) { // move right and up
            if (end - p < 2)
               return short_stream;
            pos += p[0];
            line -= p[1];
            p += 2;
            if (pos > w || line < 0)
               return outside;
         } else { // val pixels stored as they are, padded to 16 bits
            long bytes = four_bit ? (val + 3) / 4 * 2 : val + (val & 1);
            if (pos + val > w)
               return outside;
            if (end - p < bytes)
               return short_stream;
            p += bytes;
            pos += val;
         }
      }
   }
   return NULL; // the decoder stops once the last row is done
}

// What the library's reader takes from a file's headers.
struct bmp_layout {
   long w, h;     // pixels; h < 0: rows stored top-down
   unsigned bits; // per pixel
   unsigned compression;
   unsigned long start; // where the reader starts on the pixels, bytes into the file
   unsigned long row;   // bytes per stored row, uncompressed
};

static const char *layout_problem(const unsigned char *data, size_t size, bmp_layout *l)
{
   static char why[160];
   if (size < FILE_HEADER + 4 || data[0] != 'B' || data[1] != 'M')
      return "it is not a BMP file";
   unsigned long offset = long_at(data + 10);
   unsigned long header = long_at(data + FILE_HEADER);
   if (header == WIN_HEADER && size >= FILE_HEADER + WIN_HEADER) {
      l->w = (int32_t)long_at(data + 18);
      l->h = (int32_t)long_at(data + 22);
      l->bits = word_at(data + 28);
      l->compression = long_at(data + 30);
   } else if (header == OS2_HEADER && size >= FILE_HEADER + OS2_HEADER) {
      l->w = word_at(data + 18);
      l->h = word_at(data + 20);
      l->bits = word_at(data + 24);
      l->compression = BI_RGB;
   } else if (header == WIN_HEADER || header == OS2_HEADER) {
      return "it ends inside its header";
   } else {
      return "its header is of a kind the editor cannot read (only Windows 3 and OS/2 1 "
             "BMP headers)";
   }
   long w = l->w, h = l->h;
   unsigned bits = l->bits, compression = l->compression;

   if (w < 1 || w > MAX_IMAGE_SIDE || h == 0 || h > MAX_IMAGE_SIDE ||
       h < -MAX_IMAGE_SIDE) {
      snprintf(why, sizeof why,
               "its header claims %ldx%ld pixels; the editor accepts 1x1 to %dx%d", w, h,
               MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
      return why;
   }
   if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
      snprintf(why, sizeof why, "it has %u bits per pixel, which no BMP file has", bits);
      return why;
   }
   if (compression > BI_BITFIELDS || (compression == BI_RLE8 && bits != 8) ||
       (compression == BI_RLE4 && bits != 4) ||
       (compression == BI_BITFIELDS && bits != 16 && bits != 32)) {
      snprintf(why, sizeof why,
               "its compression (kind %u at %u bits per pixel) is not one the editor can "
               "read",
               compression, bits);
      return why;
   }
   if ((compression == BI_RLE8 || compression == BI_RLE4) && h < 0)
      return "its compressed rows run top-down, which the format does not allow";

   // Where the library starts reading pixels: after the three masks of a bit-field file,
   // else after the palette, which runs up to the offset the file header gives.
   unsigned long start = FILE_HEADER + header;
   if (offset < start || offset > size) {
      snprintf(why, sizeof why,
               "its pixel data offset (%lu) is not between the end of its header (%lu) "
               "and the end of the file (%lu)",
               offset, start, (unsigned long)size);
      return why;
   }
   if (compression == BI_BITFIELDS) {
      if (size < start + BITFIELD_MASKS)
         return "it ends inside its colour masks";
      unsigned long red = long_at(data + start), blue = long_at(data + start + 8);
      int mask_bits = (blue == 0x1f && (red == 0x7c00 || red == 0xf800)) ? 16
                      : (blue == 0xff && red == 0xff0000)                ? 32
                                                                         : 0;
      if (mask_bits != (int)bits)
         return "its colour masks are not ones the editor can read";
      start += BITFIELD_MASKS;
   } else {
      start = offset;
   }
   l->start = start;
   l->row = (w * bits + 31) / 32 * 4;
   return NULL;
}

const char *bmp_problem(const unsigned char *data, size_t size)
{
   static char why[80];
   bmp_layout l;
   const char *problem = layout_problem(data, size, &l);
   if (problem)
      return problem;
   if (l.compression == BI_RLE8 || l.compression == BI_RLE4)
      return rle_problem(data + l.start, data + size, l.w, l.h, l.compression == BI_RLE4);
   unsigned long need = l.row * (l.h < 0 ? -l.h : l.h);
   if (size - l.start < need) {
      snprintf(why, sizeof why, "its pixels are cut short: %lu bytes of %lu",
               size - l.start, need);
      return why;
   }
   return NULL;
}

// A packfile that reads from memory, so the library reads exactly the bytes checked.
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

BITMAP *bmp_read(const unsigned char *data, size_t size)
{
   // Where long is 64 bits the library reads a negative height as a huge one, so top-down
   // rows are handed to it bottom-up.
   bmp_layout l;
   unsigned char *flipped = NULL;
   if (!layout_problem(data, size, &l) && l.h < 0) {
      flipped = (unsigned char *)malloc(size);
      if (!flipped)
         return NULL;
      memcpy(flipped, data, size);
      unsigned long height = -l.h;
      flipped[22] = height & 0xff;
      flipped[23] = height >> 8;
      flipped[24] = flipped[25] = 0;
      for (unsigned long y = 0; y < height; y++)
         memcpy(flipped + l.start + y * l.row, data + l.start + (height - 1 - y) * l.row,
                l.row);
      data = flipped;
   }

   memory_file m = {data, (long)size, 0};
   PACKFILE *f = pack_fopen_vtable(&memory_vtable, &m);
   if (!f) {
      free(flipped);
      return NULL;
   }
   // The reader fills only the file's own colours, then converts with all 256.
   PALETTE pal;
   memset(pal, 0, sizeof pal);
   BITMAP *image = load_bmp_pf(f, pal);
   pack_fclose(f);
   free(flipped);
   return image;
}
