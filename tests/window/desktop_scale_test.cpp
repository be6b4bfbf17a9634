// The window at the desktop's scale as it changes while the editor runs: each way a
// desktop announces a new scale, followed within a second, and a settings property that
// is not of its format passed over for the next way of saying it.
#include "program_fixture.h"
#include "present_cases.h"

#include <X11/Xatom.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <ostream>
#include <sys/wait.h>

namespace
{

struct ScaleCase {
   const char *name;
   std::function<void()> before; // the desktop as the editor starts
   int scale_before;
   std::function<void()> change; // what the desktop then says, or nothing
   int scale_after;
   const char *env = nullptr; // the user's own setting the editor starts with
};

std::ostream &operator<<(std::ostream &o, const ScaleCase &c)
{
   return o << c.name;
}

// gsd-xsettings' property for scale 2 (as xh_set_xsettings_scale writes it), spoilt.
std::string xsettings_cut_short()
{
   std::string p;
   p += (char)LSBFirst;
   p.append(3, '\0');
   uint32_t serial = 1, count = 1;
   p.append((const char *)&serial, 4);
   p.append((const char *)&count, 4);
   p += (char)0; // an integer...
   p += '\0';
   uint16_t len = 23;
   p.append((const char *)&len, 2);
   p += "Gdk/WindowScalingF"; // ...whose name runs past the end
   return p;
}

std::string xsettings_string_past_its_end()
{
   std::string p;
   p += (char)LSBFirst;
   p.append(3, '\0');
   uint32_t serial = 1, count = 2, zero = 0, huge = 0xfffffff0, three = 3;
   p.append((const char *)&serial, 4);
   p.append((const char *)&count, 4);
   p += (char)1; // a string "Net/ThemeName" claiming 4 GB
   p += '\0';
   uint16_t len = 13;
   p.append((const char *)&len, 2);
   p += "Net/ThemeName";
   p.append(3, '\0');
   p.append((const char *)&zero, 4);
   p.append((const char *)&huge, 4);
   p += (char)0; // then what a reader that wrapped round might find: scale 3
   p += '\0';
   len = 23;
   p.append((const char *)&len, 2);
   p += "Gdk/WindowScalingFactor";
   p += '\0';
   p.append((const char *)&zero, 4);
   p.append((const char *)&three, 4);
   return p;
}

const ScaleCase CASES[] = {
    {"XsettingsFrom1To2", [] { xh_set_xsettings_scale(1); }, 1,
     [] { xh_set_xsettings_scale(2); }, 2},
    {"XsettingsMostSignificantByteFirstFrom1To3", [] { xh_set_xsettings_scale(1, true); },
     1, [] { xh_set_xsettings_scale(3, true); }, 3},
    // GDK_SCALE is the user's choice over the desktop's, as GTK takes it.
    {"GdkScaleOverAnXsettingsManager", [] { xh_set_xsettings_scale(1); }, 2,
     [] { xh_set_xsettings_scale(3); }, 2, "GDK_SCALE=2"},
    {"XftDpiFrom96To288WithNoXsettings", [] { xh_set_xft_dpi(96); }, 1,
     [] { xh_set_xft_dpi(288); }, 3},
    {"XftDpiFrom192BackTo96", [] { xh_set_xft_dpi(192); }, 2, [] { xh_set_xft_dpi(96); },
     1},
    // Matched as Xlib matches resources: a comment is none, a wildcard names it too.
    {"XftDpiByAWildcardAfterAComment",
     [] { xh_set_resources("! Xft.dpi:\t288\nXcursor.size:\t24\nXft*dpi:\t192\n"); }, 2,
     [] { xh_set_resources("*dpi:\t288\n"); }, 3},
    {"XsettingsManagerStartsOverXftDpi", [] { xh_set_xft_dpi(96); }, 1,
     [] { xh_set_xsettings_scale(2); }, 2},
    {"XsettingsManagerEndsAndXftDpiHolds",
     [] {
        xh_set_xft_dpi(288);
        xh_set_xsettings_scale(1);
     },
     1, [] { xh_set_xsettings_scale(0); }, 3},
    {"XsettingsCutShortIsPassedOverForXftDpi",
     [] {
        xh_set_xft_dpi(192);
        xh_set_xsettings_raw(xsettings_cut_short());
     },
     2, nullptr, 2},
    {"XsettingsStringPastItsEndIsPassedOverForXftDpi",
     [] {
        xh_set_xft_dpi(192);
        xh_set_xsettings_raw(xsettings_string_past_its_end());
     },
     2, nullptr, 2},
};

struct DesktopScale : Program, ::testing::WithParamInterface<ScaleCase> {
   void SetUp() override
   {
      // Each case starts from a desktop that says nothing.
      xh_set_xsettings_scale(0);
      xh_set_xft_dpi(0);
      GetParam().before();
      xh_expect_scale(GetParam().scale_before);
      if (GetParam().env)
         env.push_back(GetParam().env);
      Program::SetUp();
   }

   void TearDown() override
   {
      Program::TearDown();
      xh_set_xsettings_scale(0);
      xh_set_xft_dpi(0);
      xh_expect_scale(1);
   }
};

TEST_P(DesktopScale, IsFollowedWithinASecondAndClicksLandOnTheirCell)
{
   const ScaleCase &c = GetParam();
   ASSERT_TRUE(sized(c.scale_before)) << "not at " << c.scale_before << "x at its start";
   if (c.change) {
      // A frame at the first scale, then the change.
      // Far enough from where the pointer lands at any new scale that the crosshair
      // covers none of it.
      click_cell(8, 12, Button1, top);
      auto said = std::chrono::steady_clock::now();
      c.change();
      xh_expect_scale(c.scale_after);
      ASSERT_TRUE(xh_wait_until([&] { return sized(c.scale_after); }, 1.0))
          << "not at " << c.scale_after << "x within a second";
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - said;
      std::printf("followed in %.0f ms\n", took.count() * 1000);
      EXPECT_TRUE(xh_wait_even(win, XH_ANSWER_SECONDS))
          << "the picture never whole at " << c.scale_after << "x";
      // The pointer has not moved on the screen, and no event says where it now is in
      // the editor's pixels: the read-outs name its pixel at the new scale all the same.
      int wx, wy;
      ASSERT_TRUE(xh_pointer_in_window(win, wx, wy));
      int x = wx / c.scale_after, y = wy / c.scale_after;
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_reports_pointer(img, x, y);
      })) << "the pointer at window pixel "
          << wx << "," << wy << " not reported as " << x << "," << y << " at "
          << c.scale_after << "x";
      // The picture drawn again at the new scale, what was painted still there.
      EXPECT_TRUE(wait_shows([&](const xh_image &img) {
         return we_sprite_mismatches(img, top, 128, 96) == 0;
      })) << "the painted cell not shown at "
          << c.scale_after << "x";
   }
   // The pointer in the editor's pixels: each click lands on its cell and the read-outs
   // name it, a cell's last pixel included.
   click_cell(5, 7, Button1, top);
   click_cell(19, 19, Button1, top);
   click_cell(5, 7, Button3, nullptr);
}

INSTANTIATE_TEST_SUITE_P(, DesktopScale, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ScaleCase> &info) {
                            return std::string(info.param.name);
                         });

// On screen 1 of a display of two, the desktop's resources are those xrdb writes, for
// every screen, on screen 0's root window: the window on screen 1 is at their scale.
TEST(DesktopScaleOnScreen1, IsThatOfTheResourcesOnScreen0)
{
   xh_own_server s = xh_start_own_server(2);
   ASSERT_TRUE(xh_set_resources_on(s, "Xft.dpi:\t192\n"));
   xh_own_server screen1 = s;
   screen1.name += ".1";
   xh_program p = xh_launch_editor(xh_editor_dir(), {"DISPLAY=" + screen1.name});
   bool drawing = xh_wait_drawing_on(screen1, p, TITLE, XH_START_SECONDS);
   int w = 0, h = 0;
   bool found = xh_window_size_on(screen1, TITLE, w, h);
   xh_kill(p);
   xh_stop_own_server(s);
   ASSERT_TRUE(drawing) << "no frame on screen 1; stderr: " << xh_stderr(p);
   ASSERT_TRUE(found);
   EXPECT_EQ(w, XH_EDITOR_W * 2);
   EXPECT_EQ(h, XH_EDITOR_H * 2);
}

// A monitor's screen that changes size under the window, as when a laptop joins or leaves
// its large monitor, at 300 %: the window is at the largest scale that fits the screen as
// it now is, 2x on 640x480 and 800x600, 3x on 1280x1024.
TEST(DesktopScaleOnAResizedScreen, IsTheLargestThatFitsTheScreenAsItNowIs)
{
   xh_own_server s = xh_start_nested_server("640x480");
   ASSERT_TRUE(xh_set_resources_on(s, "Xft.dpi:\t288\n"));
   xh_program p = xh_launch_editor(xh_editor_dir(), {"DISPLAY=" + s.name});
   bool drawing = xh_wait_drawing_on(s, p, TITLE, XH_START_SECONDS);
   int w = 0, h = 0;
   auto at = [&](int n) {
      return xh_wait_until(
          [&] {
             return xh_window_size_on(s, TITLE, w, h) && w == XH_EDITOR_W * n &&
                    h == XH_EDITOR_H * n;
          },
          XH_ANSWER_SECONDS);
   };
   EXPECT_TRUE(drawing) << "no frame; stderr: " << xh_stderr(p);
   EXPECT_TRUE(drawing && at(2)) << "at the start on 640x480: " << w << "x" << h;
   for (auto [screen, n] : {std::pair{"1280x1024", 3}, {"800x600", 2}}) {
      xh_program resize = xh_launch("xrandr", "/", {"DISPLAY=" + s.name}, {"-s", screen});
      EXPECT_EQ(xh_wait_exit(resize, XH_ANSWER_SECONDS), 0) << xh_stderr(resize);
      EXPECT_TRUE(drawing && at(n)) << "on " << screen << ": " << w << "x" << h;
   }
   xh_kill(p);
   xh_stop_own_server(s);
}

#ifdef PRESENT_PROBE_EXE
// A program that ends the library and starts it again, on a new connection, follows the
// desktop as one started once does.
TEST(DesktopScaleAfterTheLibraryStartsAgain, IsFollowed)
{
   xh_set_xft_dpi(0);
   xh_set_xsettings_scale(1);
   xh_program p = xh_launch(PRESENT_PROBE_EXE, SOURCE_DIR, {}, {"--start-twice"});
   // The first window gone, whose id the second's may reuse.
   xh_wait_until([&] { return xh_stderr(p).find("started again") != std::string::npos; },
                 XH_START_SECONDS);
   Window w = xh_wait_window(p, "present_probe", XH_START_SECONDS);
   ASSERT_NE(w, 0u) << "no window; stderr: " << xh_stderr(p);
   ASSERT_NE(xh_stderr(p).find("started again"), std::string::npos) << xh_stderr(p);
   auto sized = [&](int n) {
      XWindowAttributes a;
      return XGetWindowAttributes(xh_display(), w, &a) && a.width == PROBE_W * n &&
             a.height == PROBE_H * n;
   };
   EXPECT_TRUE(sized(1));
   xh_set_xsettings_scale(2);
   EXPECT_TRUE(xh_wait_until([&] { return sized(2); }, XH_ANSWER_SECONDS))
       << "not at 2x after the settings manager said so";
   xh_kill(p);
   xh_set_xsettings_scale(0);
}
#endif

} // namespace
