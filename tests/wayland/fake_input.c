/* Input for the Wayland tests on KDE: KWin's fake input (the protocol KDE Connect's
 * remote mouse uses), driven by lines read from stdin. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input *fake;

static void global(void *data, struct wl_registry *registry, uint32_t name,
                   const char *interface, uint32_t version)
{
   (void)data;
   /* Version 4: absolute motion came with 3, keys with 4. */
   if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
      fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
   (void)data;
   (void)registry;
   (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static int fail(const char *what)
{
   fprintf(stderr, "fake_input: %s\n", what);
   return 1;
}

/* Lines as the tests' other input programs read them: "absolute X Y WIDTH HEIGHT" (X,
 * Y in 0..WIDTH, 0..HEIGHT of the output), "relative DX DY", "button CODE 1|0" and
 * "key CODE 1|0" (Linux input codes). Each is answered "ok" once KWin has taken it, or
 * "error" for a line it cannot read. Arguments: the output's width and height in
 * pixels, which KWin's absolute motion is given in. */
int main(int argc, char **argv)
{
   if (argc != 3)
      return fail("usage: fake_input WIDTH HEIGHT");
   double output_w = atof(argv[1]), output_h = atof(argv[2]);
   struct wl_display *display = wl_display_connect(NULL);
   if (!display)
      return fail("no Wayland display (WAYLAND_DISPLAY)");
   struct wl_registry *registry = wl_display_get_registry(display);
   wl_registry_add_listener(registry, &registry_listener, NULL);
   wl_display_roundtrip(display);
   if (!fake)
      return fail("the compositor offers no fake input, version 4 (KWin 5.24 or later)");
   org_kde_kwin_fake_input_authenticate(fake, "tilemap-editor tests",
                                        "input for the editor's Wayland tests");

   char line[128];
   setvbuf(stdout, NULL, _IOLBF, 0);
   while (fgets(line, sizeof line, stdin)) {
      unsigned x, y, w, h, code, down;
      double dx, dy;
      if (sscanf(line, "absolute %u %u %u %u", &x, &y, &w, &h) == 4 && w && h)
         org_kde_kwin_fake_input_pointer_motion_absolute(
             fake, wl_fixed_from_double(x * output_w / w),
             wl_fixed_from_double(y * output_h / h));
      else if (sscanf(line, "relative %lf %lf", &dx, &dy) == 2)
         org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(dx),
                                                wl_fixed_from_double(dy));
      else if (sscanf(line, "button %u %u", &code, &down) == 2)
         org_kde_kwin_fake_input_button(fake, code, down);
      else if (sscanf(line, "key %u %u", &code, &down) == 2)
         org_kde_kwin_fake_input_keyboard_key(fake, code, down);
      else {
         puts("error");
         continue;
      }
      if (wl_display_roundtrip(display) < 0)
         return fail("the compositor went away");
      puts("ok");
   }
   org_kde_kwin_fake_input_destroy(fake);
   wl_display_roundtrip(display);
   wl_display_disconnect(display);
   return 0;
}
