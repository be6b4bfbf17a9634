// The editor as Windows runs it, under Wine: the tests' prefix and its server, a desktop
// with a window manager, the launcher above 4 GB, Windows' dialogs and the crash reports.
#include "wine_prefix.h"
#include "xh_platform.h"

#include <X11/Xatom.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

// The Windows program, unpacked from its ZIP, and the Wine prefix made for the tests.
static const char WINE_EXE[] = WINE_DIR "/tilemap-editor/tilemap-editor.exe";
static const char WINE_PREFIX[] = "WINEPREFIX=" WINE_DIR "/prefix";
static const char WINE_SERVER[] = "WINESERVER=" WINESERVER; // Wine starts this one
// Wine's debugger's report of every crash (make_prefix.sh), emptied at each start.
static const char WINE_CRASHES[] = WINE_DIR "/crashes.txt";

static void run_and_wait(const std::vector<const char *> &argv)
{
   pid_t pid = xh_fork();
   if (pid == 0) {
      putenv(const_cast<char *>(WINE_PREFIX));
      execvp(argv[0], const_cast<char *const *>(argv.data()));
      _exit(127);
   }
   waitpid(pid, nullptr, 0);
}

// Ends every Wine process of the tests' prefix, its server last, which saves the
// registry.
static void end_wine()
{
   run_and_wait({WINESERVER, "-k", nullptr});
   run_and_wait({WINESERVER, "-w", nullptr});
}

// The display's DPI, as Windows' display settings set it for the user; Wine reads it as a
// program starts.
static void set_dpi(int dpi)
{
   std::string value = std::to_string(dpi);
   putenv(const_cast<char *>(WINE_SERVER));
   run_and_wait({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                 "/t", "REG_DWORD", "/d", value.c_str(), "/f", nullptr});
   end_wine();
}

// XH_DESKTOP's DPI where it says one as Windows does ("windows-dpi:192:2"), else 0.
static int said_dpi()
{
   const char *desktop = getenv("XH_DESKTOP");
   const char *kind = "windows-dpi:";
   return desktop && strncmp(desktop, kind, strlen(kind)) == 0
              ? atoi(desktop + strlen(kind))
              : 0;
}

// Wine waits up to 2 s for a window manager to confirm each window it hides, as every
// desktop has one: the Windows tests run under a small one. Wine processes left from an
// earlier test drew on an earlier server, so they are ended first. Every test starts at
// the prefix's 96 DPI but those that say another, which they give back as they end.
void xh_platform_started()
{
   end_wine();
   if (said_dpi())
      set_dpi(said_dpi());
   xh_start_window_manager();
}

// The prefix's server outlives the program by seconds, and writes into the prefix as it
// ends: a test ends with it, not before, so that nothing of it runs on into the next test
// or the next run.
void xh_platform_stopping()
{
   end_wine();
   if (said_dpi())
      set_dpi(96);
}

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

xh_program xh_launch_editor(const std::string &cwd, const std::vector<std::string> &env)
{
   unlink(WINE_CRASHES);
   // Through the launcher that leaves it only memory above 4 GB, as on 64-bit Windows.
   return xh_launch_windows(LAUNCHER_EXE, cwd, env, {xh_windows_path(WINE_EXE)});
}

std::string xh_windows_path(const std::string &path)
{
   std::string windows = "Z:" + path;
   for (char &c : windows)
      if (c == '/')
         c = '\\';
   return windows;
}

const bool xh_input_in_order = false;

std::string xh_editor_dir()
{
   return WINE_DIR "/tilemap-editor";
}

// A window the window manager is told is a dialog, as Wine's message boxes are.
Window xh_find_message_box()
{
   Display *d = xh_display();
   Atom type_atom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
   Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
   return xh_find_mapped(DefaultRootWindow(d), [&](Window w) {
      Atom type;
      int format;
      unsigned long n, left;
      unsigned char *data = nullptr;
      bool match = XGetWindowProperty(d, w, type_atom, 0, 1, False, XA_ATOM, &type,
                                      &format, &n, &left, &data) == Success &&
                   n == 1 && *(Atom *)data == dialog;
      if (data)
         XFree(data);
      return match;
   });
}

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
