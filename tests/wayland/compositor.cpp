// The Wayland tests' compositors, sway, mutter and KWin: started headless in a private
// runtime folder, their Xwayland opened to the tests, and input sent through their own
// devices.
#include "compositor.h"

#include "xh_platform.h"

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The compositor and what it runs on, in the order they start; the input program last.
static std::vector<pid_t> started;
static pid_t input_pid = -1;
static FILE *input_to, *input_from; // the input program's commands and its answers
static fs::path run_dir;            // XDG_RUNTIME_DIR: sockets, config, logs
static std::string running;         // the compositor's name, once it is up
static int x_per_layout = 1;        // Xwayland's pixels to a layout pixel
static std::string mutter_bus;      // DBUS_SESSION_BUS_ADDRESS=... of mutter's session

// sway refuses to run as root; so does the user a desktop runs it as: nobody, then.
static const uid_t COMPOSITOR_UID = 65534;

static std::vector<std::string> as_compositor_user(std::vector<std::string> command)
{
   if (geteuid() != 0)
      return command;
   std::string id = std::to_string(COMPOSITOR_UID);
   std::vector<std::string> run = {"setpriv", "--reuid=" + id, "--regid=" + id,
                                   "--clear-groups"};
   run.insert(run.end(), command.begin(), command.end());
   return run;
}

// Forks command with the environment given added (NAME=VALUE) and its output to log;
// stdin and stdout from the fds given unless they are -1.
static pid_t spawn(const std::vector<std::string> &command,
                   const std::vector<std::string> &env, const fs::path &log, int in = -1,
                   int out = -1)
{
   pid_t pid = xh_fork();
   if (pid == 0) {
      setpgid(0, 0); // a group of its own, which its children join and leave with it
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 2);
      dup2(out >= 0 ? out : fd, 1);
      if (in >= 0)
         dup2(in, 0);
      for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                               "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"})
         unsetenv(name);
      for (const std::string &e : env)
         putenv(const_cast<char *>(e.c_str()));
      std::vector<char *> argv;
      for (const std::string &a : command)
         argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
   }
   return pid;
}

static void stop_compositor()
{
   if (input_to)
      fclose(input_to); // the devices go as their program reads the end
   input_to = nullptr;
   started.push_back(input_pid);
   input_pid = -1;
   // Each asked to end, as a session's end asks; whatever of its group is left after
   // the deadline (mutter under load can spin on as its Xwayland goes; an Xwayland's
   // launcher can outlive sway), killed.
   for (auto pid = started.rbegin(); pid != started.rend(); ++pid)
      if (*pid > 0) {
         kill(*pid, SIGTERM);
         if (!xh_wait_until([&] { return waitpid(*pid, nullptr, WNOHANG) == *pid; },
                            XH_ANSWER_SECONDS)) {
            kill(*pid, SIGKILL);
            waitpid(*pid, nullptr, 0);
         }
         kill(-*pid, SIGKILL);
      }
   started.clear();
   running.clear();
   mutter_bus.clear();
   std::error_code ignored;
   fs::remove_all(run_dir, ignored);
}

static std::string read_file(const fs::path &path)
{
   std::ifstream in(path);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

void wl_input(const std::string &line)
{
   fprintf(input_to, "%s\n", line.c_str());
   fflush(input_to);
   char answer[32];
   if (!fgets(answer, sizeof answer, input_from) || std::string(answer) != "ok\n")
      throw std::runtime_error("the compositor's devices did not take \"" + line +
                               "\": " + read_file(run_dir / "input.log"));
}

int wl_x_per_layout()
{
   return x_per_layout;
}

// What gdbus answers to a call on mutter's session bus ("--dest ... --method ...").
static std::string mutter_call(const std::string &call)
{
   std::string answer;
   if (FILE *p = popen(
           ("env " + mutter_bus + " gdbus call --session " + call + " 2>&1").c_str(),
           "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
         answer.append(buf, n);
      pclose(p);
   }
   return answer;
}

// The scale mutter gives GNOME's settings daemon for X11 programs, read where the daemon
// of its release reads it: mutter 47 and later its X11 interface's UiScalingFactor
// ("(<2>,)"), earlier ones the display configuration's legacy-ui-scaling-factor.
static int mutter_x11_scale()
{
   // mutter takes its X11 name on the bus a moment after it says it is up.
   const std::string key = "'legacy-ui-scaling-factor': <";
   std::string x11, state;
   int scale = 0;
   xh_wait_until(
       [&] {
          x11 = mutter_call("--dest org.gnome.Mutter.X11 --object-path "
                            "/org/gnome/Mutter/X11 --method "
                            "org.freedesktop.DBus.Properties.Get org.gnome.Mutter.X11 "
                            "UiScalingFactor");
          if (x11.rfind("(<", 0) == 0)
             return (scale = atoi(x11.c_str() + 2)) > 0;
          state = mutter_call("--dest org.gnome.Mutter.DisplayConfig --object-path "
                              "/org/gnome/Mutter/DisplayConfig --method "
                              "org.gnome.Mutter.DisplayConfig.GetCurrentState");
          size_t at = state.find(key);
          return at != std::string::npos &&
                 (scale = atoi(state.c_str() + at + key.size())) > 0;
       },
       XH_ANSWER_SECONDS);
   if (scale == 0)
      throw std::runtime_error("mutter says no scale for X11 programs: " + x11 + state);
   return scale;
}

void wl_session_says_scale()
{
   if (running.rfind("mutter", 0) == 0)
      xh_set_xsettings_scale(mutter_x11_scale()); // GNOME's settings daemon always runs
   else
      xh_set_xft_dpi(x_per_layout > 1 ? 96 * x_per_layout : 0); // Plasma's session
}

void wl_point_at(int x, int y)
{
   // A quarter into the pixel, in quarter pixels: a compositor that takes the position
   // as a fraction of the layout (wlroots 0.18) would round the pixel's corner down into
   // the one before, and one that rounds to the nearest pixel (KWin 5.27) its middle up
   // into the next.
   wl_input("absolute " + std::to_string(4 * x + 1) + " " + std::to_string(4 * y + 1) +
            " " + std::to_string(4 * WL_WIDTH) + " " + std::to_string(4 * WL_HEIGHT));
}

// Linux input codes of the buttons, from X's numbers: left, middle, right.
static int button_code(int x_button)
{
   return x_button == 1 ? 272 : x_button == 2 ? 274 : 273;
}

// Starts the input program, its lines through a pipe, and waits until it has made its
// devices (its answer to a first line that moves nothing).
static void start_input(const std::vector<std::string> &command,
                        const std::vector<std::string> &env)
{
   int to[2], from[2];
   if (pipe(to) != 0 || pipe(from) != 0)
      throw std::runtime_error("pipe failed");
   input_pid = spawn(command, env, run_dir / "input.log", to[0], from[1]);
   close(to[0]);
   close(from[1]);
   input_to = fdopen(to[1], "w");
   input_from = fdopen(from[0], "r");
   wl_input("relative 0 0");
}

// The compositor's Xwayland as the harness's display, its input the compositor's.
static void xh_use(const std::string &display)
{
   xh_input input;
   // The harness's root coordinates are Xwayland's.
   input.move = [](int x, int y) { wl_point_at(x / x_per_layout, y / x_per_layout); };
   input.button = [](int button, bool down) {
      wl_input("button " + std::to_string(button_code(button)) + (down ? " 1" : " 0"));
   };
   input.key = [](const char *name, bool down) {
      // X's key codes are the Linux ones plus 8, under Xwayland as under Xorg.
      int code = XKeysymToKeycode(xh_display(), XStringToKeysym(name)) - 8;
      wl_input("key " + std::to_string(code) + (down ? " 1" : " 0"));
   };
   xh_use_display(display, input);
}

// Waits until the compositor has written "DISPLAY WAYLAND_DISPLAY [XAUTHORITY]" to the
// ready file, as the command it runs at start does; throws if it ends first.
static std::vector<std::string> wait_ready(const std::string &name, const fs::path &log)
{
   std::vector<std::string> said;
   bool up = xh_wait_until(
       [&] {
          std::istringstream in(read_file(run_dir / "ready"));
          said.assign(std::istream_iterator<std::string>(in), {});
          return said.size() >= 2 || waitpid(started.back(), nullptr, WNOHANG) != 0;
       },
       XH_START_SECONDS);
   if (!up || said.size() < 2)
      throw std::runtime_error(name + " did not start (is the " + name +
                               " package installed?): " + read_file(log));
   return said;
}

// The command a compositor runs once it is up: it says its displays.
static std::string say_ready()
{
   return "echo \"$DISPLAY $WAYLAND_DISPLAY $XAUTHORITY\" > " +
          (run_dir / "ready").string();
}

// "sway@2": its output at scale 2, twice the layout's pixels each way, as a HiDPI screen
// at 200 % is; sway draws X11 windows scaled itself, and its Xwayland has the layout's.
static void start_sway(const std::string &runtime, int scale)
{
   if (geteuid() == 0 && chown(run_dir.c_str(), COMPOSITOR_UID, COMPOSITOR_UID) != 0)
      throw std::runtime_error("cannot give the runtime folder to the compositor's user");
   fs::path log = run_dir / "sway.log";
   // "xwayland force": Xwayland now, not at the first X client.
   std::ofstream(run_dir / "config")
       << "xwayland force\n"
       << "output HEADLESS-1 resolution " << WL_WIDTH * scale << "x" << WL_HEIGHT * scale
       << " position 0 0 scale " << scale << "\n"
       << "exec sh -c '" << say_ready() << "'\n";
   std::string home = "HOME=" + run_dir.string();
   started.push_back(
       spawn(as_compositor_user({"sway", "-c", (run_dir / "config").string()}),
             {runtime, home, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
              "WLR_LIBINPUT_NO_DEVICES=1"},
             log));
   std::vector<std::string> said = wait_ready("sway", log);
   std::string display = said[0], wayland = said[1];

   // The devices first: Xwayland then takes a pointer and a keyboard that stay.
   start_input(as_compositor_user({VIRTUAL_INPUT_EXE}),
               {runtime, "WAYLAND_DISPLAY=" + wayland});

   // Xwayland lets in only its own user: the tests, as root, are let in by it.
   if (geteuid() == 0) {
      std::string display_env = "DISPLAY=" + display;
      bool let_in = xh_wait_until(
          [&] {
             pid_t xhost = spawn(as_compositor_user({"xhost", "+si:localuser:root"}),
                                 {display_env}, log);
             int status;
             return waitpid(xhost, &status, 0) == xhost && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0;
          },
          XH_START_SECONDS);
      if (!let_in)
         throw std::runtime_error("xhost could not let the tests into Xwayland at " +
                                  display + ": " + read_file(log));
   }
   xh_use(display);
}

// mutter as gnome-shell runs it, in a session bus of its own, with PipeWire, which its
// screen casts (and so a remote desktop's absolute motion) need. mutter ends when the
// command it starts ends: the one that says it is up stays.
// "mutter@2": its monitor twice the layout's pixels each way at scale 2, set where
// GNOME's display settings keep it (monitors.xml). mutter lays its monitors out in their
// own pixels (its default layout mode): Xwayland has the monitor's pixels, and the scale
// reaches X11 programs only through GNOME's settings daemon, which reads it from mutter
// (wl_session_says_scale). "mutter-logical@2": the layout in the desktop's pixels
// (GNOME's fractional scaling, the "scale-monitor-framebuffer" feature): Xwayland has
// the layout's pixels, mutter says scale 1, and draws X11 windows scaled itself.
// "mutter-native@2": that with "xwayland-native-scaling" (mutter 47 and later): Xwayland
// has the monitor's pixels again and mutter says scale 2. The features are set where
// GNOME keeps them, in mutter's settings, here a keyfile of the session's own; a mutter
// without them does as it always does.
static void start_mutter(const std::string &runtime, int scale,
                         const std::string &features)
{
   // Xwayland's sockets' folder as a desktop's boot makes it, open to every user: mutter
   // refuses it otherwise (a chroot's, or the one it makes itself with its umask).
   struct stat x11;
   bool open_to_all = stat("/tmp/.X11-unix", &x11) == 0 && (x11.st_mode & 01777) == 01777;
   if (geteuid() == 0 && !open_to_all) {
      mkdir("/tmp/.X11-unix", 01777); // if it is not there
      if (chmod("/tmp/.X11-unix", 01777) != 0)
         throw std::runtime_error("cannot open /tmp/.X11-unix to every user");
   }
   fs::path log = run_dir / "mutter.log", bus = run_dir / "bus";
   std::string bus_env = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.string();
   std::string home = "HOME=" + run_dir.string();
   started.push_back(spawn(
       {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus.string()},
       {}, run_dir / "dbus.log"));
   if (!xh_wait_until([&] { return fs::exists(bus); }, XH_START_SECONDS))
      throw std::runtime_error("no session bus (is dbus-daemon installed?): " +
                               read_file(run_dir / "dbus.log"));
   started.push_back(
       spawn({"pipewire"}, {runtime, home, bus_env}, run_dir / "pipewire.log"));
   if (!xh_wait_until([&] { return fs::exists(run_dir / "pipewire-0"); },
                      XH_START_SECONDS))
      throw std::runtime_error("PipeWire did not start (is the pipewire package "
                               "installed?): " +
                               read_file(run_dir / "pipewire.log"));
   // Xwayland has the monitor's pixels but where mutter lays the monitors out in the
   // desktop's and scales X11 windows itself: with fractional scaling and not Xwayland's
   // native scaling, before mutter 50 (which has neither setting: X11 programs always
   // scale themselves). mutter 43, which has no native scaling, takes a list that names
   // it as no list at all, and keeps its default layout.
   int major = 0;
   if (FILE *v = popen("mutter --version 2>/dev/null", "r")) {
      if (fscanf(v, "mutter %d", &major) != 1)
         major = 0;
      pclose(v);
   }
   bool logical = features.find("scale-monitor-framebuffer") != std::string::npos;
   bool native = features.find("xwayland-native-scaling") != std::string::npos;
   x_per_layout = !logical || native || major >= 50 ? scale : 1;
   std::string w = std::to_string(WL_WIDTH * scale),
               h = std::to_string(WL_HEIGHT * scale);
   fs::create_directories(run_dir / ".config" / "glib-2.0" / "settings");
   std::ofstream(run_dir / ".config" / "glib-2.0" / "settings" / "keyfile")
       << "[org/gnome/mutter]\nexperimental-features=[" << features << "]\n";
   if (scale > 1) {
      // The virtual monitor as mutter names it, at the scale.
      std::ofstream(run_dir / ".config" / "monitors.xml")
          << "<monitors version=\"2\"><configuration>"
          << (logical ? "<layoutmode>logical</layoutmode>" : "") << "<logicalmonitor>"
          << "<x>0</x><y>0</y><scale>" << scale << "</scale><primary>yes</primary>"
          << "<monitor><monitorspec><connector>Meta-0</connector><vendor>MetaVendor"
          << "</vendor><product>MetaVirtualMonitor</product><serial>0x00</serial>"
          << "</monitorspec><mode><width>" << w << "</width><height>" << h
          << "</height><rate>60.000</rate></mode></monitor>"
          << "</logicalmonitor></configuration></monitors>\n";
   }
   std::string monitor = w + "x" + h;
   started.push_back(spawn({"mutter", "--wayland", "--headless", "--virtual-monitor",
                            monitor, "--wayland-display=wayland-tests", "--", "sh", "-c",
                            say_ready() + "; exec sleep infinity"},
                           {runtime, home, bus_env, "GSETTINGS_BACKEND=keyfile"}, log));
   std::vector<std::string> said = wait_ready("mutter", log);
   if (said.size() < 3)
      throw std::runtime_error("mutter gave its Xwayland no XAUTHORITY: " +
                               read_file(log));
   setenv("XAUTHORITY", said[2].c_str(), 1); // the harness's and the editor's
   start_input({REMOTE_DESKTOP_EXE, w, h}, {runtime, bus_env});
   mutter_bus = bus_env;
   xh_use(said[0]);
}

// KWin as Plasma runs it, rendering to a virtual framebuffer (llvmpipe where there is no
// GPU). It ends when the command it starts ends: the one that says it is up stays.
// "kwin@2": its output at scale 2, X11 programs scaled by KWin ("Scaled by the system"):
// Xwayland has the layout's pixels. "kwin-self@2": the same output, X11 programs left to
// scale themselves ("Apply scaling themselves", as Plasma 6 does by default): Xwayland
// has the output's own pixels, and Plasma's session says the scale as on X11, in the
// Xft.dpi resource, which the tests set as it does. The choice is written where Plasma's
// display settings write it: KWin 5.27 reads kwinrc's Xwayland Scale, KWin 6 kdeglobals'
// KScreen XwaylandClientsScale (true unless said), and KWin 6 the output's scale from
// its own output settings.
static void start_kwin(const std::string &runtime, int scale, bool clients_scale)
{
   // Debian gives kwin_wayland a file capability (CAP_SYS_RESOURCE in 12, CAP_SYS_NICE in
   // 13); where the bounding set lacks it, as a container's may, its exec fails. A copy
   // has none, and keeps the name KWin checks before it takes its own Qt platform.
   fs::path kwin = run_dir / "kwin_wayland", log = run_dir / "kwin.log";
   std::error_code failed;
   fs::copy_file("/usr/bin/kwin_wayland", kwin, failed);
   if (failed)
      throw std::runtime_error("no /usr/bin/kwin_wayland (is the kwin-wayland package "
                               "installed?): " +
                               failed.message());
   std::string home = "HOME=" + run_dir.string();
   fs::create_directories(run_dir / ".config");
   std::ofstream(run_dir / ".config" / "kwinrc")
       << "[Xwayland]\nScale=" << (clients_scale ? scale : 1) << "\n";
   std::ofstream(run_dir / ".config" / "kdeglobals")
       << "[KScreen]\nXwaylandClientsScale=" << (clients_scale ? "true" : "false")
       << "\n";
   // The output's scale where KWin 6 keeps its outputs' settings: without it KWin 6.7
   // gives the virtual output a scale of its own choosing, 1, whatever --scale says.
   // Its mode is the virtual output's one, the layout times the scale.
   std::ofstream(run_dir / ".config" / "kwinoutputconfig.json")
       << "[{\"name\": \"outputs\", \"data\": [{\"connectorName\": \"Virtual-0\", "
       << "\"mode\": {\"width\": " << WL_WIDTH * scale
       << ", \"height\": " << WL_HEIGHT * scale
       << ", \"refreshRate\": 60000}, \"scale\": " << scale
       << "}]}, {\"name\": \"setups\", "
       << "\"data\": [{\"lidClosed\": false, \"outputs\": [{\"enabled\": true, "
       << "\"outputIndex\": 0, \"position\": {\"x\": 0, \"y\": 0}, \"priority\": "
          "0}]}]}]\n";
   started.push_back(
       spawn({kwin.string(), "--virtual", "--xwayland", "--no-lockscreen", "--width",
              std::to_string(WL_WIDTH), "--height", std::to_string(WL_HEIGHT), "--scale",
              std::to_string(scale), "--socket", "wayland-tests", "--exit-with-session",
              "sh -c '" + say_ready() + "; exec sleep infinity'"},
             // Fake input is for the programs a desktop file names
             // (KDE Connect's): the tests' input program is let in.
             {runtime, home, "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"}, log));
   std::vector<std::string> said = wait_ready("kwin", log);
   start_input({FAKE_INPUT_EXE, std::to_string(WL_WIDTH), std::to_string(WL_HEIGHT)},
               {runtime, "WAYLAND_DISPLAY=" + said[1]});
   xh_use(said[0]);
}

void wl_start(const std::string &compositor)
{
   if (running == compositor)
      return;
   if (!running.empty())
      stop_compositor();
   x_per_layout = compositor == "kwin-self@2" ? 2 : 1; // mutter's: start_mutter
   char dir[] = "/tmp/tilemap-wayland-XXXXXX";
   if (!mkdtemp(dir))
      throw std::runtime_error("mkdtemp failed");
   run_dir = dir;
   static bool stop_registered = false;
   if (!stop_registered)
      stop_registered = atexit(stop_compositor) == 0;
   std::string runtime = "XDG_RUNTIME_DIR=" + run_dir.string();
   try {
      if (compositor == "sway")
         start_sway(runtime, 1);
      else if (compositor == "sway@2")
         start_sway(runtime, 2);
      else if (compositor == "mutter")
         start_mutter(runtime, 1, "");
      else if (compositor == "mutter@2")
         start_mutter(runtime, 2, "");
      else if (compositor == "mutter-logical@2")
         start_mutter(runtime, 2, "'scale-monitor-framebuffer'");
      else if (compositor == "mutter-native@2")
         start_mutter(runtime, 2,
                      "'scale-monitor-framebuffer','xwayland-native-scaling'");
      else if (compositor == "kwin")
         start_kwin(runtime, 1, false);
      else if (compositor == "kwin@2")
         start_kwin(runtime, 2, false);
      else if (compositor == "kwin-self@2")
         start_kwin(runtime, 2, true);
      else
         throw std::runtime_error("no such compositor in the tests: " + compositor);
   } catch (...) {
      stop_compositor(); // what did start, so that the next test starts afresh
      throw;
   }
   running = compositor;
}
