/* The lines the Wayland tests' input programs read, and their answers: one reader for
 * the devices of each compositor's own protocol (input_lines.c). */
#ifndef INPUT_LINES_H
#define INPUT_LINES_H

#include <stdint.h>
#include <wayland-client.h>

/* What a compositor's devices do with each line. Positions: X, Y in 0..WIDTH,
 * 0..HEIGHT of the whole output; codes are Linux input codes (272 the left button, 273
 * the right; 1 Esc, 108 Down). frame, if set, ends each pointer line. */
struct input_device {
   void (*absolute)(unsigned x, unsigned y, unsigned width, unsigned height);
   void (*relative)(double dx, double dy);
   void (*button)(unsigned code, unsigned down);
   void (*key)(unsigned code, unsigned down);
   void (*frame)(void);
};

/* Connects to the compositor (WAYLAND_DISPLAY) and hands each global it offers to
 * global, in one round trip; NULL if there is no compositor. The programs keep every
 * global they bind: none is ever removed. */
struct wl_display *input_connect(void (*global)(void *data, struct wl_registry *registry,
                                                uint32_t name, const char *interface,
                                                uint32_t version));

/* Reads lines from stdin until it ends: "absolute X Y WIDTH HEIGHT", "relative DX DY",
 * "button CODE 1|0" and "key CODE 1|0". Each is answered "ok" once the compositor has
 * taken it (a round trip), or "error" for a line it cannot read. 0 when stdin ends; 1,
 * said on stderr under the program's name, if the compositor went away. */
int input_lines(struct wl_display *display, const struct input_device *device,
                const char *program);

#endif
