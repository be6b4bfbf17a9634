/* A pointer and a keyboard of the Wayland tests' own, made in the compositor through the
 * virtual-pointer and virtual-keyboard protocols, driven by lines read from stdin. */
#define _GNU_SOURCE /* memfd_create */
#include "input_lines.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *pointers;
static struct zwp_virtual_keyboard_manager_v1 *keyboards;

static void global(void *data, struct wl_registry *registry, uint32_t name,
                   const char *interface, uint32_t version)
{
   (void)data;
   (void)version;
   if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
      seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
   else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
      pointers =
          wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
   else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
      keyboards =
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static int fail(const char *what)
{
   fprintf(stderr, "virtual_input: %s\n", what);
   return 1;
}

/* Milliseconds, as input events carry them. */
static uint32_t now_ms(void)
{
   struct timespec t;
   clock_gettime(CLOCK_MONOTONIC, &t);
   return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* A US keyboard's keymap, as a real keyboard gives its compositor: a keyboard must
 * have one before its first key. */
static int send_keymap(struct zwp_virtual_keyboard_v1 *keyboard)
{
   struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
   struct xkb_rule_names names = {NULL, "pc105", "us", NULL, NULL};
   struct xkb_keymap *keymap =
       context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
               : NULL;
   char *text =
       keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
   int fd = text ? memfd_create("keymap", MFD_CLOEXEC) : -1;
   size_t size = text ? strlen(text) + 1 : 0;
   int sent = fd >= 0 && write(fd, text, size) == (ssize_t)size;
   if (sent)
      zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                     size);
   if (fd >= 0)
      close(fd);
   free(text);
   xkb_keymap_unref(keymap);
   xkb_context_unref(context);
   return sent;
}

static struct zwlr_virtual_pointer_v1 *pointer;
static struct zwp_virtual_keyboard_v1 *keyboard;

static void absolute(unsigned x, unsigned y, unsigned width, unsigned height)
{
   zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
}

static void relative(double dx, double dy)
{
   zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_double(dx),
                                  wl_fixed_from_double(dy));
}

static void button(unsigned code, unsigned down)
{
   zwlr_virtual_pointer_v1_button(pointer, now_ms(), code, down);
}

static void key(unsigned code, unsigned down)
{
   zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code, down);
}

static void frame(void)
{
   zwlr_virtual_pointer_v1_frame(pointer);
}

/* Reads the tests' lines (input_lines.h) until stdin ends. */
int main(void)
{
   struct wl_display *display = input_connect(global);
   if (!display)
      return fail("no Wayland display (WAYLAND_DISPLAY)");
   if (!seat || !pointers || !keyboards)
      return fail(!seat       ? "the compositor offers no seat"
                  : !pointers ? "the compositor offers no virtual-pointer protocol"
                              : "the compositor offers no virtual-keyboard protocol");
   /* The seat named: sway 1.7's wlroots crashes on a pointer made without one. One of
    * each for the whole session, as a real desk has: wlroots 0.15 also crashes when
    * Xwayland asks again for the relative pointer of a device made after another went. */
   pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
   keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
   if (!send_keymap(keyboard))
      return fail("no keymap for the keyboard (xkbcommon)");

   const struct input_device device = {absolute, relative, button, key, frame};
   int status = input_lines(display, &device, "virtual_input");
   zwp_virtual_keyboard_v1_destroy(keyboard);
   zwlr_virtual_pointer_v1_destroy(pointer);
   wl_display_roundtrip(display);
   wl_display_disconnect(display);
   return status;
}
