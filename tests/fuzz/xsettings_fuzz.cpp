// Any bytes as the settings manager's XSETTINGS property, through our Allegro's reader of
// the desktop's scale: the sanitizers turn a read outside them into a crash, and a scale
// that is not a number of 0 or more stops the run too.
#include "xsettings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // A copy of exactly the bytes, as the server's reply would be: nothing after them.
   unsigned char *p = (unsigned char *)std::malloc(size ? size : 1);
   std::memcpy(p, data, size);
   double scale = _xwin_xsettings_scale(p, size);
   std::free(p);
   if (!std::isfinite(scale) || scale < 0)
      std::abort();
   return 0;
}
