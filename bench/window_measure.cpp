// The editor measured from outside, in a private Xvfb server: frames presented per second
// and their spacing, click-to-visible latency, start-up time and peak memory.
#include "window_expect.h"
#include "xharness.h"

#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#define GATE_MS 12.0       // the editor draws at most one frame per 12 ms
#define PACING_SECONDS 6   // frames counted over this long
#define CLICKS 50          // clicks timed, each on a different cell
#define STARTS 10          // start-ups timed
#define SESSION_SECONDS 10 // length of the session whose peak memory is read

typedef std::chrono::steady_clock clock_type;

static int damage_event; // event number of XDamageNotify on this server
static const char *exe = TILEMAP_EXE;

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
      usleep(200);
   }
   return false;
}

// Forgets the changes already reported, so that the next one is new.
static void drop_damage()
{
   while (next_damage(0.5, nullptr))
      ;
}

// Starts the editor and watches its window for changes.
static xh_program start(Window *win)
{
   xh_program p = xh_launch(exe, SOURCE_DIR);
   *win = xh_wait_window(p, "tilemap-editor", 10);
   if (!*win)
      fail("the editor's window did not appear");
   XDamageCreate(xh_display(), *win, XDamageReportRawRectangles);
   xh_focus(*win);
   return p;
}

static void stop(xh_program &p)
{
   int status = we_quit(p, 5);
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
      xh_program p = start(&win);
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
}

// Click to visible: the pointer rests on a cell's bottom-right pixel (the crosshair then
// covers none of it), the button goes down, and the frames that follow are looked at
// until the cell shows the tile.
static void measure_clicks(Window win, BITMAP *tile)
{
   std::vector<double> ms;
   for (int i = 0; (int)ms.size() < CLICKS; i++) {
      int cx = (i * 7) % 20, cy = (i * 3) % 20;
      if (cy >= 8 && cy <= 10)
         continue; // the read-outs cover these rows
      if (!we_point(win, 16 * cx + 15, 8 * cy + 7))
         fail("the editor did not follow the pointer");
      drop_damage();
      auto t0 = clock_type::now();
      xh_button(1, true);
      bool shown = false;
      while (!shown) {
         if (!next_damage(3000, nullptr))
            fail("a click never painted its cell");
         double t = ms_since(t0);
         shown = we_sprite_mismatches(xh_grab(win), tile, 16 * cx, 8 * cy) == 0;
         if (shown)
            ms.push_back(t);
      }
      xh_button(1, false);
   }
   printf("click to visible (%d cells): median %.1f ms, p95 %.1f ms, max %.1f ms\n",
          CLICKS, percentile(ms, 50), percentile(ms, 95), percentile(ms, 100));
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
   for (int cy = 0; cy < 20; cy++)
      for (int cx = 0; cx < 20 && !(cy >= 8 && cy <= 10); cx++) {
         BITMAP *cell = create_sub_bitmap(kinds[cy % 3], 0, 0, 16, 8);
         if (we_sprite_mismatches(img, cell, 16 * cx, 8 * cy) != 0)
            fail("a painted cell does not show its tile (see "
                 "window_measure_full_map.png)");
         destroy_bitmap(cell);
      }
}

// Pacing: every change of the window, as the X server saw it, over PACING_SECONDS.
static void measure_pacing()
{
   drop_damage();
   std::vector<Time> at;
   auto t0 = clock_type::now();
   Time t;
   while (ms_since(t0) < PACING_SECONDS * 1000.0)
      if (next_damage(1000, &t))
         at.push_back(t);
   if (at.size() < 2)
      fail("the window did not change while it was watched");
   std::vector<double> gaps;
   for (size_t i = 1; i < at.size(); i++)
      gaps.push_back(at[i] - at[i - 1]);
   double seconds = (at.back() - at.front()) / 1000.0;
   long over_two_gates =
       std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 20; });
   printf("pacing, full map, %.1f s: %.1f frames/s presented (gate allows %.1f), "
          "interval median %.0f ms, p99 %.0f ms, max %.0f ms, %ld of %zu over 20 ms\n",
          seconds, gaps.size() / seconds, 1000 / GATE_MS, percentile(gaps, 50),
          percentile(gaps, 99), percentile(gaps, 100), over_two_gates, gaps.size());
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
   printf("peak resident memory, %.0f s session: %.1f MB\n", ms_since(t0) / 1000,
          peak_rss_kb(p.pid) / 1024.0);
   stop(p);
}

int main()
{
   Display *d = xh_display();
   int error_base;
   if (!XDamageQueryExtension(d, &damage_event, &error_base))
      fail("the X server lacks the DAMAGE extension");
   damage_event += XDamageNotify;
   BITMAP *kinds[3] = {we_image("gfx/tiles/testtop.bmp"),
                       we_image("gfx/tiles/testleft.bmp"),
                       we_image("gfx/tiles/testright.bmp")};

   measure_startup();

   Window win;
   xh_program p = start(&win);
   measure_clicks(win, kinds[0]);
   fill_map(win, kinds);
   measure_pacing();
   stop(p);

   measure_memory();
   return 0;
}
