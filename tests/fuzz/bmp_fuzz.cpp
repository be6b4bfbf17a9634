// Any bytes through the BMP reader and, when it makes a picture of them, through the
// library's: the sanitizers turn a read or write outside what either owns into a crash.
#include "globals.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   install_allegro(SYSTEM_NONE, &errno, atexit);
   set_color_depth(16); // as the editor reads its images
   // The editor's window sets this; without one the library's checks want it said.
   set_color_conversion(COLORCONV_TOTAL);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   const char *why;
   BITMAP *image = bmp_read(data, size, &why);
   if (image)
      destroy_bitmap(image);
   return 0;
}
