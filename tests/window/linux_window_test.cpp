// The editor in a real window where only Linux gives what is tested: the class and icon
// a desktop reads, a drag off the window's edge, half a minute of random input, the
// signals that end it, the shared memory a killed one leaves, its starts beside a window
// manager, and no display at all.
#include "program_fixture.h"
#include "present_cases.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

#ifdef PRESENT_PROBE_EXE
// A program that blits a whole still picture every frame changes a few of its pixels at a
// time, at each corner, on each edge, in the middle and in many places at once: each
// change shows, and nothing else in the window changes, at whatever scale.
TEST(ChangedPixels, EachShowsAndNothingElseChanges)
{
   long uneven_at_start = xh_uneven_squares();
   xh_program prog = xh_launch(PRESENT_PROBE_EXE, SOURCE_DIR);
   Window win = xh_wait_window(prog, "present_probe", XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   xh_focus(win);
   std::vector<probe_case> cases = probe_cases();
   probe_case start = {"the picture at its start", {}};
   for (size_t i = 0; i <= cases.size(); i++) {
      const probe_case &c = i == 0 ? start : cases[i - 1];
      std::vector<unsigned> want(PROBE_W * PROBE_H);
      for (int y = 0; y < PROBE_H; y++)
         for (int x = 0; x < PROBE_W; x++)
            want[y * PROBE_W + x] = probe_pattern(x, y);
      for (const auto &p : c.pixels)
         want[p[1] * PROBE_W + p[0]] = probe_changed(p[0], p[1]);
      if (i > 0) {
         xh_key("space", true);
         xh_key("space", false);
      }
      long wrong = -1;
      EXPECT_TRUE(xh_wait_until(
          [&] {
             xh_image img = xh_grab(win);
             if (img.w != PROBE_W || img.h != PROBE_H)
                return false;
             wrong = 0;
             for (size_t k = 0; k < want.size(); k++)
                wrong += xh_565(img.px[k]) != want[k];
             return wrong == 0;
          },
          XH_ANSWER_SECONDS))
          << c.name << ": " << wrong << " pixels unlike the picture";
      if (wrong != 0)
         xh_save_png(xh_grab(win), "changed-pixels-" + std::to_string(i) + ".png");
   }
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   xh_kill(prog);
   EXPECT_EQ(xh_uneven_squares() - uneven_at_start, 0) << "squares of two colours";
}
#endif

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

// The editor plays no sound, and on a machine with no sound device, as a virtual machine,
// a container or a remote session is (and the test machines are), its start and end say
// nothing: the library's sound probes keep libasound's reasons to themselves.
// The editor started with the pointer over the corner its window opens at: the library
// moves the pointer only when it is over the window.
struct ProgramUnderThePointer : Program {
   void SetUp() override
   {
      Display *d = xh_display();
      XTestFakeMotionEvent(d, DefaultScreen(d), 1, 1, CurrentTime);
      XSync(d, False);
      Program::SetUp();
   }
};

// At the desktop's scale each of the editor's pixels is an N x N square of the window.
// The editor's own warp at its start (to 50, 50) lands in the middle of its square, where
// a hand's tremor leaves it on that pixel.
TEST_F(ProgramUnderThePointer, StartsWithThePointerInTheMiddleOfItsSquare)
{
   int n = xh_scale(), x = -1, y = -1, want = 50 * n + n / 2;
   EXPECT_TRUE(xh_wait_until(
       [&] { return xh_pointer_in_window(win, x, y) && x == want && y == want; },
       XH_ANSWER_SECONDS))
       << "the pointer at " << x << "," << y << " of the window, not " << want << ","
       << want << ", the middle of pixel 50,50's square at " << n << "x";
}

// And the pointer anywhere in a square is at its pixel: from a square's last column and
// row to the next one's first, and back over its first to the one before, each a move of
// one window pixel that the read-outs name.
TEST_F(Program, EachEdgeOfAPixelsSquareIsThatPixel)
{
   take_pointer();
   int n = xh_scale();
   for (auto [x, y] : {std::pair{100, 60}, {7, 100}, {250, 11}}) {
      struct {
         int wx, wy, x, y;
      } moves[] = {{x * n + n - 1, y * n + n - 1, x, y},
                   {x * n + n, y * n + n, x + 1, y + 1},
                   {x * n, y * n, x, y},
                   {x * n - 1, y * n - 1, x - 1, y - 1}};
      for (auto m : moves) {
         xh_move_in_window(win, m.wx, m.wy);
         // One miss is the fault; waiting out every move would outlast the test's time.
         ASSERT_TRUE(wait_shows([&](const xh_image &img) {
            return we_reports_pointer(img, m.x, m.y);
         })) << "window pixel "
             << m.wx << "," << m.wy << " at " << n << "x not reported as " << m.x << ","
             << m.y;
      }
   }
}

TEST_F(Program, StartsAndEndsSayingNothing)
{
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0);
   EXPECT_EQ(xh_stderr(prog), "");
}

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
      int x, y;             // inside: the cell's last pixel, the crosshair off the cell
      int out_x, out_y;     // outside, past the edge
      int along_x, along_y; // then along the edge, outside
      int edge_x, edge_y;   // where the library keeps the pointer then
   } cases[] = {
       {"top", 159, 7, 150, -20, 250, -20, 250, 0},
       {"left", 15, 23, -30, 20, -30, 100, 0, 100},
       {"right", 319, 47, 400, 44, 400, 140, 319, 140},
       {"bottom", 159, 159, 150, 300, 250, 300, 250, 229},
   };
   BITMAP *cell = create_sub_bitmap(top, 0, 0, 16, 8);
   take_pointer();
   for (const auto &c : cases) {
      EXPECT_TRUE(we_press_on_cell(win, c.x / 16, c.y / 8, Button1, cell))
          << c.edge << ": the cell was never painted";
      xh_move(win, c.out_x, c.out_y);
      xh_move(win, c.along_x, c.along_y);
      // The read-outs show the pointer on the edge, with the button still down.
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_reports_pointer(img, c.edge_x, c.edge_y);
      })) << c.edge;
      xh_button(Button1, false);
   }
   point(300, 200); // below the map, at least a frame after the last

   xh_image img = xh_grab(win);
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

// The window's picture, shared with the X server, is freed however the program ends: a
// program killed cannot free it itself, and one left behind stays for as long as the
// machine runs (once the system's segments are used up, every program falls back to
// drawing through the socket).
TEST(ProgramKilled, LeavesNoSharedMemoryBehind)
{
   xh_program p;
   Window w;
   if (!start_editor(p, w)) {
      xh_kill(p);
      return;
   }
   int pid = p.pid;
   EXPECT_FALSE(xh_segments_made_by(pid).empty())
       << "the window's picture is not in shared memory: are the system's segments used "
          "up (ipcs -m)?";
   kill(pid, SIGKILL);
   EXPECT_EQ(xh_wait_exit(p, XH_ANSWER_SECONDS), 128 + SIGKILL);
   EXPECT_TRUE(
       xh_wait_until([&] { return xh_segments_made_by(pid).empty(); }, XH_ANSWER_SECONDS))
       << "segments left: " << xh_segments_made_by(pid).size();
   xh_kill(p);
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

// The processor time the process has had, in clock ticks; -1 if it cannot be read.
long cpu_ticks(int pid)
{
   std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
   std::string stat((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
   size_t name_end = stat.rfind(')'); // the name, in brackets, may hold spaces
   if (name_end == std::string::npos)
      return -1;
   std::istringstream fields(stat.substr(name_end + 2));
   std::string field;
   long utime = -1, stime = -1;
   for (int i = 3; i <= 15 && fields >> field; i++)
      if (i == 14)
         utime = std::stol(field);
      else if (i == 15)
         stime = std::stol(field);
   return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Waits for the editor to end, as xh_wait_exit does, but gives up sooner, with -2, once
// it has had no processor time for 3 s: its frame loop never sleeps, so an editor that
// is still starting, drawing or ending always has some, and one that has none is stuck
// for good (asleep on a lock, say).
int wait_exit_unless_stuck(xh_program &p, double seconds)
{
   bool stuck = false;
   long ticks = -2;
   auto still_since = std::chrono::steady_clock::now();
   xh_wait_until(
       [&] {
          if (xh_wait_exit(p, 0) != -1)
             return true;
          long now = cpu_ticks(p.pid);
          if (now != ticks) {
             ticks = now;
             still_since = std::chrono::steady_clock::now();
          }
          stuck =
              std::chrono::steady_clock::now() - still_since > std::chrono::seconds(3);
          return stuck;
       },
       seconds);
   return stuck ? -2 : xh_wait_exit(p, 0);
}

// The ways an X server goes from under the editor: killed (a crash), shut down (the
// session ends), reset (which closes every connection), stopped and then killed.
struct server_end {
   const char *name;
   int sig, then; // then: a second signal, a while later, or 0
   bool at_start; // also as the editor starts: a server reset before the editor has
                  // connected is one it never knew, and it goes on as it should
};

void PrintTo(const server_end &way, std::ostream *out)
{
   *out << way.name;
}

struct ProgramServerGone : ::testing::TestWithParam<server_end> {
};

// The server goes at a random moment of the editor's start or of its frames: each time
// the editor says the connection is lost and ends with status 1, never left waiting.
// SERVER_END_ROUNDS=n for n rounds (scripts/end-test.sh).
TEST_P(ProgramServerGone, TheEditorSaysSoAndEndsWithStatus1)
{
   const server_end &way = GetParam();
   int rounds = getenv("SERVER_END_ROUNDS") ? atoi(getenv("SERVER_END_ROUNDS")) : 12;
   std::mt19937 rng(way.sig);
   auto pick_us = [&](int hi) { return std::uniform_int_distribution<int>(0, hi)(rng); };
   std::map<int, int> ends; // exit status to count
   int unsaid = 0;          // ends with status 1 without the message
   for (int round = 0; round < rounds; round++) {
      xh_own_server server = xh_start_own_server();
      xh_program p = xh_launch_editor(xh_editor_dir(), {"DISPLAY=" + server.name});
      // Every other round as it starts, the others once it draws its frames.
      if (round % 2 == 0 && way.at_start)
         usleep(pick_us(300000));
      else if (xh_wait_drawing_on(server, p, TITLE, XH_START_SECONDS))
         usleep(pick_us(50000));
      kill(server.pid, way.sig);
      if (way.then) {
         usleep(pick_us(300000));
         kill(server.pid, way.then);
      }
      int status = wait_exit_unless_stuck(p, XH_ANSWER_SECONDS);
      ends[status]++;
      std::string err = xh_stderr(p);
      // The library's line, Xlib's own if the connection went as it was being made, or
      // the editor's for a server gone before it.
      bool said =
          err.find("X connection to " + server.name + " broken") != std::string::npos ||
          err.find("XIO:  fatal IO error") != std::string::npos ||
          err.find("tilemap-editor: ") != std::string::npos;
      if (status == 1 && !said)
         unsaid++;
      if (status != 1 || !said)
         std::printf("round %d: status %d, stderr:\n%s\n", round, status, err.c_str());
      xh_kill(p);
      kill(server.pid, SIGKILL);
      waitpid(server.pid, nullptr, 0);
   }
   EXPECT_EQ(ends[1], rounds) << rounds << " times:" << statuses(ends)
                              << " (-1: still running, -2: stuck)";
   EXPECT_EQ(unsaid, 0) << "ends with status 1 unexplained";
   if (getenv("SERVER_END_ROUNDS"))
      std::printf("server %s, %d times:%s\n", way.name, rounds, statuses(ends).c_str());
}

INSTANTIATE_TEST_SUITE_P(Each, ProgramServerGone,
                         ::testing::Values(server_end{"Killed", SIGKILL, 0, true},
                                           server_end{"ShutDown", SIGTERM, 0, true},
                                           server_end{"Reset", SIGHUP, 0, false},
                                           server_end{"StoppedThenKilled", SIGSTOP,
                                                      SIGKILL, true}),
                         [](const ::testing::TestParamInfo<server_end> &info) {
                            return std::string(info.param.name);
                         });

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

TEST(ProgramFailure, NoDisplayIsReported)
{
   xh_program prog = xh_launch_editor(xh_editor_dir(), {"DISPLAY=:9999"});
   EXPECT_EQ(xh_wait_exit(prog, XH_START_SECONDS), 1);
   std::string err = xh_stderr(prog);
   EXPECT_NE(err.find("display"), std::string::npos) << err;
   xh_kill(prog);
}

} // namespace
