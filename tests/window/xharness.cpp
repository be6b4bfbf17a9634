// Real-window test harness: a private Xvfb server, the program started in it, synthetic
// input through XTest, and the window's pixels read back for comparison.
#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <png.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef WINE_DIR
// The Windows program, unpacked from its ZIP, and the Wine prefix made for the tests.
static const char WINE_EXE[] = WINE_DIR "/tilemap-editor/tilemap-editor.exe";
static const char WINE_PREFIX[] = "WINEPREFIX=" WINE_DIR "/prefix";
static const char WINE_SERVER[] = "WINESERVER=" WINESERVER; // Wine starts this one
// Wine's debugger's report of every crash (tests/wine/make_prefix.sh), emptied at each
// start.
static const char WINE_CRASHES[] = WINE_DIR "/crashes.txt";
static void end_wine();
#endif
static pid_t wm_pid = -1; // the window manager, while one runs

static pid_t server_pid = -1, owner_pid = -1; // owner: the process that started it
static Display *dpy = nullptr;
static std::string display_name;

static void stop_server()
{
   if (getpid() != owner_pid) // a forked child (a death test) leaves the server be
      return;
   xh_stop_window_manager();
#ifdef WINE_DIR
   // The prefix's server outlives the program by seconds, and writes into the prefix as
   // it ends: a test ends with it, not before, so that nothing of it runs on into the
   // next test or the next run.
   end_wine();
#endif
   if (dpy)
      XCloseDisplay(dpy);
   dpy = nullptr;
   if (server_pid > 0) {
      kill(server_pid, SIGTERM);
      waitpid(server_pid, nullptr, 0);
   }
   server_pid = -1;
}

// Children start with no signals blocked, whatever libraries of this process did.
static void unblock_signals()
{
   sigset_t none;
   sigemptyset(&none);
   sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Windows come and go under the tests' feet (a program closing its window as it fails):
// a request on a vanished window is an answer, not a reason to end the test run.
static int ignore_x_error(Display *, XErrorEvent *)
{
   return 0;
}

#ifdef WINE_DIR
static void run_and_wait(const std::vector<const char *> &argv)
{
   pid_t pid = fork();
   if (pid == 0) {
      unblock_signals();
      putenv(const_cast<char *>(WINE_PREFIX));
      execvp(argv[0], const_cast<char *const *>(argv.data()));
      _exit(127);
   }
   waitpid(pid, nullptr, 0);
}

// Ends every Wine process of the tests' prefix, its server last.
static void end_wine()
{
   run_and_wait({WINESERVER, "-k", nullptr});
   run_and_wait({WINESERVER, "-w", nullptr});
}

// Wine waits up to 2 s for a window manager to confirm each window it hides, as every
// desktop has one: the Windows tests run under a small one. Wine processes left from an
// earlier test drew on an earlier server, so they are ended first.
static void start_desktop()
{
   end_wine();
   xh_start_window_manager();
}
#endif

void xh_start_window_manager()
{
   std::string disp = "DISPLAY=" + display_name;
   wm_pid = fork();
   if (wm_pid == 0) {
      unblock_signals();
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      putenv(const_cast<char *>(disp.c_str()));
      execlp("openbox", "openbox", "--sm-disable", (char *)nullptr);
      _exit(127);
   }
   Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
   bool running = xh_wait_until(
       [&] {
          Atom type;
          int format;
          unsigned long n, left;
          unsigned char *data = nullptr;
          bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False,
                                          AnyPropertyType, &type, &format, &n, &left,
                                          &data) == Success &&
                       n == 1;
          if (data)
             XFree(data);
          return found;
       },
       XH_START_SECONDS);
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

Display *xh_display()
{
   if (dpy)
      return dpy;
   int fds[2];
   if (pipe(fds) != 0)
      throw std::runtime_error("pipe failed");
   owner_pid = getpid();
   server_pid = fork();
   if (server_pid == 0) {
      unblock_signals();
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      // -displayfd: the server picks a free display and writes its number to fd.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
             "-nolisten", "tcp", "-noreset", (char *)nullptr);
      _exit(127);
   }
   close(fds[1]);
   // Read up to the newline: the server fails if the pipe closes before it is done.
   std::string number;
   char c;
   while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
   close(fds[0]);
   if (number.empty())
      throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
   display_name = ":" + number;
   static bool registered = (atexit(stop_server), true);
   (void)registered;
   // The server may still be tidying the socket of an earlier one on the same display.
   xh_wait_until([] { return (dpy = XOpenDisplay(display_name.c_str())) != nullptr; },
                 XH_START_SECONDS);
   if (!dpy) {
      stop_server();
      throw std::runtime_error("cannot connect to Xvfb at " + display_name);
   }
   XSetErrorHandler(ignore_x_error);
   int ev, er, major, minor;
   if (!XTestQueryExtension(dpy, &ev, &er, &major, &minor))
      throw std::runtime_error("Xvfb lacks the XTEST extension");
#ifdef WINE_DIR
   start_desktop();
#endif
   return dpy;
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

xh_program xh_launch(const std::string &exe, const std::string &cwd,
                     const std::vector<std::string> &env,
                     const std::vector<std::string> &args)
{
   std::vector<char *> argv{const_cast<char *>(exe.c_str())};
   for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
   argv.push_back(nullptr);
   xh_program p;
   char path[] = "/tmp/xharness-stderr-XXXXXX";
   int fd = mkstemp(path);
   if (fd < 0)
      throw std::runtime_error("mkstemp failed");
   p.err_path = path;
   std::string disp = "DISPLAY=" + xh_display_name();
   p.pid = fork();
   if (p.pid == 0) {
      unblock_signals();
      // Both outputs: a crashing Windows program's backtrace (winedbg) goes to stdout.
      dup2(fd, 1);
      dup2(fd, 2);
      if (chdir(cwd.c_str()) != 0)
         _exit(126);
      putenv(const_cast<char *>(disp.c_str()));
      for (const std::string &e : env)
         putenv(const_cast<char *>(e.c_str()));
      execvp(exe.c_str(), argv.data());
      _exit(127);
   }
   close(fd);
   return p;
}

#ifdef WINE_DIR
xh_program xh_launch_windows(const std::string &exe, const std::string &cwd,
                             const std::vector<std::string> &env,
                             const std::vector<std::string> &args)
{
   std::vector<std::string> wine_env = {WINE_PREFIX, WINE_SERVER, "WINEDEBUG=-all",
                                        "WINEDLLOVERRIDES=mscoree,mshtml="};
   wine_env.insert(wine_env.end(), env.begin(), env.end());
   std::vector<std::string> wine_args = {exe};
   wine_args.insert(wine_args.end(), args.begin(), args.end());
   return xh_launch("wine", cwd, wine_env, wine_args);
}
#endif

xh_program xh_launch_editor(const std::string &cwd, const std::vector<std::string> &env)
{
#ifdef WINE_DIR
   unlink(WINE_CRASHES);
   // Through the launcher that leaves it only memory above 4 GB, as on 64-bit Windows.
   return xh_launch_windows(LAUNCHER_EXE, cwd, env, {xh_windows_path(WINE_EXE)});
#elif defined(TILEMAP_EMULATOR)
   // A program built for another architecture, started through its emulator.
   std::vector<std::string> words;
   std::string emulator = TILEMAP_EMULATOR;
   for (size_t at = 0, end; at <= emulator.size(); at = end + 1) {
      end = emulator.find(',', at);
      if (end == std::string::npos)
         end = emulator.size();
      words.push_back(emulator.substr(at, end - at));
   }
   std::vector<std::string> args(words.begin() + 1, words.end());
   args.push_back(TILEMAP_EXE);
   return xh_launch(words[0], cwd, env, args);
#else
   return xh_launch(TILEMAP_EXE, cwd, env);
#endif
}

#ifdef WINE_DIR
std::string xh_windows_path(const std::string &path)
{
   std::string windows = "Z:" + path;
   for (char &c : windows)
      if (c == '/')
         c = '\\';
   return windows;
}
#endif

std::string xh_editor_dir()
{
#ifdef WINE_DIR
   return WINE_DIR "/tilemap-editor";
#else
   return SOURCE_DIR;
#endif
}

bool xh_wait_until(const std::function<bool()> &cond, double seconds)
{
   auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
   for (;;) {
      if (cond())
         return true;
      if (std::chrono::steady_clock::now() > end)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
   }
}

// The first mapped window at or under w that matches, or 0.
static Window find_mapped(Window w, const std::function<bool(Window)> &match)
{
   XWindowAttributes a;
   if (match(w) && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable)
      return w;
   Window root, parent, *children = nullptr;
   unsigned n = 0;
   Window found = 0;
   if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && !found; i++)
         found = find_mapped(children[i], match);
      if (children)
         XFree(children);
   }
   return found;
}

static Window find_named(const char *name)
{
   return find_mapped(DefaultRootWindow(dpy), [&](Window w) {
      char *wm_name = nullptr;
      bool match = XFetchName(dpy, w, &wm_name) && wm_name && strcmp(wm_name, name) == 0;
      if (wm_name)
         XFree(wm_name);
      return match;
   });
}

#ifdef WINE_DIR
// A window the window manager is told is a dialog, as Wine's message boxes are.
static Window find_dialog()
{
   Atom type_atom = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
   Atom dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
   return find_mapped(DefaultRootWindow(dpy), [&](Window w) {
      Atom type;
      int format;
      unsigned long n, left;
      unsigned char *data = nullptr;
      bool match = XGetWindowProperty(dpy, w, type_atom, 0, 1, False, XA_ATOM, &type,
                                      &format, &n, &left, &data) == Success &&
                   n == 1 && *(Atom *)data == dialog;
      if (data)
         XFree(data);
      return match;
   });
}
#endif

Window xh_find_window(const char *name)
{
   xh_display();
   return find_named(name);
}

// Waits for find to give a window, or for the program to end.
static Window wait_for(xh_program &p, const std::function<Window()> &find, double seconds)
{
   xh_display();
   Window found = 0;
   xh_wait_until(
       [&] {
          found = find();
          return found != 0 || xh_wait_exit(p, 0) != -1;
       },
       seconds);
   return found;
}

Window xh_wait_window(xh_program &p, const char *name, double seconds)
{
   p.win = wait_for(
       p, [&] { return find_named(name); }, seconds);
   return p.win;
}

Window xh_wait_message_box(xh_program &p, double seconds)
{
#ifdef WINE_DIR
   return wait_for(p, find_dialog, seconds);
#else
   return wait_for(
       p, [] { return find_named("xmessage"); }, seconds);
#endif
}

int xh_wait_exit(xh_program &p, double seconds)
{
   if (p.status != -1)
      return p.status;
   xh_wait_until(
       [&] {
          int st;
          if (waitpid(p.pid, &st, WNOHANG) == p.pid) {
             p.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
             return true;
          }
          return false;
       },
       seconds);
   return p.status;
}

void xh_kill(xh_program &p)
{
   if (p.pid > 0 && p.status == -1) {
      kill(p.pid, SIGKILL);
      xh_wait_exit(p, 5);
   }
   if (!p.err_path.empty())
      unlink(p.err_path.c_str());
}

std::string xh_stderr(const xh_program &p)
{
   std::ifstream in(p.err_path);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

#ifdef WINE_DIR
// Wine's debugger's reports, one after another, each ending with "System information:"
// and its indented lines: the fault ("Unhandled exception: ..."), the backtrace's top
// frame ("=>0 ... in MODULE"), and in the list of threads the faulting process
// ("PID (D) PATH"). Now and then the debugger cannot catch the fault itself, and says so.
static std::vector<xh_fault> read_faults(bool &finished)
{
   std::ifstream in(WINE_CRASHES);
   std::vector<xh_fault> faults;
   finished = true;
   for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r')
         line.pop_back();
      if (finished && (line.empty() || line[0] == ' '))
         continue;
      if (finished)
         faults.push_back({});
      finished = false;
      xh_fault &f = faults.back();
      if (line.rfind("Unhandled exception: ", 0) == 0)
         f.what = line.substr(21);
      else if (line.rfind("Couldn't get first exception", 0) == 0)
         f.what = "the debugger could not catch the fault: no backtrace";
      else if (line.find("=>0 ") != std::string::npos)
         f.what += "; " + line.substr(line.find("=>0 ") + 4);
      else if (line.size() > 13 && line.compare(8, 5, " (D) ") == 0) {
         std::string path = line.substr(13);
         f.process = path.substr(path.find_last_of('\\') + 1);
         f.ours =
             f.process == "tilemap-editor.exe" || f.process == "launch_above_4gb.exe";
      } else if (line.rfind("System information:", 0) == 0)
         finished = true;
   }
   return faults;
}

std::vector<xh_fault> xh_faults(double seconds)
{
   std::vector<xh_fault> faults;
   bool finished = true;
   xh_wait_until(
       [&] {
          faults = read_faults(finished);
          return finished;
       },
       seconds);
   // Whose a fault was, unknown, cannot be taken as Wine's.
   for (xh_fault &f : faults)
      f.ours = f.ours || f.process.empty();
   return faults;
}
#endif

std::string xh_crash(const xh_program &p)
{
   std::string crash;
#ifdef WINE_DIR
   for (const xh_fault &f : xh_faults())
      crash += (crash.empty() ? "" : "\n") + f.process +
               (f.ours ? " (the program's)" : " (not the program's)") + ": " + f.what;
#endif
   // Wine's one-line notice, in case no report came.
   std::istringstream out(xh_stderr(p));
   for (std::string line; crash.empty() && std::getline(out, line);)
      if (line.find("Unhandled") != std::string::npos)
         crash = line;
   return crash;
}

std::string xh_program_faults()
{
   std::string faults;
#ifdef WINE_DIR
   for (const xh_fault &f : xh_faults())
      if (f.ours)
         faults +=
             "the program faulted: " + f.process + " (the program's): " + f.what + "\n";
      else
         std::printf("%s faulted, not the program: %s\n", f.process.c_str(),
                     f.what.c_str());
#endif
   return faults;
}

xh_image xh_grab(Window win)
{
   Display *d = xh_display();
   XWindowAttributes a;
   xh_image img;
   if (!XGetWindowAttributes(d, win, &a))
      return img;
   XImage *xi = XGetImage(d, win, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
   if (!xi)
      return img;
   img.w = a.width;
   img.h = a.height;
   img.px.resize(img.w * img.h);
   for (int y = 0; y < img.h; y++)
      for (int x = 0; x < img.w; x++)
         img.px[y * img.w + x] = XGetPixel(xi, x, y) & 0xffffff;
   XDestroyImage(xi);
   return img;
}

void xh_focus(Window win)
{
   Display *d = xh_display();
   XSetInputFocus(d, win, RevertToPointerRoot, CurrentTime);
   XSync(d, False);
}

void xh_move(Window win, int x, int y)
{
   Display *d = xh_display();
   int rx, ry;
   Window child;
   XTranslateCoordinates(d, win, DefaultRootWindow(d), x, y, &rx, &ry, &child);
   XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
   XSync(d, False);
}

void xh_button(int button, bool down)
{
   Display *d = xh_display();
   XTestFakeButtonEvent(d, button, down, CurrentTime);
   XSync(d, False);
}

void xh_key(const char *keysym_name, bool down)
{
   Display *d = xh_display();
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
