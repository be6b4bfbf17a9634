/* Input for the Wayland tests on KDE: KWin's fake input (the protocol KDE Connect's
 * remote mouse uses), driven by lines read from stdin. */
#include "fake-input-client-protocol.h"
#include "input_lines.h"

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

static int fail(const char *what)
{
   fprintf(stderr, "fake_input: %s\n", what);
   return 1;
}

static double output_w, output_h; /* pixels, which KWin's absolute motion is given in */

static void absolute(unsigned x, unsigned y, unsigned width, unsigned height)
{
   org_kde_kwin_fake_input_pointer_motion_absolute(
       fake, wl_fixed_from_double(x * output_w / width),
       wl_fixed_from_double(y * output_h / height));
}

static void relative(double dx, double dy)
{
   org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(dx),
                                          wl_fixed_from_double(dy));
}

static void button(unsigned code, unsigned down)
{
   org_kde_kwin_fake_input_button(fake, code, down);
}

static void key(unsigned code, unsigned down)
{
   org_kde_kwin_fake_input_keyboard_key(fake, code, down);
}

/* Reads the tests' lines (input_lines.h) until stdin ends. Arguments: the output's width
 * and height in pixels. */
int main(int argc, char **argv)
{
   if (argc != 3)
      return fail("usage: fake_input WIDTH HEIGHT");
   output_w = atof(argv[1]);
   output_h = atof(argv[2]);
   struct wl_display *display = input_connect(global);
   if (!display)
      return fail("no Wayland display (WAYLAND_DISPLAY)");
   if (!fake)
      return fail("the compositor offers no fake input, version 4 (KWin 5.24 or later)");
   org_kde_kwin_fake_input_authenticate(fake, "tilemap-editor tests",
                                        "input for the editor's Wayland tests");

   const struct input_device device = {absolute, relative, button, key, NULL};
   int status = input_lines(display, &device, "fake_input");
   org_kde_kwin_fake_input_destroy(fake);
   wl_display_roundtrip(display);
   wl_display_disconnect(display);
   return status;
}
