// The harness's private X server: Xvfb on a free display, a window manager when asked,
// windows found by name, synthetic input through XTest, and the pixels read back.
#include "xh_platform.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <poll.h>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

static pid_t wm_pid = -1; // the window manager, while one runs

static pid_t server_pid = -1, owner_pid = -1; // owner: the process that started it
static Display *dpy = nullptr;
static std::string display_name;
static xh_input given_input; // a server's own input, if it is not ours (xh_use_display)

static void stop_server()
{
   if (getpid() != owner_pid) // a forked child (a death test) leaves the server be
      return;
   xh_stop_window_manager();
   xh_platform_stopping();
   if (dpy)
      XCloseDisplay(dpy);
   dpy = nullptr;
   if (server_pid > 0) {
      kill(server_pid, SIGTERM);
      waitpid(server_pid, nullptr, 0);
   }
   server_pid = -1;
}

// Windows come and go under the tests' feet (a program closing its window as it fails):
// a request on a vanished window is an answer, not a reason to end the test run.
static int ignore_x_error(Display *, XErrorEvent *)
{
   return 0;
}

// The window a property of w names, or 0.
static Window names(Display *d, Window w, const char *property)
{
   Atom type;
   int format;
   unsigned long n, left;
   unsigned char *data = nullptr;
   Window named = 0;
   if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1, False, XA_WINDOW,
                          &type, &format, &n, &left, &data) == Success &&
       n == 1)
      named = *(Window *)data;
   if (data)
      XFree(data);
   return named;
}

Window xh_root_names(const char *property)
{
   Display *d = xh_display();
   return names(d, DefaultRootWindow(d), property);
}

void xh_start_window_manager()
{
   std::string disp = "DISPLAY=" + display_name;
   wm_pid = xh_fork();
   if (wm_pid == 0) {
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      putenv(const_cast<char *>(disp.c_str()));
      execlp("openbox", "openbox", "--sm-disable", (char *)nullptr);
      _exit(127);
   }
   bool running = xh_wait_until(
       [] { return xh_root_names("_NET_SUPPORTING_WM_CHECK") != 0; }, XH_START_SECONDS);
   if (!running)
      throw std::runtime_error("the window manager (openbox) did not start");
}

void xh_stop_window_manager()
{
   if (wm_pid > 0) {
      kill(wm_pid, SIGTERM);
      waitpid(wm_pid, nullptr, 0);
      // Its announcement stays on the root window; the next one must make its own.
      XDeleteProperty(dpy, DefaultRootWindow(dpy),
                      XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False));
      XSync(dpy, False);
   }
   wm_pid = -1;
}

// Starts Xvfb on a free display, with that many screens alike, or, with nested, Xephyr:
// a server whose screen is a window of the harness's, and can change its size as a
// monitor's does. Its process id, and its display's number in number.
static pid_t start_xvfb(std::string &number, int screens = 1,
                        const char *nested = nullptr)
{
   int fds[2];
   if (pipe(fds) != 0)
      throw std::runtime_error("pipe failed");
   pid_t pid = xh_fork();
   if (pid == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      // -displayfd: the server picks a free display and writes its number to fd.
      // A screen a window at 3x fits where a test says a desktop's scale.
      const char *size = getenv("XH_SCREEN");
      std::string screen = size ? size : getenv("XH_DESKTOP") ? "1920x1080" : "640x480";
      screen += "x24";
      std::vector<std::string> args{
          nested ? "Xephyr" : "Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-noreset"};
      for (int i = 0; i < screens && !nested; i++)
         args.insert(args.end(), {"-screen", std::to_string(i), screen});
      if (nested) {
         args.insert(args.end(), {"-screen", nested});
         setenv("DISPLAY", display_name.c_str(), 1);
      }
      std::vector<char *> argv;
      for (std::string &a : args)
         argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
   }
   close(fds[1]);
   // Read up to the newline: the server fails if the pipe closes before it is done.
   number.clear();
   char c;
   while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
   close(fds[0]);
   if (number.empty())
      throw std::runtime_error(
          nested ? "Xephyr did not start (is xserver-xephyr installed?)"
                 : "Xvfb did not start (is the xvfb package installed?)");
   return pid;
}

// --- the desktop's scale, said as desktops say it
// ---------------------------------------

static int expected_scale = -1; // -1: not yet read from XH_SCALE
static Window xsettings_window = 0;
static long uneven_squares = 0;

int xh_scale()
{
   if (expected_scale < 0) {
      // XH_DESKTOP's last field.
      const char *desktop = getenv("XH_DESKTOP");
      const char *n = desktop ? strrchr(desktop, ':') : nullptr;
      expected_scale = n ? atoi(n + 1) : 1;
   }
   return expected_scale;
}

void xh_expect_scale(int n)
{
   expected_scale = n;
}

long xh_uneven_squares()
{
   return uneven_squares;
}

// As xrdb writes them, for every screen: on screen 0's root window.
static void set_resources(Display *d, const std::string &resources)
{
   Window root = RootWindow(d, 0);
   if (resources.empty())
      XDeleteProperty(d, root, XA_RESOURCE_MANAGER);
   else
      XChangeProperty(d, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      (const unsigned char *)resources.data(), (int)resources.size());
   XSync(d, False);
}

void xh_set_resources(const std::string &resources)
{
   set_resources(xh_display(), resources);
}

void xh_set_xft_dpi(int dpi)
{
   // As xrdb leaves it: other resources beside it, one per line.
   xh_set_resources(dpi <= 0 ? ""
                             : "Xcursor.size:\t24\nXft.dpi:\t" + std::to_string(dpi) +
                                   "\nXft.antialias:\t1\n");
}

// An XSETTINGS property as GNOME's settings daemon writes it, least significant byte
// first as on a PC, or most significant first as a manager on a big-endian machine does:
// a string first, then the window scale and the font DPI in 1024ths.
static std::string xsettings_property(int scale, unsigned serial, bool msb_first)
{
   std::string p;
   auto card = [&](uint32_t v, int size) {
      for (int i = 0; i < size; i++)
         p += (char)(v >> (8 * (msb_first ? size - 1 - i : i)));
   };
   auto card32 = [&](uint32_t v) { card(v, 4); };
   auto header = [&](int type, const std::string &name) {
      p += (char)type;
      p += '\0';
      card((uint32_t)name.size(), 2);
      p += name;
      p.append((4 - name.size() % 4) % 4, '\0');
      card32(0); // last change serial
   };
   p += msb_first ? (char)MSBFirst : (char)LSBFirst;
   p.append(3, '\0');
   card32(serial);
   card32(3);
   header(1, "Net/ThemeName");
   card32(7);
   p += "Adwaita";
   p += '\0';
   header(0, "Gdk/WindowScalingFactor");
   card32((uint32_t)scale);
   header(0, "Xft/DPI");
   card32((uint32_t)(96 * 1024 * scale));
   return p;
}

void xh_set_xsettings_raw(const std::string &property)
{
   Display *d = xh_display();
   Atom selection = XInternAtom(d, "_XSETTINGS_S0", False);
   Atom settings = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
   bool starting = !xsettings_window;
   if (starting)
      xsettings_window =
          XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
   XChangeProperty(d, xsettings_window, settings, settings, 8, PropModeReplace,
                   (const unsigned char *)property.data(), (int)property.size());
   if (starting) {
      // A manager starts as GNOME's settings daemon does: it takes the selection, then
      // tells the root window's listeners with a MANAGER message.
      XSetSelectionOwner(d, selection, xsettings_window, CurrentTime);
      XEvent e = {};
      e.xclient.type = ClientMessage;
      e.xclient.window = DefaultRootWindow(d);
      e.xclient.message_type = XInternAtom(d, "MANAGER", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = CurrentTime;
      e.xclient.data.l[1] = (long)selection;
      e.xclient.data.l[2] = (long)xsettings_window;
      XSendEvent(d, DefaultRootWindow(d), False, StructureNotifyMask, &e);
   }
   XSync(d, False);
}

void xh_set_xsettings_scale(int scale, bool msb_first)
{
   static unsigned serial = 0;
   if (scale > 0)
      return xh_set_xsettings_raw(xsettings_property(scale, ++serial, msb_first));
   if (xsettings_window) {
      Display *d = xh_display();
      XDestroyWindow(d, xsettings_window); // the selection goes with it
      XSync(d, False);
      xsettings_window = 0;
   }
}

// XH_DESKTOP: "xft-dpi:V:N", "xsettings:V:N", "gdk-scale:V:N" or, for the Windows
// program, "windows-dpi:V:N", said before any program starts; the window must then be at
// N times its size.
static void say_desktop_scale(const char *desktop)
{
   if (!desktop)
      return;
   std::string how(desktop);
   size_t colon = how.find(':'), last = how.rfind(':');
   if (colon == std::string::npos || colon == last)
      throw std::runtime_error("XH_DESKTOP: not WAY:VALUE:SCALE: " + how);
   std::string kind = how.substr(0, colon);
   std::string value = how.substr(colon + 1, last - colon - 1);
   if (kind == "xft-dpi")
      xh_set_xft_dpi(atoi(value.c_str()));
   else if (kind == "xsettings")
      xh_set_xsettings_scale(atoi(value.c_str()));
   else if (kind == "gdk-scale")
      setenv("GDK_SCALE", value.c_str(), 1); // every program started inherits it
   else if (kind == "windows-dpi")
      ; // the Windows program's, said in its prefix (tests/wine/wine_prefix.cpp)
   else
      throw std::runtime_error("XH_DESKTOP: not a way to say the scale: " + how);
}

// The editor's window at n times its size, as the editor's pixels: each n x n square must
// be of one colour, and one that is not is counted (xh_uneven_squares, or uneven).
static xh_image in_editor_pixels(const xh_image &big, int n,
                                 long &uneven = uneven_squares)
{
   xh_image img;
   img.w = big.w / n;
   img.h = big.h / n;
   img.px.resize(img.w * img.h);
   for (int y = 0; y < img.h; y++)
      for (int x = 0; x < img.w; x++) {
         unsigned c = big.at(x * n, y * n);
         bool even = true;
         for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++)
               even &= big.at(x * n + i, y * n + j) == c;
         uneven += !even;
         img.px[y * img.w + x] = c;
      }
   return img;
}

// Whether a window of that size is the editor's at the scale the test expects.
static bool scaled_editor(int w, int h)
{
   int n = xh_scale();
   return n > 1 && w == XH_EDITOR_W * n && h == XH_EDITOR_H * n;
}

void xh_use_display(const std::string &name, const xh_input &input)
{
   display_name = name;
   given_input = input;
}

Display *xh_display()
{
   if (dpy)
      return dpy;
   owner_pid = getpid();
   if (!given_input.move) {
      std::string number;
      server_pid = start_xvfb(number);
      display_name = ":" + number;
   }
   static bool registered = (atexit(stop_server), true);
   (void)registered;
   // The server may still be tidying the socket of an earlier one on the same display,
   // or, one started elsewhere, be still starting.
   xh_wait_until([] { return (dpy = XOpenDisplay(display_name.c_str())) != nullptr; },
                 XH_START_SECONDS);
   if (!dpy) {
      stop_server();
      throw std::runtime_error("cannot connect to the X server at " + display_name);
   }
   XSetErrorHandler(ignore_x_error);
   int ev, er, major, minor;
   if (!given_input.move && !XTestQueryExtension(dpy, &ev, &er, &major, &minor))
      throw std::runtime_error("Xvfb lacks the XTEST extension");
   xh_platform_started();
   say_desktop_scale(getenv("XH_DESKTOP"));
   return dpy;
}

long xh_changes_while_still(Window win, double seconds)
{
   Display *d = XOpenDisplay(xh_display_name().c_str());
   int damage_event, error_base;
   if (!d)
      throw std::runtime_error("cannot connect again to the X server");
   if (!XDamageQueryExtension(d, &damage_event, &error_base)) {
      XCloseDisplay(d);
      throw std::runtime_error("the X server lacks the DAMAGE extension");
   }
   Damage damage = XDamageCreate(d, win, XDamageReportRawRectangles);
   XSync(d, False);
   typedef std::chrono::steady_clock clock;
   auto seconds_since = [](clock::time_point t) {
      return std::chrono::duration<double>(clock::now() - t).count();
   };
   // Changes within the time left of a span that began at t0.
   auto changes_within = [&](clock::time_point t0, double span) {
      long changes = 0;
      for (double left = span; left > 0; left = span - seconds_since(t0)) {
         while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            changes += e.type == damage_event + XDamageNotify;
         }
         pollfd fd = {ConnectionNumber(d), POLLIN, 0};
         poll(&fd, 1, (int)(left * 1000) + 1);
      }
      return changes;
   };
   long counted = -1;
   for (auto start = clock::now(); seconds_since(start) < XH_ANSWER_SECONDS;)
      if (changes_within(clock::now(), 0.1) == 0) {
         counted = changes_within(clock::now(), seconds);
         break;
      }
   XDamageDestroy(d, damage);
   XCloseDisplay(d);
   return counted;
}

std::string xh_display_name()
{
   xh_display();
   return display_name;
}

int xh_server_pid()
{
   xh_display();
   return server_pid;
}

// The innermost match: a window manager's frame can bear its client's name, and the
// client is inside it.
static Window find_mapped(Display *d, Window w, const std::function<bool(Window)> &match)
{
   Window root, parent, *children = nullptr;
   unsigned n = 0;
   Window found = 0;
   if (XQueryTree(d, w, &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && !found; i++)
         found = find_mapped(d, children[i], match);
      if (children)
         XFree(children);
   }
   XWindowAttributes a;
   if (!found && match(w) && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
      found = w;
   return found;
}

Window xh_find_mapped(Window w, const std::function<bool(Window)> &match)
{
   return find_mapped(dpy, w, match);
}

// The first mapped window of that name on d, or 0. mutter 48 shows a window before its
// frame comes (from a client of its own), and the frame, named as the window is, can be
// mapped before the window is put in it: a frame (its _MUTTER_FRAME_FOR names the
// window) is never the match.
static Window find_named(Display *d, const char *name)
{
   return find_mapped(d, DefaultRootWindow(d), [&](Window w) {
      char *wm_name = nullptr;
      bool match = XFetchName(d, w, &wm_name) && wm_name && strcmp(wm_name, name) == 0;
      if (wm_name)
         XFree(wm_name);
      return match && names(d, w, "_MUTTER_FRAME_FOR") == 0;
   });
}

Window xh_find_window(const char *name)
{
   return find_named(xh_display(), name);
}

static xh_own_server own_server(int screens, const char *nested)
{
   XSetErrorHandler(ignore_x_error); // for the connection xh_wait_drawing_on makes
   xh_own_server s;
   std::string number;
   s.pid = start_xvfb(number, screens, nested);
   s.name = ":" + number;
   return s;
}

xh_own_server xh_start_own_server(int screens)
{
   return own_server(screens, nullptr);
}

xh_own_server xh_start_nested_server(const std::string &size)
{
   xh_display(); // the server it opens its window on
   return own_server(1, size.c_str());
}

bool xh_set_resources_on(const xh_own_server &s, const std::string &resources)
{
   Display *d = nullptr;
   if (!xh_wait_until([&] { return (d = XOpenDisplay(s.name.c_str())) != nullptr; },
                      XH_START_SECONDS))
      return false;
   set_resources(d, resources);
   XCloseDisplay(d);
   return true;
}

void xh_stop_own_server(xh_own_server &s)
{
   kill(s.pid, SIGTERM);
   waitpid(s.pid, nullptr, 0);
   s.pid = -1;
}

bool xh_window_size_on(const xh_own_server &s, const char *name, int &w, int &h)
{
   Display *d = XOpenDisplay(s.name.c_str());
   if (!d)
      return false;
   Window win = find_named(d, name);
   XWindowAttributes a;
   bool found = win && XGetWindowAttributes(d, win, &a);
   if (found) {
      w = a.width;
      h = a.height;
   }
   XCloseDisplay(d);
   return found;
}

// The window's pixels on d, or those of the part (x, y, w, h) alone with the rest black
// (w 0: the whole); empty if it has gone.
static xh_image grab(Display *d, Window win, int x0 = 0, int y0 = 0, int w = 0, int h = 0)
{
   XWindowAttributes a;
   xh_image img;
   if (!XGetWindowAttributes(d, win, &a)) {
      img.gone = true;
      return img;
   }
   if (w == 0) {
      w = a.width;
      h = a.height;
   }
   x0 = std::max(0, std::min(x0, a.width));
   y0 = std::max(0, std::min(y0, a.height));
   w = std::min(w, a.width - x0);
   h = std::min(h, a.height - y0);
   img.w = a.width;
   img.h = a.height;
   img.px.assign(img.w * img.h, 0);
   if (w <= 0 || h <= 0)
      return img;
   XImage *xi = XGetImage(d, win, x0, y0, w, h, AllPlanes, ZPixmap);
   if (!xi) {
      img.w = img.h = 0;
      img.px.clear();
      return img;
   }
   // A 24-bit server's pixels read in place: XGetPixel for each of a 3x window's 660 000
   // took milliseconds, which the measure of a frame's lag would count.
   bool in_place = xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst &&
                   xi->red_mask == 0xff0000 && xi->green_mask == 0xff00 &&
                   xi->blue_mask == 0xff;
   for (int y = 0; y < h; y++) {
      const uint32_t *row = (const uint32_t *)(xi->data + y * xi->bytes_per_line);
      for (int x = 0; x < w; x++)
         img.px[(y0 + y) * img.w + x0 + x] =
             (in_place ? row[x] : XGetPixel(xi, x, y)) & 0xffffff;
   }
   XDestroyImage(xi);
   return img;
}

xh_image xh_grab(Window win)
{
   xh_image img = grab(xh_display(), win);
   return scaled_editor(img.w, img.h) ? in_editor_pixels(img, xh_scale()) : img;
}

bool xh_wait_even(Window win, double seconds)
{
   return xh_wait_until(
       [&] {
          xh_image img = grab(xh_display(), win);
          long uneven = 0;
          if (scaled_editor(img.w, img.h))
             in_editor_pixels(img, xh_scale(), uneven);
          return img.w && uneven == 0;
       },
       seconds);
}

xh_image xh_grab_part(Window win, int x, int y, int w, int h)
{
   XWindowAttributes a;
   int n = XGetWindowAttributes(xh_display(), win, &a) && scaled_editor(a.width, a.height)
               ? xh_scale()
               : 1;
   xh_image img = grab(xh_display(), win, x * n, y * n, w * n, h * n);
   return n > 1 && img.w ? in_editor_pixels(img, n) : img;
}

// Its connection is its own, closed before the server may go: Xlib would end the whole
// test process on the loss of an open one.
bool xh_wait_drawing_on(const xh_own_server &s, xh_program &p, const char *name,
                        double seconds)
{
   Display *d = nullptr;
   bool drawing = false;
   xh_wait_until(
       [&] {
          if (xh_wait_exit(p, 0) != -1)
             return true;
          if (!d && !(d = XOpenDisplay(s.name.c_str())))
             return false;
          Window w = find_named(d, name);
          xh_image img = w ? grab(d, w) : xh_image();
          for (unsigned c : img.px)
             drawing |= c != 0;
          return drawing;
       },
       seconds);
   if (d)
      XCloseDisplay(d);
   return drawing;
}

void xh_focus(Window win)
{
   Display *d = xh_display();
   XSetInputFocus(d, win, RevertToPointerRoot, CurrentTime);
   XSync(d, False);
}

void xh_activate(Window win)
{
   if (wm_pid <= 0)
      return xh_focus(win);
   Display *d = xh_display();
   XEvent e = {};
   e.xclient.type = ClientMessage;
   e.xclient.window = win;
   e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
   e.xclient.format = 32;
   e.xclient.data.l[0] = 2; // from a taskbar: the user's own choice, always granted
   XSendEvent(d, DefaultRootWindow(d), False,
              SubstructureRedirectMask | SubstructureNotifyMask, &e);
   XSync(d, False);
}

void xh_move_in_window(Window win, int x, int y)
{
   Display *d = xh_display();
   int rx, ry;
   Window child;
   XTranslateCoordinates(d, win, DefaultRootWindow(d), x, y, &rx, &ry, &child);
   if (given_input.move)
      return given_input.move(rx, ry);
   XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
   XSync(d, False);
}

bool xh_pointer_in_window(Window win, int &x, int &y)
{
   Window root, child;
   int rx, ry;
   unsigned mask;
   return XQueryPointer(xh_display(), win, &root, &child, &rx, &ry, &x, &y, &mask);
}

void xh_move(Window win, int x, int y)
{
   XWindowAttributes a;
   if (XGetWindowAttributes(xh_display(), win, &a) && scaled_editor(a.width, a.height)) {
      // The middle of the pixel's square.
      int n = xh_scale();
      x = x * n + n / 2;
      y = y * n + n / 2;
   }
   xh_move_in_window(win, x, y);
}

void xh_button(int button, bool down)
{
   Display *d = xh_display();
   if (given_input.button)
      return given_input.button(button, down);
   XTestFakeButtonEvent(d, button, down, CurrentTime);
   XSync(d, False);
}

void xh_key(const char *keysym_name, bool down)
{
   Display *d = xh_display();
   if (given_input.key)
      return given_input.key(keysym_name, down);
   KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
   XTestFakeKeyEvent(d, code, down, CurrentTime);
   XSync(d, False);
}

void xh_save_png(const xh_image &img, const std::string &path)
{
   std::vector<uint8_t> rgb;
   for (unsigned c : img.px)
      rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
   png_image image{};
   image.version = PNG_IMAGE_VERSION;
   image.width = img.w;
   image.height = img.h;
   image.format = PNG_FORMAT_RGB;
   if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
      throw std::runtime_error("cannot write " + path + ": " + image.message);
}
