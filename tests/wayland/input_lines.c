/* The Wayland tests' input programs' one reader of their lines: each line to the
 * compositor's devices, answered once the compositor has taken it. */
#include "input_lines.h"

#include <stdio.h>
#include <string.h>

void input_global_removed(void *data, struct wl_registry *registry, uint32_t name)
{
   (void)data;
   (void)registry;
   (void)name;
}

int input_lines(struct wl_display *display, const struct input_device *device,
                const char *program)
{
   char line[128];
   setvbuf(stdout, NULL, _IOLBF, 0);
   while (fgets(line, sizeof line, stdin)) {
      unsigned x, y, w, h, code, down;
      double dx, dy;
      if (sscanf(line, "absolute %u %u %u %u", &x, &y, &w, &h) == 4 && w && h)
         device->absolute(x, y, w, h);
      else if (sscanf(line, "relative %lf %lf", &dx, &dy) == 2)
         device->relative(dx, dy);
      else if (sscanf(line, "button %u %u", &code, &down) == 2)
         device->button(code, down);
      else if (sscanf(line, "key %u %u", &code, &down) == 2)
         device->key(code, down);
      else {
         puts("error");
         continue;
      }
      if (device->frame && strncmp(line, "key", 3) != 0)
         device->frame();
      if (wl_display_roundtrip(display) < 0) {
         fprintf(stderr, "%s: the compositor went away\n", program);
         return 1;
      }
      puts("ok");
   }
   return 0;
}
