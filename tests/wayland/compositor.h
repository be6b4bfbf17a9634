// A Wayland compositor for the Wayland tests, headless, with its Xwayland made the
// harness's display and its own input devices the harness's input (compositor.cpp).
#ifndef COMPOSITOR_H
#define COMPOSITOR_H

#include <string>

// The compositor's one output: the whole layout, in pixels, as absolute motion spans it.
constexpr int WL_WIDTH = 800, WL_HEIGHT = 600;

// Starts a compositor with Xwayland, once per process, and gives the harness its display
// and its input: absolute and relative motion, buttons and keys. Throws if it cannot.
// "sway": wlroots' headless backend, pixman renderer, as an unprivileged user when run
// as root (sway refuses root); input through a virtual pointer and keyboard
// (tests/wayland/virtual_input.c). "mutter": headless with a virtual monitor, in a
// private D-Bus session with PipeWire; input through a remote desktop session
// (tests/wayland/remote_desktop.c), as GNOME's Remote Desktop sends it. "kwin": on a
// virtual framebuffer; input through its fake input (tests/wayland/fake_input.c), as KDE
// Connect's remote mouse sends it. "sway@2", "kwin@2": the compositor with its output at
// scale 2, the layout still WL_WIDTH x WL_HEIGHT, X11 windows scaled by the compositor;
// "kwin-self@2": the same under KWin, X11 programs left to scale themselves;
// "mutter@2": mutter's monitor at scale 2, which it lays out in the monitor's own
// pixels, twice the layout's each way; "mutter-logical@2": laid out in the desktop's
// pixels, X11 windows scaled by mutter; "mutter-native@2": that, X11 programs left to
// scale themselves.
void wl_start(const std::string &compositor);
// Says the desktop's scale to X11 programs as the desktop's session does: under mutter
// GNOME's settings daemon, in XSETTINGS, the scale mutter gives it; where KWin leaves
// X11 programs to scale themselves, Plasma's, in the Xft.dpi resource; else nothing.
void wl_session_says_scale();
// Xwayland's pixels to a pixel of the layout: 2 where X11 programs scale themselves (for
// mutter's settings, as this release's mutter does with them).
int wl_x_per_layout();
// Sends a line to the compositor's input program and waits until the compositor has
// taken it: "absolute X Y W H", "relative DX DY", "button CODE 1|0", "key CODE 1|0".
void wl_input(const std::string &line);

// Moves the compositor's pointer to the layout's pixel (x, y) by absolute motion, as a
// tablet, a touch screen or a remote desktop does; the harness's moves come here.
void wl_point_at(int x, int y);

#endif
