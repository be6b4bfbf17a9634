// The editor as a package installs it: started through its launcher from an unrelated
// folder, it finds its images, shows its icon and paints its tiles, and Esc ends it.
#include <gtest/gtest.h>

#include "window_expect.h"
#include "xharness.h"

#include <cstdlib>
#include <string>

namespace
{

TEST(InstalledEditor, LauncherStartsItWithIconAndTiles)
{
   const char *launcher = getenv("TILEMAP_LAUNCHER");
   const char *data = getenv("TILEMAP_DATA");
   ASSERT_TRUE(launcher && data) << "set TILEMAP_LAUNCHER and TILEMAP_DATA";
   BITMAP *right = we_image(std::string(data) + "/gfx/tiles/testright.bmp");

   xh_program prog = xh_launch(launcher, "/");
   Window win = xh_wait_window(prog, "tilemap-editor", XH_START_SECONDS);
   ASSERT_NE(win, 0u) << xh_stderr(prog);
   xh_focus(win);
   EXPECT_EQ(we_icon_mismatches(win), 0);
   EXPECT_TRUE(we_take_pointer(win)) << "no move taken after the start";

   xh_key("Right", true);
   EXPECT_TRUE(we_click_cell(win, 4, 2, Button1, right));
   xh_key("Right", false);

   EXPECT_EQ(we_quit(prog, XH_ANSWER_SECONDS), 0) << xh_stderr(prog);
   xh_kill(prog);
   destroy_bitmap(right);
}

} // namespace
