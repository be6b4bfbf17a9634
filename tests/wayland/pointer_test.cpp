// The editor on Wayland desktops, sway, GNOME's mutter and KDE's KWin, through their
// Xwayland, with every input sent through the compositor's own devices: an absolute
// pointer (a tablet, a touch screen, a remote desktop, a virtual machine's pointer),
// relative motion (a mouse), the buttons, a brush key and Esc.
#include "compositor.h"
#include "program_fixture.h"

namespace
{

// The window's parent: the root until a window manager frames it.
Window parent_of(Window w)
{
   Window root, parent = 0, *children = nullptr;
   unsigned n;
   if (XQueryTree(xh_display(), w, &root, &parent, &children, &n) && children)
      XFree(children);
   return parent;
}

// The pointer rests in the middle of the output, where a compositor may map the window
// (mutter 43 does): a warp made then locked it at once, and one made before the pointer
// came over the window, as it entered.
struct OnWayland : Program, ::testing::WithParamInterface<const char *> {
   void SetUp() override
   {
      wl_start(GetParam());
      wl_session_says_scale();
      xh_expect_scale(wl_x_per_layout());
      wl_point_at(WL_WIDTH / 2, WL_HEIGHT / 2);
      Program::SetUp();
      // mutter frames every window; mutter 48 shows it first and puts it in its frame
      // a moment later, which moves it: a move sent before would land elsewhere.
      if (std::string(GetParam()).rfind("mutter", 0) == 0) {
         ASSERT_TRUE(xh_wait_until(
             [&] { return parent_of(win) != DefaultRootWindow(xh_display()); },
             XH_ANSWER_SECONDS))
             << "mutter never put the window in a frame";
      }
   }

   // The desktop gives the keyboard to the window a hand clicks in (mutter 48 gives none
   // to a window started from a terminal); waits after a click until the compositor says
   // the window is the active one.
   void wait_focused()
   {
      EXPECT_TRUE(xh_wait_until(
          [&] { return xh_root_names("_NET_ACTIVE_WINDOW") == win; }, XH_ANSWER_SECONDS))
          << "the compositor never made the window clicked in the active one";
   }

   void TearDown() override
   {
      if (HasFailure())
         std::printf("the editor: status %d (-1: running), stderr:\n%s\n",
                     xh_wait_exit(prog, 0), xh_stderr(prog).c_str());
      Program::TearDown();
   }
};

// The program starts its pointer at 50,50, where Xwayland cannot move the desktop's, and
// shows it there until the desktop's pointer first moves over the window (or at once
// where the window maps under the resting pointer); from then on every absolute move is
// shown where it lands, and painting, erasing and a brush key work as on X11; left
// alone, it tells the compositor of no change.
TEST_P(OnWayland, AnAbsolutePointerIsFollowedWhereverItMoves)
{
   int rest_x, rest_y;
   Window child;
   Display *d = xh_display();
   int n = wl_x_per_layout(); // Xwayland's pixels, the editor's at its scale
   XTranslateCoordinates(d, DefaultRootWindow(d), win, WL_WIDTH / 2 * n,
                         WL_HEIGHT / 2 * n, &rest_x, &rest_y, &child);
   rest_x /= n;
   rest_y /= n;
   EXPECT_TRUE(wait_shows([&](const xh_image &img) {
      auto shown_at = [&](int x, int y) {
         return we_reports_pointer(img, x, y) &&
                we_sprite_mismatches(img, crosshair, x, y) == 0;
      };
      return shown_at(50, 50) || shown_at(rest_x, rest_y);
   })) << "neither at the start-up position nor at the resting pointer, "
       << rest_x << "," << rest_y;
   // A move onto a window just shown can be lost by the compositor: mutter 48 grows the
   // window's frame after it maps, and sees a pointer that came over it before only once
   // it moves again. So the pointer is taken as the other tests take it, by two points in
   // turn until one is shown, which a lock would never show; from then on every move is
   // sent once. Near the rest first, where a lock's deltas keep the pointer in the
   // window; then corners and across.
   take_pointer();
   const int moves[][2] = {{150, 110}, {0, 0},     {319, 229}, {319, 0},
                           {0, 229},   {160, 8},   {5, 200},   {300, 20},
                           {77, 133},  {200, 100}, {201, 100}, {201, 101}};
   for (const auto &m : moves)
      point(m[0], m[1]);
   click_cell(5, 3, Button1, top);
   wait_focused();
   xh_key("Left", true);
   click_cell(9, 14, Button1, left);
   xh_key("Left", false);
   click_cell(5, 3, Button3, nullptr);
   // Left alone, the editor tells the compositor of no change: it has nothing to redraw.
   point(200, 100);
   EXPECT_EQ(xh_changes_while_still(win, 2.0), 0)
       << "-1: the window never went a tenth of a second without a change";
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
}

// A mouse's relative motion moves the desktop's pointer from where it is, and the
// crosshair follows it there. Placed first by absolute motion, so that where it is is
// known whatever the compositor does with a new window.
TEST_P(OnWayland, AMouseIsFollowedByItsRelativeMotion)
{
   int x = 160, y = 115;
   point(x, y);
   const int steps[][2] = {{20, 10}, {-50, 30}, {1, 0}, {0, -1}, {-100, -90}};
   for (const auto &s : steps) {
      wl_input("relative " + std::to_string(s[0]) + " " + std::to_string(s[1]));
      x += s[0];
      y += s[1];
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_reports_pointer(img, x, y);
      })) << "after a step of "
          << s[0] << "," << s[1] << ", not at " << x << "," << y;
   }
   // To a cell's last pixel, where the crosshair hides none of it, and a click there.
   int cx = x / 16 + 4, cy = y / 8 + 6; // below the read-outs
   wl_input("relative " + std::to_string(16 * cx + 15 - x) + " " +
            std::to_string(8 * cy + 7 - y));
   EXPECT_TRUE(wait_shows([&](const xh_image &img) {
      return we_reports_pointer(img, 16 * cx + 15, 8 * cy + 7);
   }));
   xh_button(Button1, true);
   EXPECT_TRUE(wait_shows([&](const xh_image &img) {
      return we_sprite_mismatches(img, top, 16 * cx, 8 * cy) == 0;
   })) << "cell "
       << cx << "," << cy << " under the pointer was not painted";
   xh_button(Button1, false);
   wait_focused();
   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
}

// On an output at scale 2 the window covers 320x230 of the desktop's pixels: where the
// compositor scales X11 windows (sway, KWin's "Scaled by the system"), Xwayland has the
// layout's pixels and says no scale, and the editor keeps 1x, not a quarter of that area
// scaled twice; where X11 programs scale themselves (KWin's "Apply scaling themselves";
// mutter, which lays out its monitors in their own pixels), Xwayland has twice the
// layout's pixels each way, the session says the scale (Plasma's as 192 dpi, GNOME's
// settings daemon as the scale mutter gives it), and the editor draws at 2x, its squares
// sharp (checked in every grab of OnWayland's tests).
struct OnAScaledOutput : ::testing::TestWithParam<const char *> {
};

TEST_P(OnAScaledOutput, TheWindowCoversItsSizeInTheDesktopsPixels)
{
   wl_start(GetParam());
   int n = wl_x_per_layout();
   Display *d = xh_display();
   wl_session_says_scale();
   EXPECT_EQ(DisplayWidth(d, DefaultScreen(d)), WL_WIDTH * n) << "Xwayland's pixels";
   xh_program prog = xh_launch_editor(xh_editor_dir());
   Window win = xh_wait_window(prog, TITLE, XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   XWindowAttributes a;
   ASSERT_TRUE(XGetWindowAttributes(d, win, &a));
   EXPECT_EQ(a.width, XH_EDITOR_W * n);
   EXPECT_EQ(a.height, XH_EDITOR_H * n);
   xh_kill(prog);
}

INSTANTIATE_TEST_SUITE_P(Compositors, OnAScaledOutput,
                         ::testing::Values("sway@2", "mutter@2", "mutter-logical@2",
                                           "mutter-native@2", "kwin@2", "kwin-self@2"),
                         [](const auto &info) {
                            std::string name = info.param;
                            for (char &c : name)
                               c = c == '-' ? '_' : c;
                            return name.substr(0, name.find('@')) + "AtScale2";
                         });

INSTANTIATE_TEST_SUITE_P(Compositors, OnWayland,
                         ::testing::Values("sway", "mutter", "kwin", "sway@2", "mutter@2",
                                           "mutter-logical@2", "mutter-native@2",
                                           "kwin@2", "kwin-self@2"),
                         [](const auto &info) {
                            std::string name = info.param;
                            size_t at = name.find('@');
                            for (char &c : name)
                               c = c == '-' ? '_' : c;
                            return at == std::string::npos
                                       ? name
                                       : name.substr(0, at) + "AtScale2";
                         });

} // namespace
