// The editor in a real window for each test, the images it paints loaded to compare
// with, and a failing test's frame saved: the fixture of every platform's window tests.
#ifndef PROGRAM_FIXTURE_H
#define PROGRAM_FIXTURE_H

// GoogleTest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "game_images.h"
#include "window_expect.h"
#include "xharness.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

constexpr const char *TITLE = "tilemap-editor";

inline std::string readout(const char *name, int value)
{
   return std::string(name) + " : " + std::to_string(value);
}

// A crash of the program's own processes fails the test; one of another process is
// printed and says nothing about the program, whose checks judge it. Under Wine a crash
// report tells which; a Linux program's crash is its exit status.
inline void expect_no_program_fault()
{
   std::string faults = xh_program_faults();
   EXPECT_TRUE(faults.empty()) << faults;
}

struct Program : ::testing::Test {
   xh_program prog;
   Window win = 0;
   bool pointer_taken = false; // a move has been reported since the start
   long uneven_at_start = 0;   // xh_uneven_squares() as the test began
   // None until SetUp loads them: a test whose own SetUp stops first tears down none.
   BITMAP *top = nullptr, *left = nullptr, *right = nullptr, *crosshair = nullptr;
   std::vector<std::string> env; // NAME=VALUE entries the editor starts with

   void SetUp() override
   {
      xh_display();
      uneven_at_start = xh_uneven_squares();
      top = we_image(TILE_KINDS[0]);
      left = we_image(TILE_KINDS[1]);
      right = we_image(TILE_KINDS[2]);
      crosshair = we_image(CROSSHAIR_IMAGE);
      prog = xh_launch_editor(xh_editor_dir(), env);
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
      xh_image last = HasFailure() && win ? xh_grab(win) : xh_image();
      if (last.w) { // none once the program has closed its window
         std::string name =
             std::string("window-failure-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
         std::replace(name.begin(), name.end(), '/', '-'); // a parameterised test's
         xh_save_png(last, name);
         std::printf("window saved to %s\n",
                     std::filesystem::absolute(name).string().c_str());
      }
      // A fault of the program fails the test, even one after its checks.
      expect_no_program_fault();
      // At a desktop scale, every pixel an even square in every frame looked at.
      EXPECT_EQ(xh_uneven_squares() - uneven_at_start, 0)
          << "squares of more than one colour at " << xh_scale() << "x";
      xh_kill(prog);
      for (BITMAP *b : {top, left, right, crosshair})
         destroy_bitmap(b);
   }

   bool wait_shows(const std::function<bool(const xh_image &)> &cond,
                   double seconds = XH_ANSWER_SECONDS)
   {
      return we_wait_shows(win, cond, seconds);
   }

   // Whether the window is the editor's picture at n times its size.
   bool sized(int n)
   {
      XWindowAttributes a;
      return XGetWindowAttributes(xh_display(), win, &a) && a.width == XH_EDITOR_W * n &&
             a.height == XH_EDITOR_H * n;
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

   // A white window laid exactly over the editor's and raised, placed by no window
   // manager, as a menu is.
   Window lay_a_window_over()
   {
      Display *d = xh_display();
      XWindowAttributes size;
      XGetWindowAttributes(d, win, &size);
      int x, y;
      Window child;
      XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &x, &y, &child);
      XSetWindowAttributes a;
      a.override_redirect = True;
      a.background_pixel = WhitePixel(d, DefaultScreen(d));
      Window over = XCreateWindow(d, DefaultRootWindow(d), x, y, size.width, size.height,
                                  0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel, &a);
      XMapRaised(d, over);
      XSync(d, False);
      return over;
   }

   // Waits until w's map state is state (IsUnmapped, IsViewable).
   static bool wait_map_state(Window w, int state)
   {
      return xh_wait_until(
          [&] {
             XWindowAttributes a;
             return XGetWindowAttributes(xh_display(), w, &a) && a.map_state == state;
          },
          XH_ANSWER_SECONDS);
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

// A copy of gfx/ without one file, as a working folder.
struct gfx_without {
   std::filesystem::path dir;
   explicit gfx_without(const std::string &missing)
   {
      namespace fs = std::filesystem;
      dir = fs::temp_directory_path() / ("tilemap-gfx-" + std::to_string(getpid()));
      fs::remove_all(dir);
      fs::create_directories(dir);
      fs::copy(fs::path(SOURCE_DIR) / "gfx", dir / "gfx", fs::copy_options::recursive);
      fs::remove(dir / missing);
   }
   ~gfx_without()
   {
      std::filesystem::remove_all(dir);
   }
};

#endif
