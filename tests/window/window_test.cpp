// The built program in a real window on a private X server: its size, icon and class,
// painting, erasing and the brush keys through synthetic input, the read-outs, the
// crosshair, Esc, random input, a tile saved by GIMP, and what it says when an image or
// the display is missing. GoogleTest first: Xlib's macros (None, Bool) would break its
// templates.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "game_images.h"
#include "window_expect.h"
#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const char *const TITLE = "tilemap-editor";

std::string readout(const char *name, int value)
{
   return std::string(name) + " : " + std::to_string(value);
}

// A crash of the program's own processes fails the test; one of another process is
// printed and says nothing about the program, whose checks judge it. Under Wine a crash
// report tells which; a Linux program's crash is its exit status.
void expect_no_program_fault()
{
   std::string faults = xh_program_faults();
   EXPECT_TRUE(faults.empty()) << faults;
}

struct Program : ::testing::Test {
   xh_program prog;
   Window win = 0;
   bool pointer_taken = false; // a move has been reported since the start
   BITMAP *top, *left, *right, *crosshair;

   void SetUp() override
   {
      xh_display();
      top = we_image(TILE_KINDS[0]);
      left = we_image(TILE_KINDS[1]);
      right = we_image(TILE_KINDS[2]);
      crosshair = we_image(CROSSHAIR_IMAGE);
      prog = xh_launch_editor(xh_editor_dir());
      win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
      if (!win && xh_wait_exit(prog, 0) != -1)
         FAIL() << "ended with status " << prog.status
                << " before its window came; crash: " << xh_crash(prog)
                << "\nstderr: " << xh_stderr(prog);
      ASSERT_NE(win, 0u) << "no window after " << XH_START_SECONDS
                         << " s; crash: " << xh_crash(prog)
                         << "\nstderr: " << xh_stderr(prog);
      ASSERT_TRUE(we_first_frame(win, XH_ANSWER_SECONDS))
          << "no first frame " << XH_ANSWER_SECONDS << " s after the window";
      xh_focus(win);
   }

   void TearDown() override
   {
      if (HasFailure() && win) {
         std::string name =
             std::string("window-failure-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
         xh_save_png(xh_grab(win), name);
         std::printf("window saved to %s\n", name.c_str());
      }
      // A fault of the program fails the test, even one after its checks.
      expect_no_program_fault();
      xh_kill(prog);
      for (BITMAP *b : {top, left, right, crosshair})
         destroy_bitmap(b);
   }

   bool wait_shows(const std::function<bool(const xh_image &)> &cond,
                   double seconds = XH_ANSWER_SECONDS)
   {
      return xh_wait_until([&] { return cond(xh_grab(win)); }, seconds);
   }

   // A test's first move waits out the start (we_take_pointer); every other is sent once.
   void take_pointer()
   {
      if (pointer_taken)
         return;
      pointer_taken = we_take_pointer(win);
      ASSERT_TRUE(pointer_taken) << "no move taken after the start";
   }

   void point(int x, int y)
   {
      take_pointer();
      ASSERT_TRUE(we_point(win, x, y)) << "pointer never reported at " << x << "," << y;
   }

   void click_cell(int cx, int cy, int button, BITMAP *want)
   {
      take_pointer();
      EXPECT_TRUE(we_click_cell(win, cx, cy, button, want))
          << "cell " << cx << "," << cy << " after button " << button;
   }

   // Holds a button for at least two frames at (x, y): each later position reported while
   // it is down proves a frame that saw the button.
   void hold_at(int x, int y, int button)
   {
      point(x, y);
      xh_button(button, true);
      point(x - 1, y - 1);
      point(x, y);
      xh_button(button, false);
   }
};

TEST_F(Program, OpensA320x230WindowWithItsIcon)
{
   Display *d = xh_display();
   XWindowAttributes a;
   ASSERT_TRUE(XGetWindowAttributes(d, win, &a));
   EXPECT_EQ(a.width, 320);
   EXPECT_EQ(a.height, 230);

   EXPECT_EQ(we_icon_mismatches(win), 0);
}

#ifndef WINE_DIR // Wine names the window and sets its icon from the .exe
// A desktop matches the running editor to its menu entry by the window's class, and shows
// the icon it reads from _NET_WM_ICON: art/icon.xpm's picture, as ImageMagick reads it.
TEST_F(Program, DesktopKnowsItByItsClassAndIcon)
{
   Display *d = xh_display();
   XClassHint hint;
   ASSERT_TRUE(XGetClassHint(d, win, &hint));
   EXPECT_STREQ(hint.res_name, "tilemap-editor");
   EXPECT_STREQ(hint.res_class, "Tilemap-editor");
   std::ifstream entry(std::string(SOURCE_DIR) + "/packaging/tilemap-editor.desktop");
   std::string line, wm_class;
   while (std::getline(entry, line))
      if (line.rfind("StartupWMClass=", 0) == 0)
         wm_class = line.substr(15);
   EXPECT_EQ(wm_class, hint.res_class) << "the menu entry's StartupWMClass";
   XFree(hint.res_name);
   XFree(hint.res_class);

   Atom type;
   int format;
   unsigned long n, after;
   unsigned char *data = nullptr;
   ASSERT_EQ(XGetWindowProperty(d, win, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20,
                                False, XA_CARDINAL, &type, &format, &n, &after, &data),
             Success);
   ASSERT_EQ(n, 2u + 32 * 32) << "no 32x32 _NET_WM_ICON";
   // Each 32-bit item comes as a long, sign-extended where a long is wider.
   std::vector<unsigned long> icon(n);
   for (unsigned long i = 0; i < n; i++)
      icon[i] = ((unsigned long *)data)[i] & 0xffffffffu;
   XFree(data);
   EXPECT_EQ(icon[0], 32u);
   EXPECT_EQ(icon[1], 32u);

   FILE *magick = popen(
       ("/usr/bin/convert '" + std::string(SOURCE_DIR) + "/art/icon.xpm' -depth 8 rgba:-")
           .c_str(),
       "r");
   ASSERT_TRUE(magick);
   std::vector<unsigned char> rgba(32 * 32 * 4);
   size_t got = fread(rgba.data(), 1, rgba.size(), magick);
   ASSERT_EQ(pclose(magick), 0);
   ASSERT_EQ(got, rgba.size());
   int bad = 0;
   for (int i = 0; i < 32 * 32; i++) {
      const unsigned char *p = &rgba[4 * i];
      unsigned long want =
          p[3] == 0 ? 0 : (unsigned long)p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2];
      unsigned long have = (icon[2 + i] >> 24) == 0 ? 0 : icon[2 + i];
      bad += want != have;
   }
   EXPECT_EQ(bad, 0) << "pixels of _NET_WM_ICON unlike art/icon.xpm";
}
#endif

TEST_F(Program, StartsWithPointerAndCrosshairAt50)
{
   EXPECT_TRUE(wait_shows([&](const xh_image &img) {
      return we_text_shows(img, 15, 70, "mouse_x : 50") &&
             we_text_shows(img, 15, 80, "mouse_y : 50") &&
             we_text_shows(img, 250, 70, "tabx : 3") &&
             we_text_shows(img, 250, 80, "taby : 6") &&
             we_sprite_mismatches(img, crosshair, 50, 50) == 0;
   }));
}

TEST_F(Program, LeftClickPaintsAndReadoutsShowTheCell)
{
   click_cell(5, 3, Button1, top);
   xh_image img = xh_grab(win);
   EXPECT_TRUE(we_text_shows(img, 250, 70, "tabx : 5"));
   EXPECT_TRUE(we_text_shows(img, 250, 80, "taby : 3"));
   EXPECT_TRUE(we_text_shows(img, 15, 70, "mouse_x : 95"));
   EXPECT_TRUE(we_text_shows(img, 15, 80, "mouse_y : 31"));
   EXPECT_EQ(we_sprite_mismatches(img, crosshair, 95, 31), 0);
   EXPECT_TRUE(we_black(img, 0, 0, 80, 24)) << "nothing else painted";
}

TEST_F(Program, ArrowKeysChooseTheKindPainted)
{
   const struct {
      const char *key;
      BITMAP *Program::*tile;
   } cases[] = {
       {"Left", &Program::left}, {"Right", &Program::right}, {"Down", &Program::top}};
   int cx = 2;
   for (const auto &c : cases) {
      xh_key(c.key, true); // held through the click: the loop polls once a frame
      click_cell(cx, 12, Button1, this->*c.tile);
      // Off the map before the next key: under Wine the mouse and the keyboard are two
      // devices, read apart, so the next key could reach a frame that has not yet seen
      // the button let go, which then paints this cell with the next kind. Once a frame
      // reports the pointer's next position, every later one has seen the button up.
      point(300, 220);
      xh_key(c.key, false);
      cx += 3;
   }
   // Each cell still shows its kind once every key has been pressed.
   xh_image img = xh_grab(win);
   cx = 2;
   for (const auto &c : cases) {
      EXPECT_EQ(we_sprite_mismatches(img, this->*c.tile, 16 * cx, 8 * 12), 0) << c.key;
      cx += 3;
   }
}

TEST_F(Program, RightClickEmptiesACell)
{
   click_cell(7, 15, Button1, top);
   click_cell(7, 15, Button3, nullptr);
   point(300, 220);
   EXPECT_TRUE(we_black(xh_grab(win), 0, 96, 320, 64));
}

TEST_F(Program, CrosshairFollowsThePointer)
{
   const struct {
      int x, y;
   } cases[] = {{0, 0}, {160, 120}, {300, 5}, {315, 225}, {319, 229}};
   for (const auto &c : cases) {
      point(c.x, c.y);
      EXPECT_EQ(we_sprite_mismatches(xh_grab(win), crosshair, c.x, c.y), 0)
          << c.x << "," << c.y;
   }
}

// A move with nothing after it, sent at any moment of a frame, is shown where it stopped:
// the read-outs and the crosshair, without a later event to bring it.
TEST_F(Program, EachLoneMoveIsShownWhereItStops)
{
   point(10, 10);
   std::mt19937 rng(2);
   std::ostringstream missed;
   int misses = 0;
   for (int i = 0; i < 40; i++) {
      int x = std::uniform_int_distribution<int>(0, 319)(rng),
          y = std::uniform_int_distribution<int>(0, 229)(rng);
      usleep(std::uniform_int_distribution<int>(0, 12000)(rng));
      xh_move(win, x, y);
      xh_image last;
      bool shown = wait_shows([&](const xh_image &img) {
         last = img;
         return we_reports_pointer(img, x, y) &&
                we_sprite_mismatches(img, crosshair, x, y) == 0;
      });
      if (!shown) {
         misses++;
         missed << " " << x << "," << y;
         xh_save_png(last, "lone-move-missed-" + std::to_string(i) + ".png");
      }
   }
   EXPECT_EQ(misses, 0) << "moves never shown, each saved as lone-move-missed-N.png:"
                        << missed.str();
}

#ifndef WINE_DIR // a window manager places the window under Wine
// A drag that leaves the window through an edge paints the cells the pointer crossed, and
// none where the library keeps it on the edge while it moves on outside.
TEST_F(Program, DragOutOfTheWindowPaintsOnlyCellsPointedAt)
{
   Display *d = xh_display();
   XMoveWindow(d, win, 100, 100); // room around it on every side
   XSync(d, False);
   ASSERT_TRUE(xh_wait_until(
       [&] {
          int x, y;
          Window child;
          XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &x, &y, &child);
          return x == 100 && y == 100;
       },
       XH_ANSWER_SECONDS));
   const struct {
      const char *edge;
      int x, y;             // inside, on the cell pointed at
      int out_x, out_y;     // outside, past the edge
      int along_x, along_y; // then along the edge, outside
      int edge_x, edge_y;   // where the library keeps the pointer then
   } cases[] = {
       {"top", 150, 4, 150, -20, 250, -20, 250, 0},
       {"left", 4, 20, -30, 20, -30, 100, 0, 100},
       {"right", 316, 44, 400, 44, 400, 140, 319, 140},
       {"bottom", 150, 156, 150, 300, 250, 300, 250, 229},
   };
   for (const auto &c : cases) {
      point(c.x, c.y);
      xh_button(Button1, true);
      point(c.x - 1, c.y); // a frame with the button down, on the cell
      xh_move(win, c.out_x, c.out_y);
      xh_move(win, c.along_x, c.along_y);
      // The read-outs show the pointer on the edge, with the button still down.
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_text_shows(img, 15, 70, readout("mouse_x", c.edge_x)) &&
                we_text_shows(img, 15, 80, readout("mouse_y", c.edge_y));
      })) << c.edge;
      xh_button(Button1, false);
   }
   point(300, 200); // below the map, at least a frame after the last

   xh_image img = xh_grab(win);
   BITMAP *cell = create_sub_bitmap(top, 0, 0, 16, 8);
   for (int cx = 0; cx < 20; cx++)
      for (int cy = 0; cy < 20; cy++) {
         if (cy >= 8 && cy <= 10)
            continue; // the read-outs cover these rows
         bool pointed_at = false;
         for (const auto &c : cases)
            pointed_at |= c.x / 16 == cx && c.y / 8 == cy;
         if (pointed_at)
            EXPECT_EQ(we_sprite_mismatches(img, cell, 16 * cx, 8 * cy), 0)
                << "cell " << cx << "," << cy << " pointed at, not painted";
         else // below its top two rows, which the tile of the cell above overhangs
            EXPECT_TRUE(we_black(img, 16 * cx, 8 * cy + 2, 16, 6))
                << "cell " << cx << "," << cy << " painted, never pointed at";
      }
   destroy_bitmap(cell);
}
#endif

// A button released while the window is away (minimised: a window manager unmaps it) is
// up when the window comes back: moving on paints nothing.
TEST_F(Program, AButtonReleasedWhileTheWindowIsAwayIsUp)
{
   Display *d = xh_display();
   auto map_state = [&] {
      XWindowAttributes a;
      XGetWindowAttributes(d, win, &a);
      return a.map_state;
   };
   BITMAP *cell = create_sub_bitmap(top, 0, 0, 16, 8);
   point(16 * 2 + 15, 8 * 2 + 7); // cell 2,2's last pixel: the crosshair hides none of it
   xh_button(Button1, true);
   // The cell itself shows the button seen: under Wine the button and the pointer's
   // position are read apart, so a frame that reports a position may precede the button.
   ASSERT_TRUE(wait_shows([&](const xh_image &img) {
      return we_sprite_mismatches(img, cell, 16 * 2, 8 * 2) == 0;
   })) << "the held cell never painted";
   XUnmapWindow(d, win);
   XSync(d, False);
   ASSERT_TRUE(
       xh_wait_until([&] { return map_state() == IsUnmapped; }, XH_ANSWER_SECONDS));
   xh_button(Button1, false);
   XMapWindow(d, win);
   XSync(d, False);
   ASSERT_TRUE(
       xh_wait_until([&] { return map_state() == IsViewable; }, XH_ANSWER_SECONDS));
   point(16 * 5 + 8, 8 * 14 + 4);
   point(16 * 5 + 7, 8 * 14 + 4); // a frame on cell 5,14 after the window came back
   point(300, 200);               // and the next, whose map shows that one's edits

   xh_image img = xh_grab(win);
   EXPECT_EQ(we_sprite_mismatches(img, cell, 16 * 2, 8 * 2), 0) << "the held cell";
   EXPECT_TRUE(we_black(img, 16 * 5, 8 * 14, 16, 8)) << "painted with no button held";
   destroy_bitmap(cell);
}

TEST_F(Program, ButtonsBelowTheMapChangeNothing)
{
   // Rows 20..28 lie below the map; a stray write would show up in the next column.
   const struct {
      int x, y, button;
   } cases[] = {
       {100, 181, Button1}, {100, 181, Button3}, {318, 228, Button1}, {20, 161, Button1}};
   for (const auto &c : cases) {
      hold_at(c.x, c.y, c.button);
      xh_image img = xh_grab(win);
      EXPECT_TRUE(we_text_shows(img, 250, 80, readout("taby", c.y / 8)));
      EXPECT_TRUE(we_black(img, 0, 0, 320, 70) && we_black(img, 0, 88, 320, 72))
          << "button " << c.button << " at " << c.x << "," << c.y;
   }
}

TEST_F(Program, EscEndsWithStatus0WithinASecond)
{
   EXPECT_EQ(we_quit(prog, 1.0), 0) << "not ended 1 s after Esc; " << xh_stderr(prog);
}

#ifdef WINE_DIR
// As on 64-bit Windows, the program gets no memory below 4 GB: the launcher took it all
// before the program ran, and once the program draws its frames it reports, when asked,
// what was committed on each side of 4 GB (and ends with status 100 if anything new was
// committed below).
TEST(ProgramMemory, LiesAbove4GB)
{
   fs::path ask =
       fs::temp_directory_path() / ("launcher-look-" + std::to_string(getpid()));
   xh_program prog = xh_launch_editor(xh_editor_dir(),
                                      {"LAUNCHER_LOOK=" + xh_windows_path(ask.string())});
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   ASSERT_TRUE(we_first_frame(win, XH_ANSWER_SECONDS)) << "no first frame";
   std::ofstream(ask.string()).put('\n');
   EXPECT_TRUE(xh_wait_until([&] { return !fs::exists(ask); }, XH_ANSWER_SECONDS))
       << "no report";
   xh_focus(win);
   ASSERT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   fs::remove(ask);

   std::string err = xh_stderr(prog);
   unsigned long long reserved = 0, low = 0, high = 0, high0 = 0;
   int first = 0;
   size_t at = err.find("launch_above_4gb: reserved"),
          seen = err.find("launch_above_4gb: committed");
   ASSERT_TRUE(at != std::string::npos && seen != std::string::npos) << err;
   ASSERT_EQ(std::sscanf(err.c_str() + at,
                         "launch_above_4gb: reserved %llu MB below 4 GB; %d allocations",
                         &reserved, &first),
             2)
       << err;
   ASSERT_EQ(
       std::sscanf(
           err.c_str() + seen,
           "launch_above_4gb: committed while running: %llu KB below 4 GB beyond the "
           "allocations made with the process, %llu KB above 4 GB (%llu KB at "
           "the start)",
           &low, &high, &high0),
       3)
       << err;
   EXPECT_GT(reserved, 3u << 10) << "most of the low 4 GB should have been free to take";
   EXPECT_EQ(low, 0u) << err;
   // The back buffer, the images, the library's and the system's allocations.
   EXPECT_GE(high - high0, 1024u) << err;
   xh_kill(prog);
}

// What Wine's relay trace shows of the clock: the periods asked for and given back, in
// order, and the clock's thread's waits before, between and after them. The clock's
// thread is the one that waits at most 1 ms, again and again: 1 ms when on time, 0 when
// it runs late, as on a busy machine.
struct clock_waits {
   int all = 0, before = 0, after = 0; // one thread's waits of at most 1 ms
};
struct clock_trace {
   std::vector<std::string> begun, ended; // timeBeginPeriod and timeEndPeriod arguments
   clock_waits clock;                     // the thread that made most such waits
};

clock_trace read_clock_trace(const std::string &text)
{
   static const std::regex begin(R"(Call winmm\.timeBeginPeriod\(0*([0-9a-fA-F]+)\))");
   static const std::regex end(R"(Call winmm\.timeEndPeriod\(0*([0-9a-fA-F]+)\))");
   static const std::regex short_wait(
       R"(([0-9a-fA-F]+):Call \w+\.WaitForSingleObject\([0-9a-fA-F]+,0*[01]\))");
   clock_trace t;
   std::map<std::string, clock_waits> by_thread;
   std::istringstream trace(text);
   std::smatch m;
   for (std::string line; std::getline(trace, line);) {
      if (std::regex_search(line, m, begin))
         t.begun.push_back(m[1]);
      else if (std::regex_search(line, m, end))
         t.ended.push_back(m[1]);
      else if (std::regex_search(line, m, short_wait)) {
         clock_waits &w = by_thread[m[1]];
         w.all++;
         w.before += t.begun.empty();
         w.after += !t.ended.empty();
      }
   }
   for (const auto &thread : by_thread)
      if (thread.second.all > t.clock.all)
         t.clock = thread.second;
   return t;
}

// Windows 10 2004 and later wait 15.6 ms for a 1 ms wait unless the process asks for a
// finer timer resolution: the clock must ask before its first wait and give the same
// resolution back at exit. Wine's relay trace shows the calls, each with its thread (the
// prefix made by tests/wine/make_prefix.sh lists which). A late clock catches up on
// several ticks after one wait, so the program runs until its clock has waited a gate's
// worth of times, however few frames that takes.
TEST(ProgramClock, AsksForTheFinestTimerResolutionAndGivesItBack)
{
   xh_program prog = xh_launch_editor(xh_editor_dir(), {"WINEDEBUG=+relay"});
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   ASSERT_TRUE(we_first_frame(win, XH_ANSWER_SECONDS)) << "no first frame";
   xh_focus(win);
   // A later frame: the clock has opened the gate.
   ASSERT_TRUE(we_take_pointer(win)) << "no frame after the first";
   EXPECT_TRUE(
       xh_wait_until([&] { return read_clock_trace(xh_stderr(prog)).clock.all >= 12; },
                     XH_ANSWER_SECONDS))
       << "the clock's waits, at least one gate's worth: "
       << read_clock_trace(xh_stderr(prog)).clock.all;
   ASSERT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0);
   clock_trace trace = read_clock_trace(xh_stderr(prog));
   ASSERT_EQ(trace.begun.size(), 1u) << "timeBeginPeriod calls";
   EXPECT_EQ(trace.begun[0], "1") << "the period asked for, in ms";
   ASSERT_EQ(trace.ended.size(), 1u) << "timeEndPeriod calls";
   EXPECT_EQ(trace.ended[0], trace.begun[0]);
   EXPECT_EQ(trace.clock.before, 0)
       << "the clock's waits before the resolution was asked for";
   EXPECT_EQ(trace.clock.after, 0) << "the clock's waits after it was given back";
   xh_kill(prog);
}

// Wine's notices of the two faults below, which the faulting process prints itself before
// it starts the debugger: a read at address 8, and a thread that runs from there.
constexpr const char *WINE_READ_AT_8 =
    "Unhandled page fault on read access to 0000000000000008";
constexpr const char *WINE_RUN_AT_8 =
    "Unhandled page fault on execute access to 0000000000000008";

// The debugger's report of a fault of that process, which comes once the debugger has
// looked the crashed process over; Wine's own processes may fault too. One with no
// process if none comes.
xh_fault wait_for_fault_of(const std::string &process)
{
   auto find = [&](const std::vector<xh_fault> &faults) {
      for (const xh_fault &f : faults)
         if (f.process == process)
            return f;
      return xh_fault{};
   };
   xh_wait_until([&] { return !find(xh_faults(0)).process.empty(); }, XH_START_SECONDS);
   return find(xh_faults());
}

// Another Windows process of the prefix faults while the program starts (a helper that
// reads address 8): its crash report names it as not the program's, and the program,
// judged by its own checks alone, opens, paints and ends with status 0.
TEST(WineFault, AnotherProcessFaultIsNotTheProgramsAndTheProgramRunsOn)
{
   BITMAP *top = we_image(TILE_KINDS[0]);
   xh_program prog = xh_launch_editor(xh_editor_dir());
   xh_program other = xh_launch_windows(READS_ADDRESS_8_EXE, ".");
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   ASSERT_NE(win, 0u) << "no window; crash: " << xh_crash(prog) << "\n"
                      << xh_stderr(prog);
   ASSERT_TRUE(we_first_frame(win, XH_ANSWER_SECONDS)) << "no first frame";
   xh_focus(win);
   EXPECT_TRUE(we_take_pointer(win)) << "no move taken after the start";
   EXPECT_TRUE(we_click_cell(win, 4, 4, Button1, top));
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   EXPECT_NE(xh_wait_exit(other, XH_START_SECONDS), -1) << "the helper never ended";
   xh_fault helper = wait_for_fault_of("reads_address_8.exe");
   ASSERT_FALSE(helper.process.empty())
       << "no crash report of the helper: " << xh_stderr(other);
   EXPECT_FALSE(helper.ours) << helper.what;
   // The fault itself, from Wine's notice in the faulting process: the report always
   // names the process, but Wine 10's debugger at times comes too late to see the fault.
   EXPECT_NE(xh_stderr(other).find(WINE_READ_AT_8), std::string::npos)
       << xh_stderr(other);
   expect_no_program_fault();
   xh_kill(other);
   xh_kill(prog);
   destroy_bitmap(top);
}

// The program's own process faults after its first frame (its launcher starts a thread
// in it at address 8): the report names the program, and the check that ends every window
// test fails with that report.
TEST(WineFault, TheProgramsOwnFaultFailsItsTest)
{
   fs::path ask =
       fs::temp_directory_path() / ("launcher-fault-" + std::to_string(getpid()));
   xh_program prog = xh_launch_editor(
       xh_editor_dir(), {"LAUNCHER_FAULT=" + xh_windows_path(ask.string())});
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   ASSERT_TRUE(we_first_frame(win, XH_ANSWER_SECONDS)) << "no first frame";
   std::ofstream(ask.string()).put('\n');
   xh_fault own = wait_for_fault_of("tilemap-editor.exe");
   ASSERT_FALSE(own.process.empty())
       << "no crash report of the program; " << xh_stderr(prog);
   EXPECT_TRUE(own.ours) << own.what;
   EXPECT_NONFATAL_FAILURE(expect_no_program_fault(),
                           "the program faulted: tilemap-editor.exe (the program's)");
   int status = xh_wait_exit(prog, XH_START_SECONDS);
   EXPECT_NE(status, -1) << "still running after its fault";
   EXPECT_NE(status, 0) << "ended well after its fault";
   EXPECT_NE(xh_stderr(prog).find(WINE_RUN_AT_8), std::string::npos) << xh_stderr(prog);
   fs::remove(ask);
   xh_kill(prog);
}
#endif

#ifndef WINE_DIR // the same code runs under Wine; this long a run there adds nothing
// Some half a minute of seeded random input: moves inside and outside the window, both
// buttons held and let go, the arrow keys and a few others, now in bursts faster than the
// frames, now slower. A fixed number of rounds, not a time, so that a seed sends the same
// input however busy the machine. The program must live through it and still answer.
TEST_F(Program, AnswersAfterASeededRunOfRandomInput)
{
   unsigned seed = 20261214;
   if (const char *s = getenv("RANDOM_INPUT_SEED"))
      seed = std::stoul(s);
   RecordProperty("seed", std::to_string(seed));
   std::mt19937 rng(seed);
   auto pick = [&](int lo, int hi) {
      return std::uniform_int_distribution<>(lo, hi)(rng);
   };
   const char *keys[] = {"Up", "Down", "Left", "Right", "space", "a", "Return"};
   bool key_down[7] = {}, button_down[2] = {};

   take_pointer();
   const int rounds = 1500; // about 10 000 events and 20 s of pauses between them
   for (int round = 0; round < rounds; round++) {
      int burst = pick(0, 3) == 0 ? pick(10, 40) : 1;
      for (int i = 0; i < burst; i++) {
         int what = pick(0, 9);
         if (what < 5)
            xh_move(win, pick(0, 319), pick(0, 229));
         else if (what < 6)
            xh_move(win, pick(-60, 380),
                    pick(230, 290)); // below it, some beyond its sides
         else if (what < 8) {
            int b = pick(0, 1);
            button_down[b] = !button_down[b];
            xh_button(b ? Button3 : Button1, button_down[b]);
         } else {
            int k = pick(0, 6);
            key_down[k] = !key_down[k];
            xh_key(keys[k], key_down[k]);
         }
      }
      ASSERT_EQ(xh_wait_exit(prog, 0), -1) << "seed " << seed << ": " << xh_stderr(prog);
      std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 30)));
   }
   for (int b = 0; b < 2; b++)
      if (button_down[b])
         xh_button(b ? Button3 : Button1, false);
   for (int k = 0; k < 7; k++)
      if (key_down[k])
         xh_key(keys[k], false);

   ASSERT_EQ(xh_wait_exit(prog, 0), -1) << "seed " << seed << ": " << xh_stderr(prog);
   EXPECT_FALSE(we_black(xh_grab(win), 0, 0, 320, 64)) << "the input never painted";
   // Still answering: cells emptied and painted again, then Esc. Tiles overhang the row
   // below, so the top cell is emptied first, then the one under it, then the top
   // painted.
   click_cell(9, 0, Button3, nullptr);
   click_cell(9, 1, Button3, nullptr);
   xh_key("Down", true);
   click_cell(9, 0, Button1, top);
   xh_key("Down", false);
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0)
       << "seed " << seed << ": " << xh_stderr(prog);
}
#endif

// A copy of gfx/ without one file, as a working folder.
struct gfx_without {
   fs::path dir;
   explicit gfx_without(const std::string &missing)
   {
      dir = fs::temp_directory_path() / ("tilemap-gfx-" + std::to_string(getpid()));
      fs::remove_all(dir);
      fs::create_directories(dir);
      fs::copy(fs::path(SOURCE_DIR) / "gfx", dir / "gfx", fs::copy_options::recursive);
      fs::remove(dir / missing);
   }
   ~gfx_without()
   {
      fs::remove_all(dir);
   }
};

TEST(ProgramFailure, MissingImageIsNamedAndEndsWithStatus1)
{
   for (const char *missing : game_images()) {
      if (!editor_reads(missing))
         continue;
      gfx_without gfx(missing);
      xh_program prog = xh_launch_editor(gfx.dir.string());
      // The library shows the message in a box with an OK button.
      Window box = xh_wait_message_box(prog, XH_START_SECONDS);
      EXPECT_NE(box, 0u) << missing << ": no message box";
      int status = box ? we_dismiss(prog, box, XH_ANSWER_SECONDS)
                       : xh_wait_exit(prog, XH_ANSWER_SECONDS);
      EXPECT_EQ(status, 1) << missing << ": " << xh_stderr(prog);
      std::string err = xh_stderr(prog);
      EXPECT_NE(err.find(std::string("\"") + missing + "\": no such file"),
                std::string::npos)
          << err;
      EXPECT_NE(err.find("current folder"), std::string::npos) << err;
      xh_kill(prog);
   }
}

TEST(ProgramFailure, PlayerImagesAreNotNeededByTheEditor)
{
   gfx_without gfx(PLAYER_IMAGES[0]);
   xh_program prog = xh_launch_editor(gfx.dir.string());
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   xh_focus(win);
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   xh_kill(prog);
}

// A tile as GIMP exports it with the dialog's defaults (a version 5 header, which the
// library's own reader refuses), painted as ImageMagick reads the file.
TEST(ProgramImages, GimpDefaultTileIsPaintedAsTheFileHoldsIt)
{
   const char *tile = "tests/data/bmp/gimp-default.bmp";
   gfx_without gfx(TILE_KINDS[0]);
   fs::copy_file(fs::path(SOURCE_DIR) / tile, gfx.dir / TILE_KINDS[0]);
   BITMAP *picture = we_image_as_magick_reads(tile);
   ASSERT_NE(picture, nullptr) << "ImageMagick read no picture";
   xh_program prog = xh_launch_editor(gfx.dir.string());
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   EXPECT_NE(win, 0u) << xh_stderr(prog);
   if (win) {
      xh_focus(win);
      EXPECT_TRUE(we_take_pointer(win)) << "no move taken after the start";
      EXPECT_TRUE(we_click_cell(win, 6, 5, Button1, picture)) << "the tile never showed";
      EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   }
   xh_kill(prog);
   destroy_bitmap(picture);
}

#ifndef WINE_DIR // Windows programs get no such signals
// How runs ended, by exit status to count: " status 130 (Interrupt): 25 ...".
std::string statuses(const std::map<int, int> &ends)
{
   std::string text;
   for (auto &e : ends)
      text += " status " + std::to_string(e.first) +
              (e.first > 128 ? std::string(" (") + strsignal(e.first - 128) + ")" : "") +
              ": " + std::to_string(e.second);
   return text;
}

// Starts the editor, waits for its first frame and focuses it; false, with the reason
// recorded as a failure, if either never comes.
bool start_editor(xh_program &p, Window &w)
{
   p = xh_launch_editor(xh_editor_dir());
   w = xh_wait_window(p, TITLE, XH_START_SECONDS);
   EXPECT_NE(w, 0u) << "no window; stderr: " << xh_stderr(p);
   bool framed = w && we_first_frame(w, XH_ANSWER_SECONDS);
   EXPECT_TRUE(!w || framed) << "no first frame";
   if (framed)
      xh_focus(w);
   return framed;
}

// Each request to end, sent at a random moment of a frame, shuts the library down and
// ends the program with that signal's own status: never by SIGABRT, never left running.
// SIGNAL_ROUNDS=n sends each n times (scripts/end-test.sh).
TEST(ProgramSignals, EachRequestToEndEndsItWithThatSignal)
{
   int rounds = getenv("SIGNAL_ROUNDS") ? atoi(getenv("SIGNAL_ROUNDS")) : 25;
   // As a desktop starts it: a shell's background job would pass on SIGINT and SIGQUIT
   // ignored, and the program keeps what it is given.
   for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      signal(sig, SIG_DFL);
   std::mt19937 rng(1);
   std::uniform_int_distribution<int> phase_us(0, 12000); // within one 12 ms frame
   for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      std::map<int, int> ends; // exit status (128 + a signal's number) to count
      for (int round = 0; round < rounds; round++) {
         xh_program p;
         Window w;
         if (!start_editor(p, w)) {
            xh_kill(p);
            return;
         }
         usleep(phase_us(rng));
         kill(p.pid, sig);
         ends[xh_wait_exit(p, XH_ANSWER_SECONDS)]++;
         xh_kill(p);
      }
      EXPECT_EQ(ends[128 + sig], rounds)
          << strsignal(sig) << ", " << rounds << " times:" << statuses(ends)
          << " (-1: still running)";
      if (getenv("SIGNAL_ROUNDS"))
         std::printf("%s, %d times:%s\n", strsignal(sig), rounds, statuses(ends).c_str());
   }
}

// Started and ended over and over, on a missing image (its message, status 1) and
// normally (Esc, status 0): a fault as the library shuts down would end one otherwise.
// START_END_ROUNDS=n for more (scripts/end-test.sh, under the sanitizer builds too).
TEST(ProgramStartAndEnd, OverAndOverItEndsAsTold)
{
   int rounds = getenv("START_END_ROUNDS") ? atoi(getenv("START_END_ROUNDS")) : 10;
   std::map<int, int> missing_ends, normal_ends; // exit status to count
   gfx_without gfx(TILE_KINDS[1]);
   for (int round = 0; round < rounds; round++) {
      xh_program failing = xh_launch_editor(gfx.dir.string());
      Window box = xh_wait_message_box(failing, XH_START_SECONDS);
      missing_ends[box ? we_dismiss(failing, box, XH_ANSWER_SECONDS)
                       : xh_wait_exit(failing, XH_ANSWER_SECONDS)]++;
      xh_kill(failing);

      xh_program p;
      Window w;
      if (start_editor(p, w))
         normal_ends[we_quit(p, XH_ANSWER_SECONDS)]++;
      xh_kill(p);
   }
   EXPECT_EQ(missing_ends[1], rounds) << "on a missing image:" << statuses(missing_ends);
   EXPECT_EQ(normal_ends[0], rounds) << "on Esc:" << statuses(normal_ends);
   if (getenv("START_END_ROUNDS"))
      std::printf("%d rounds: on a missing image%s; on Esc%s\n", rounds,
                  statuses(missing_ends).c_str(), statuses(normal_ends).c_str());
}

// A window manager that is itself starting as the editor makes its window may drop the
// request to show it: the window comes all the same, and Esc ends the program.
TEST(ProgramStart, BesideAWindowManagerStartingTheWindowComes)
{
   xh_display();
   for (int round = 0; round < 5; round++) {
      xh_start_window_manager(); // back as soon as it has announced itself
      xh_program p = xh_launch_editor(xh_editor_dir());
      Window w = xh_wait_window(p, TITLE, XH_START_SECONDS);
      EXPECT_NE(w, 0u) << "round " << round << ": no window; status "
                       << xh_wait_exit(p, 0) << ", stderr: " << xh_stderr(p);
      if (w) {
         xh_focus(w);
         EXPECT_EQ(we_quit(p, XH_ANSWER_SECONDS), 0) << "round " << round;
      }
      xh_kill(p);
      xh_stop_window_manager();
   }
}

// A program started in the background from a script finds SIGINT ignored, and keeps it
// so: it goes on drawing and answering, and Esc still ends it with status 0.
TEST(ProgramSignals, AnInterruptIgnoredAtStartStaysIgnored)
{
   xh_program p;
   Window w;
   signal(SIGINT, SIG_IGN); // inherited by the program started now
   bool started = start_editor(p, w);
   signal(SIGINT, SIG_DFL);
   if (started) {
      std::mt19937 rng(1);
      for (int i = 0; i < 10; i++) {
         usleep(std::uniform_int_distribution<int>(0, 12000)(rng));
         kill(p.pid, SIGINT);
      }
      EXPECT_TRUE(we_take_pointer(w)) << "no longer answering";
      EXPECT_EQ(we_quit(p, 1), 0) << "stderr: " << xh_stderr(p);
   }
   xh_kill(p);
}

#endif

#ifndef WINE_DIR // without a display Wine itself refuses to start
TEST(ProgramFailure, NoDisplayIsReported)
{
   xh_program prog = xh_launch_editor(xh_editor_dir(), {"DISPLAY=:9999"});
   EXPECT_EQ(xh_wait_exit(prog, XH_START_SECONDS), 1);
   std::string err = xh_stderr(prog);
   EXPECT_NE(err.find("display"), std::string::npos) << err;
   xh_kill(prog);
}
#endif

} // namespace
