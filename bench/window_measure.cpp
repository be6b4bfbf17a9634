// The editor measured from outside, in a private Xvfb server: the crosshair's lag behind
// the pointer, click-to-visible latency, frames presented per second and their spacing,
// what the library's threads and the X server cost, start-up time and peak memory.
// With the pointer resting, what the editor left alone costs the desktop: the changes
// the X server is told of, and its processor time.
// Usage: window_measure [--crosshair N] [--at-scales] [LABEL=EXE ...]: each program in
// turn, in one server, then the figures side by side; with none, the editor built here.
// --crosshair N: the crosshair's lag only, over N probes, to compare builds quickly.
// --at-scales: each program at the desktop scales 1x, 2x and 3x in turn (the Xft.dpi
// resource at 96, 192 and 288), on a server a 3x window fits (XH_SCREEN).
// window_measure_wine also starts a Windows program (an EXE ending in .exe) under Wine,
// in the Wine tests' prefix, beside a window manager, as the Wine tests do, Linux
// programs too.
#include "game_images.h"
#include "process_time.h"
#include "window_expect.h"
#include "xharness.h"
#ifdef MEASURE_UNDER_WINE
#include "wine_prefix.h"
#endif

#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#define GATE_MS 12.0       // the editor draws at most one frame per 12 ms
#define PACING_SECONDS 6   // frames counted over this long
#define CLICKS 50          // clicks timed, each on a different cell
#define MOVES 100          // pointer moves whose crosshair is timed, unless told
#define STARTS 10          // start-ups timed
#define SESSION_SECONDS 10 // length of the session whose peak memory is read
#define STILL_SECONDS 10   // the editor left alone this long, the pointer resting

typedef std::chrono::steady_clock clock_type;

static int damage_event;    // event number of XDamageNotify on this server
static std::string exe;     // the program measured now
static std::mt19937 rng(1); // the probes' phases and places, the same every run
static int moves = MOVES;   // crosshair probes per program
static bool crosshair_only; // --crosshair: no other measure
static bool at_scales;      // --at-scales: 1x, 2x and 3x

// One program's figures, for the table at the end.
struct figures {
   std::string label;
   double lag50, lag95, lag_mean, click50, click95, gap99, fps, input_cpu, timer_cpu,
       others_cpu, wakeups, server_cpu, start50, peak_mb, still_changes, still_server_ms,
       still_wine_ms;
};
static figures now;

static double ms_since(clock_type::time_point t0)
{
   return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

static double percentile(std::vector<double> v, double p)
{
   std::sort(v.begin(), v.end());
   return v[std::min(v.size() - 1, (size_t)(p / 100 * v.size()))];
}

static void fail(const char *what)
{
   fprintf(stderr, "window_measure: %s\n", what);
   exit(1);
}

// Waits for the next change of a window watched with XDamage, up to ms milliseconds;
// fills the server's time of it. False on timeout.
static bool next_damage(double ms, Time *server_time)
{
   Display *d = xh_display();
   auto t0 = clock_type::now();
   while (ms_since(t0) < ms) {
      while (XPending(d)) {
         XEvent e;
         XNextEvent(d, &e);
         if (e.type == damage_event) {
            if (server_time)
               *server_time = ((XDamageNotifyEvent *)&e)->timestamp;
            return true;
         }
      }
      // Asleep until the server sends something: a watcher that polled would take the
      // processor the editor and the server share.
      pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, std::max(0, (int)std::ceil(ms - ms_since(t0))));
   }
   return false;
}

// Forgets the changes already reported, so that the next one is new.
static void drop_damage()
{
   while (next_damage(0.5, nullptr))
      ;
}

// Waits for the next frame, then a random part of a gate: a probe that follows starts at
// any phase of the loop's 12 ms, as a hand's does, not just after a frame.
static void random_phase()
{
   next_damage(100, nullptr);
   usleep((useconds_t)std::uniform_real_distribution<double>(0, GATE_MS * 1000)(rng));
}

// Milliseconds from t0 to the first frame that shows sprite at (x, y); fails with what
// after 3 s, leaving the window in window_measure_failure.png.
static double ms_until_shown(Window win, clock_type::time_point t0, BITMAP *sprite, int x,
                             int y, const char *what)
{
   for (;;) {
      if (!next_damage(3000, nullptr) || ms_since(t0) > 3000) {
         xh_save_png(xh_grab(win), "window_measure_failure.png");
         fprintf(stderr, "window_measure: at %d,%d (see window_measure_failure.png)\n", x,
                 y);
         fail(what);
      }
      // Only where it must show: the whole of a 3x window takes the server milliseconds
      // to send, which the figure would count.
      double t = ms_since(t0);
      if (we_sprite_mismatches(xh_grab_part(win, x, y, sprite->w, sprite->h), sprite, x,
                               y) == 0)
         return t;
   }
}

// The program measured now is a Windows one, run under Wine.
static bool under_wine()
{
   return exe.size() > 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0;
}

// Starts the editor and watches its window for changes.
static xh_program launch(Window *win)
{
#ifdef MEASURE_UNDER_WINE
   xh_program p = under_wine() ? xh_launch_windows(xh_windows_path(exe), SOURCE_DIR)
                               : xh_launch(exe, SOURCE_DIR);
#else
   xh_program p = xh_launch(exe, SOURCE_DIR);
#endif
   *win = xh_wait_window(p, "tilemap-editor", XH_START_SECONDS);
   if (!*win)
      fail("the editor's window did not appear");
   XDamageCreate(xh_display(), *win, XDamageReportRawRectangles);
   xh_focus(*win);
   return p;
}

// The same, once a move of the pointer has been reported: ready for the probes.
static xh_program start(Window *win)
{
   xh_program p = launch(win);
   if (!we_take_pointer(*win))
      fail("the editor took no move after its start");
   return p;
}

static void stop(xh_program &p)
{
   int status = we_quit(p, XH_ANSWER_SECONDS);
   if (status != 0)
      fail("the editor did not end with status 0 on Esc");
   xh_kill(p);
}

// Start-up: from fork and exec to the first frame on the screen (the window shows the
// read-outs, where before it was black).
static void measure_startup()
{
   std::vector<double> ms;
   for (int run = 0; run < STARTS; run++) {
      auto t0 = clock_type::now();
      Window win;
      xh_program p = launch(&win);
      // A frame drawn before the watch began is caught by the first look.
      while (we_black(xh_grab(win), 0, 0, 320, 230))
         if (!next_damage(5000, nullptr))
            fail("no frame within 5 s of start");
      ms.push_back(ms_since(t0));
      stop(p);
      drop_damage();
   }
   printf("start-up, exec to first frame (%d runs): median %.1f ms, min %.1f, max %.1f\n",
          STARTS, percentile(ms, 50), percentile(ms, 0), percentile(ms, 100));
   now.start50 = percentile(ms, 50);
}

// Crosshair lag: the pointer jumps to a new place at a random phase, and the frames that
// follow are looked at until the crosshair is drawn there. Places at least 20 pixels
// apart, so that no part of the old crosshair is taken for the new one.
static void measure_crosshair(Window win, BITMAP *crosshair)
{
   std::uniform_int_distribution<int> px(0, 300), py(0, 210);
   std::vector<double> ms;
   // The library reads the pointer's motion as relative for a moment after the editor
   // places it at start-up: the probes begin once a move is reported as it was made.
   int x = 60, y = 60;
   if (!we_point(win, x, y))
      fail("the editor did not follow the pointer");
   while ((int)ms.size() < moves) {
      int nx = px(rng), ny = py(rng);
      if (std::abs(nx - x) < 20 && std::abs(ny - y) < 20)
         continue;
      x = nx, y = ny;
      drop_damage();
      random_phase();
      auto t0 = clock_type::now();
      xh_move(win, x, y);
      ms.push_back(ms_until_shown(win, t0, crosshair, x, y,
                                  "the crosshair never came to the pointer"));
   }
   now.lag50 = percentile(ms, 50);
   now.lag95 = percentile(ms, 95);
   now.lag_mean = 0;
   for (double m : ms)
      now.lag_mean += m / ms.size();
   printf(
       "pointer moved to the crosshair drawn there (%d moves): median %.1f ms, mean %.2f "
       "ms, p95 %.1f ms, max %.1f ms\n",
       moves, now.lag50, now.lag_mean, now.lag95, percentile(ms, 100));
}

// Click to visible: the pointer rests on a cell's bottom-right pixel (the crosshair then
// covers none of it), the button goes down, and the frames that follow are looked at
// until the cell shows the tile.
static void measure_clicks(Window win, BITMAP *tile)
{
   std::vector<double> ms;
   // Cells in a random order, each once: a cell painted before would show at once.
   std::vector<int> cells;
   for (int c = 0; c < 400; c++)
      if (c / 20 < 8 || c / 20 > 10) // the read-outs cover rows 8 to 10
         cells.push_back(c);
   std::shuffle(cells.begin(), cells.end(), rng);
   // The tile's top 16x8: a painted cell below covers the rest.
   BITMAP *cell = create_sub_bitmap(tile, 0, 0, 16, 8);
   for (int i = 0; (int)ms.size() < CLICKS; i++) {
      int cx = cells[i] % 20, cy = cells[i] / 20;
      if (!we_point(win, 16 * cx + 15, 8 * cy + 7))
         fail("the editor did not follow the pointer");
      drop_damage();
      random_phase();
      auto t0 = clock_type::now();
      xh_button(1, true);
      ms.push_back(ms_until_shown(win, t0, cell, 16 * cx, 8 * cy,
                                  "a click never painted its cell"));
      xh_button(1, false);
   }
   destroy_bitmap(cell);
   printf("click to visible (%d cells): median %.1f ms, p95 %.1f ms, max %.1f ms\n",
          CLICKS, percentile(ms, 50), percentile(ms, 95), percentile(ms, 100));
   now.click50 = percentile(ms, 50);
   now.click95 = percentile(ms, 95);
}

// Paints every cell by dragging across each row, with the three kinds in turn by row,
// and checks that the cells show them (tiles overhang the next row: the top 16x8 of
// each).
static void fill_map(Window win, BITMAP *kinds[3])
{
   static const char *brush[] = {"Down", "Left", "Right"};
   for (int cy = 0; cy < 20; cy++) {
      xh_key(brush[cy % 3], true); // held until a frame has polled it
      drop_damage();
      next_damage(100, nullptr);
      next_damage(100, nullptr);
      xh_key(brush[cy % 3], false);
      if (!we_point(win, 8, 8 * cy + 4))
         fail("the editor did not follow the pointer");
      xh_button(1, true);
      for (int cx = 0; cx < 20; cx++) {
         xh_move(win, 16 * cx + 8, 8 * cy + 4);
         drop_damage();
         next_damage(100, nullptr); // a frame has seen the pointer here
         next_damage(100, nullptr);
      }
      xh_button(1, false);
   }
   if (!we_point(win, 300, 200)) // below the map, the crosshair away from the cells
      fail("the editor did not follow the pointer");
   xh_image img = xh_grab(win);
   xh_save_png(img, "window_measure_full_map.png");
   int unpainted = 0;
   for (int cy = 0; cy < 20; cy++)
      for (int cx = 0; cx < 20 && !(cy >= 8 && cy <= 10); cx++) {
         BITMAP *cell = create_sub_bitmap(kinds[cy % 3], 0, 0, 16, 8);
         unpainted += we_sprite_mismatches(img, cell, 16 * cx, 8 * cy) != 0;
         destroy_bitmap(cell);
      }
   // Said, not fatal: the pacing is still measured, on the map as it is.
   if (unpainted)
      printf("%d of 340 dragged cells do not show their tile (see "
             "window_measure_full_map.png)\n",
             unpainted);
}

// Each thread of a process, by thread id: the nanoseconds it has run (its schedstat's
// first field) and the times it has gone to sleep of its own accord.
struct thread_use {
   int tid;
   double ns, sleeps;
};

static std::vector<thread_use> threads_of(int pid)
{
   std::vector<thread_use> threads;
   std::string dir = "/proc/" + std::to_string(pid) + "/task";
   DIR *d = opendir(dir.c_str());
   if (!d)
      fail("cannot read a process's threads");
   while (dirent *e = readdir(d)) {
      if (e->d_name[0] == '.')
         continue;
      std::string task = dir + "/" + e->d_name;
      thread_use t = {atoi(e->d_name), 0, 0};
      std::ifstream(task + "/schedstat") >> t.ns;
      std::ifstream status(task + "/status");
      std::string line;
      while (std::getline(status, line))
         if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            t.sleeps = atof(line.c_str() + line.find(':') + 1);
      threads.push_back(t);
   }
   closedir(d);
   std::sort(threads.begin(), threads.end(),
             [](const thread_use &a, const thread_use &b) { return a.tid < b.tid; });
   return threads;
}

// Pacing: every change of the window, as the X server saw it, over PACING_SECONDS, with
// the pointer kept moving so that every frame differs from the one before (a frame the
// same as the last is not sent); and meanwhile the share of a core that the editor's
// threads and the X server took. The
// editor's main thread waits without sleeping, by design; of the library's, the first
// made runs its background callbacks (the X input and output), the next its timer.
static void measure_pacing(int pid, Window win)
{
   drop_damage();
   std::vector<Time> at;     // the server's time of each frame, in whole milliseconds
   std::vector<double> seen; // when this watcher was told of it, to the microsecond
   auto editor0 = threads_of(pid), server0 = threads_of(xh_server_pid());
   auto t0 = clock_type::now();
   Time t;
   // A picture sent without shared memory comes in pieces of the request size, each its
   // own change: those within a millisecond of each other are one frame.
   for (int step = 0; ms_since(t0) < PACING_SECONDS * 1000.0; step++) {
      // Across the map's cells and back, a pixel every 2 ms: a new place each frame.
      int x = 20 + step % 280, y = 20 + (step / 280) % 140;
      xh_move(win, (step / 280 % 2) ? 300 - (x - 20) : x, y);
      XFlush(xh_display());
      if (next_damage(2, &t) && (at.empty() || t > at.back() + 1)) {
         at.push_back(t);
         seen.push_back(ms_since(t0));
      }
   }
   double wall_ns = ms_since(t0) * 1e6;
   auto editor1 = threads_of(pid), server1 = threads_of(xh_server_pid());
   if (at.size() < 2)
      fail("the window did not change while it was watched");
   if (editor1.size() != editor0.size() || editor1.size() < 3)
      fail("the editor's threads were not its main thread, input thread and timer");
   auto share = [&](size_t i) { return 100 * (editor1[i].ns - editor0[i].ns) / wall_ns; };
   auto total = [](const std::vector<thread_use> &threads, double thread_use::*field) {
      double sum = 0;
      for (auto &t : threads)
         sum += t.*field;
      return sum;
   };
   now.wakeups =
       (total(editor1, &thread_use::sleeps) - total(editor0, &thread_use::sleeps)) /
       (wall_ns / 1e9);
   // Under Wine the threads after the loop's are Wine's before the library's: which of
   // them are the input and the timer is not known, and neither is given.
   now.input_cpu = under_wine() ? NAN : share(1);
   now.timer_cpu = under_wine() ? NAN : share(2);
   // Under Wine the threads are Wine's too, in another order: every thread but the
   // loop's, which never sleeps, compares across builds.
   now.others_cpu =
       100 * (total(editor1, &thread_use::ns) - total(editor0, &thread_use::ns)) /
           wall_ns -
       share(0);
   now.server_cpu = 100 *
                    (total(server1, &thread_use::ns) - total(server0, &thread_use::ns)) /
                    wall_ns;
   if (under_wine())
      printf("CPU, %% of a core: the loop %.1f, the X server %.2f\n", share(0),
             now.server_cpu);
   else
      printf(
          "CPU, %% of a core: the loop %.1f, the library's input thread %.2f, its timer "
          "%.2f, the X server %.2f\n",
          share(0), now.input_cpu, now.timer_cpu, now.server_cpu);
   // Spaced as told, finer than the server's whole milliseconds, which make a 12.05 ms
   // spacing 12 and 13 by turns.
   std::vector<double> gaps;
   for (size_t i = 1; i < seen.size(); i++)
      gaps.push_back(seen[i] - seen[i - 1]);
   double seconds = (seen.back() - seen.front()) / 1000.0;
   long over_two_gates =
       std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 20; });
   printf("pacing, full map, %.1f s: %.1f frames/s presented (gate allows %.1f), "
          "interval median %.1f ms, p99 %.1f ms, max %.1f ms, %ld of %zu over 20 ms\n",
          seconds, gaps.size() / seconds, 1000 / GATE_MS, percentile(gaps, 50),
          percentile(gaps, 99), percentile(gaps, 100), over_two_gates, gaps.size());
   now.gap99 = percentile(gaps, 99);
   now.fps = gaps.size() / seconds;
}

// Wine's own processes, by their names: its server (wineserver, or wineserver64), and
// every Windows process but the program's (explorer.exe, services.exe, ...); their
// processor time so far, in ns.
static double wine_ns(int program_pid)
{
   double ns = 0;
   DIR *proc = opendir("/proc");
   while (dirent *e = readdir(proc)) {
      int pid = atoi(e->d_name);
      std::string name;
      std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
      bool windows = name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
      if (pid <= 0 || pid == program_pid ||
          !(windows || name.rfind("wineserver", 0) == 0))
         continue;
      ns += process_ns(pid);
   }
   closedir(proc);
   return ns;
}

// The editor left alone, the pointer resting on the map: the changes of its window the X
// server reports in the first 2 s, and the server's processor time over STILL_SECONDS,
// and Wine's own processes' under Wine.
static void measure_still(Window win, int pid)
{
   if (!we_point(win, 150, 100))
      fail("the editor did not follow the pointer");
   drop_damage();
   auto server0 = threads_of(xh_server_pid());
   double wine0 = wine_ns(pid);
   auto t0 = clock_type::now();
   long changes = 0;
   while (ms_since(t0) < 2000)
      changes += next_damage(2000 - ms_since(t0), nullptr);
   while (ms_since(t0) < STILL_SECONDS * 1000.0)
      next_damage(STILL_SECONDS * 1000.0 - ms_since(t0), nullptr);
   auto server1 = threads_of(xh_server_pid());
   double ns = 0;
   for (auto &t : server1)
      ns += t.ns;
   for (auto &t : server0)
      ns -= t.ns;
   now.still_changes = changes;
   now.still_server_ms = ns / 1e6;
   now.still_wine_ms = under_wine() ? (wine_ns(pid) - wine0) / 1e6 : NAN;
   printf(
       "left alone: %ld changes of the window in 2 s, the X server %.1f ms of processor "
       "time in %d s",
       changes, now.still_server_ms, STILL_SECONDS);
   if (under_wine())
      printf(", Wine's own processes %.1f ms", now.still_wine_ms);
   printf("\n");
}

static long peak_rss_kb(int pid)
{
   std::ifstream status("/proc/" + std::to_string(pid) + "/status");
   std::string line;
   while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0)
         return std::stol(line.substr(6));
   return -1;
}

// Memory: a session of SESSION_SECONDS spent painting and erasing with the pointer
// sweeping the map, then the peak resident size the kernel recorded.
static void measure_memory()
{
   Window win;
   auto t0 = clock_type::now();
   xh_program p = start(&win);
   we_point(win, 0, 0);
   for (int i = 0; ms_since(t0) < SESSION_SECONDS * 1000.0; i++) {
      xh_button(i / 400 % 2 ? 3 : 1, true);
      xh_move(win, (i * 37) % 320, (i * 11) % 230);
      next_damage(100, nullptr);
      xh_button(i / 400 % 2 ? 3 : 1, false);
   }
   now.peak_mb = peak_rss_kb(p.pid) / 1024.0;
   printf("peak resident memory, %.0f s session: %.1f MB\n", ms_since(t0) / 1000,
          now.peak_mb);
   stop(p);
}

// Every figure of one program, measured in turn.
static figures measure(BITMAP *kinds[3], BITMAP *crosshair)
{
   if (!crosshair_only)
      measure_startup();

   Window win;
   xh_program p = start(&win);
   if (!we_first_frame(win, XH_ANSWER_SECONDS))
      fail("no first frame");
   measure_crosshair(win, crosshair);
   if (crosshair_only) {
      stop(p);
      return now;
   }
   measure_clicks(win, kinds[0]);
   fill_map(win, kinds);
   measure_pacing(p.pid, win);
   measure_still(win, p.pid);
   stop(p);

   measure_memory();
   return now;
}

int main(int argc, char **argv)
{
   Display *d = xh_display();
   int error_base;
   if (!XDamageQueryExtension(d, &damage_event, &error_base))
      fail("the X server lacks the DAMAGE extension");
   damage_event += XDamageNotify;
   BITMAP *kinds[std::size(TILE_KINDS)];
   for (size_t k = 0; k < std::size(TILE_KINDS); k++)
      kinds[k] = we_image(TILE_KINDS[k]);
   BITMAP *crosshair = we_image(CROSSHAIR_IMAGE);

   if (argc > 1 && strcmp(argv[1], "--crosshair") == 0) {
      crosshair_only = true;
      moves = argc > 2 ? atoi(argv[2]) : 0;
      if (moves < 1)
         fail("--crosshair wants a number of probes");
      argv += 2, argc -= 2;
   }
   if (argc > 1 && strcmp(argv[1], "--at-scales") == 0) {
      at_scales = true;
      argv++, argc--;
   }
   std::vector<std::string> programs(argv + 1, argv + argc);
   if (programs.empty())
      programs.push_back(std::string("this build=") + TILEMAP_EXE);
   std::vector<figures> all;
   for (const std::string &program : programs)
      for (int scale = 1; scale <= (at_scales ? 3 : 1); scale++) {
         size_t eq = program.find('=');
         now = figures();
         now.label = eq == std::string::npos ? program : program.substr(0, eq);
         exe = eq == std::string::npos ? program : program.substr(eq + 1);
         if (at_scales) {
            now.label += " at " + std::to_string(scale) + "x";
            xh_set_xft_dpi(96 * scale);
            xh_expect_scale(scale);
         }
         printf("== %s: %s\n", now.label.c_str(), exe.c_str());
         fflush(stdout);
         all.push_back(measure(kinds, crosshair));
      }

   printf("\n| measure |");
   for (const figures &f : all)
      printf(" %s |", f.label.c_str());
   printf("\n|---|");
   for (size_t i = 0; i < all.size(); i++)
      printf("---|");
   printf("\n");
   auto row = [&](const char *name, double figures::*field, const char *unit) {
      printf("| %s |", name);
      for (const figures &f : all)
         if (std::isnan(f.*field))
            printf(" — |");
         else
            printf(" %.1f %s |", f.*field, unit);
      printf("\n");
   };
   row("pointer moved to crosshair there, p50", &figures::lag50, "ms");
   row("the same, mean", &figures::lag_mean, "ms");
   row("the same, p95", &figures::lag95, "ms");
   if (crosshair_only)
      return 0;
   row("click to the cell changed, p50", &figures::click50, "ms");
   row("the same, p95", &figures::click95, "ms");
   row("interval between presented frames, p99", &figures::gap99, "ms");
   row("frames presented per second, full map", &figures::fps, "");
   row("CPU of the library's input thread", &figures::input_cpu, "% of a core");
   row("CPU of its timer thread", &figures::timer_cpu, "% of a core");
   row("CPU of every thread but the loop's", &figures::others_cpu, "% of a core");
   row("their sleeps (wake-ups) per second", &figures::wakeups, "");
   row("CPU of the X server", &figures::server_cpu, "% of a core");
   row("exec to first frame, median", &figures::start50, "ms");
   row("peak resident memory", &figures::peak_mb, "MB");
   row("left alone: changes of the window in 2 s", &figures::still_changes, "");
   row("left alone: X server processor time in 10 s", &figures::still_server_ms, "ms");
   row("left alone: Wine's own processes' time in 10 s", &figures::still_wine_ms, "ms");
   return 0;
}
