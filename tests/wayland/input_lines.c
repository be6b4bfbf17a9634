/* The Wayland tests' input programs' one reader of their lines: each line to the
 * compositor's devices, answered once the compositor has taken it. */
#include "input_lines.h"

#include <stdio.h>
#include <string.h>

/* libwayland aborts when an event arrives for a NULL handler, so this one must exist though it has
   nothing to do. */
static void global_removed(void *data, struct wl_registry *registry, uint32_t name)
{
   (void)data;
   (void)registry;
   (void)name;
}

struct wl_display *input_connect(void (*global)(void *data, struct wl_registry *registry,
                                                uint32_t name, const char *interface,
                                                uint32_t version))
{
   static struct wl_registry_listener listener; /* the registry keeps it */
   struct wl_display *display = wl_display_connect(NULL);
   if (!display)
      return NULL;
   listener.global = global;
   listener.global_remove = global_removed;
   wl_registry_add_listener(wl_display_get_registry(display), &listener, NULL);
   /* The registry's globals arrive as events, dispatched within this round trip; fake_input checks
      what it bound as soon as this function returns. */
   wl_display_roundtrip(display);
   return display;
}

int input_lines(struct wl_display *display, const struct input_device *device,
                const char *program)
{
   char line[128];
   /* Into a pipe stdout would be fully buffered: the "ok" would stay here while wl_input waits for
      it, and both sides would hang. */
   setvbuf(stdout, NULL, _IOLBF, 0);
   while (fgets(line, sizeof line, stdin)) {
      unsigned x, y, w, h, code, down;
      double dx, dy;
      /* A zero width or height matches no other form either, so it ends as "error" and never
         reaches the devices' division by it. */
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
      /* Also flushes the requests queued above; a protocol error they caused makes it negative
         too. */
      if (wl_display_roundtrip(display) < 0) {
         fprintf(stderr, "%s: the compositor went away\n", program);
         return 1;
      }
      puts("ok");
   }
   return 0;
}
