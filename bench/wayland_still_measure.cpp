// What the editor left alone costs a Wayland desktop: the processor time of sway
// (headless, pixman) and of its Xwayland over 10 s, the editor's pointer resting on its
// map and nothing pressed, beside the same with a window that draws nothing.
// Usage: wayland_still_measure COMPOSITOR (as tests/wayland/compositor.h names them:
// sway, or sway@2 with its output at scale 2).
#include "compositor.h"
#include "process_time.h"
#include "window_expect.h"
#include "xharness.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

constexpr double SECONDS = 10;

static void fail(const char *what)
{
   fprintf(stderr, "wayland_still_measure: %s\n", what);
   exit(1);
}

// When a process started, in clock ticks since boot (its stat's 22nd field).
static long long started_at(int pid)
{
   std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
   std::string line;
   std::getline(stat, line);
   size_t at = line.rfind(')'); // the name, in brackets, may hold spaces
   if (at == std::string::npos)
      return -1;
   std::istringstream fields(line.substr(at + 2));
   std::string field;
   for (int i = 3; i <= 22 && fields >> field; i++)
      ;
   return atoll(field.c_str());
}

// The processes of that name started since this one: the compositor's own start them
// through a user switch that leaves them no parent here.
static std::vector<int> started_named(const char *name)
{
   std::vector<int> found;
   long long since = started_at(getpid());
   DIR *proc = opendir("/proc");
   while (dirent *e = readdir(proc)) {
      int pid = atoi(e->d_name);
      std::string comm;
      std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> comm;
      if (pid > 0 && comm == name && started_at(pid) >= since)
         found.push_back(pid);
   }
   closedir(proc);
   return found;
}

// Their processor time so far, in milliseconds.
static double cpu_ms(const std::vector<int> &pids)
{
   double ns = 0;
   for (int pid : pids)
      ns += process_ns(pid);
   return ns / 1e6;
}

struct use {
   double compositor, xwayland; // % of a core
};

static use over_a_while(const std::vector<int> &compositor, const std::vector<int> &xw)
{
   double c0 = cpu_ms(compositor), x0 = cpu_ms(xw);
   std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
   return {(cpu_ms(compositor) - c0) / (SECONDS * 10),
           (cpu_ms(xw) - x0) / (SECONDS * 10)};
}

int main(int argc, char **argv)
{
   if (argc != 2)
      fail("usage: wayland_still_measure COMPOSITOR");
   wl_start(argv[1]);
   wl_session_says_scale();
   std::vector<int> compositor = started_named(std::string(argv[1]).substr(0, 4).c_str());
   std::vector<int> xw = started_named("Xwayland");
   if (compositor.empty() || xw.empty())
      fail("neither the compositor's process nor its Xwayland's was found");
   Display *d = xh_display();

   // A window that draws nothing, mapped where the editor's will be.
   Window still = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 320, 230, 0, 0, 0);
   XStoreName(d, still, "still");
   XMapWindow(d, still);
   XSync(d, False);
   if (!xh_wait_until([&] { return xh_find_window("still") != 0; }, XH_START_SECONDS))
      fail("the still window never mapped");
   std::this_thread::sleep_for(std::chrono::seconds(1)); // the compositor's first frames
   use quiet = over_a_while(compositor, xw);
   XDestroyWindow(d, still);
   XSync(d, False);

   xh_program p = xh_launch_editor(xh_editor_dir());
   Window win = xh_wait_window(p, "tilemap-editor", XH_START_SECONDS);
   if (!win)
      fail("the editor's window did not appear");
   xh_focus(win);
   if (!we_take_pointer(win) || !we_point(win, 150, 100))
      fail("the editor did not follow the pointer");
   std::this_thread::sleep_for(std::chrono::seconds(1));
   use editor = over_a_while(compositor, xw);
   if (we_quit(p, XH_ANSWER_SECONDS) != 0)
      fail("the editor did not end with status 0 on Esc");
   xh_kill(p);

   printf(
       "| %s, %% of a core over %.0f s | a window that draws nothing | the editor left "
       "alone |\n|---|---|---|\n",
       argv[1], SECONDS);
   printf("| the compositor | %.2f | %.2f |\n", quiet.compositor, editor.compositor);
   printf("| its Xwayland | %.2f | %.2f |\n", quiet.xwayland, editor.xwayland);
   return 0;
}
