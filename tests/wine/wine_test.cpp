// The Windows program under Wine, beyond the window tests it shares with Linux: memory
// only above 4 GB, the timer resolution asked for and given back, and crash reports told
// apart, the program's from another process's.
#include <gtest/gtest-spi.h>

#include "program_fixture.h"
#include "wine_prefix.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Windows tells a window of a new DPI as it moves to a monitor of another scale, or as
// the user changes the scale (WM_DPICHANGED, with the rectangle it suggests); Wine never
// does, so a hook of the test's own sends it from inside the program's process: 96 to
// 192 and back. At each, the window's size, its squares (each grab's checked even) and
// the pointer's cell are those of the new scale. On a 1920x1080 screen, where 2x fits.
using WindowsDpiChange = Program;

TEST_F(WindowsDpiChange, TheWindowTakesTheNewScaleAndGivesItBack)
{
   ASSERT_TRUE(sized(1));
   // Far from where the pointer lands at either scale, so that the crosshair covers none
   // of it.
   click_cell(8, 12, Button1, top);
   for (int dpi : {192, 96}) {
      int n = dpi / 96;
      xh_program change = xh_launch_windows(
          CHANGE_DPI_EXE, ".", {}, {std::to_string(dpi), xh_windows_path(DPI_HOOK_DLL)});
      ASSERT_EQ(xh_wait_exit(change, XH_START_SECONDS), 0) << xh_stderr(change);
      xh_expect_scale(n);
      EXPECT_TRUE(xh_wait_until([&] { return sized(n); }, XH_ANSWER_SECONDS))
          << "not at " << n << "x after " << dpi << " DPI: " << xh_stderr(change);
      EXPECT_TRUE(xh_wait_even(win, XH_ANSWER_SECONDS))
          << "the picture never whole at " << n << "x";
      // The pointer has not moved on the screen: the read-outs name its pixel at the new
      // scale, and the crosshair is drawn there.
      int wx, wy;
      ASSERT_TRUE(xh_pointer_in_window(win, wx, wy));
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_reports_pointer(img, wx / n, wy / n);
      })) << "the pointer at window pixel "
          << wx << "," << wy << " not reported at " << n << "x";
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_sprite_mismatches(img, top, 128, 96) == 0;
      })) << "the painted cell not shown at "
          << n << "x";
      // The last click leaves the pointer inside the window at the next scale.
      click_cell(19, 19, Button3, nullptr);
      click_cell(5 + n, 7, Button1, top);
   }
   xh_expect_scale(1);
}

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

} // namespace
