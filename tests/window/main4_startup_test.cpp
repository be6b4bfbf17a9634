// Start-up's messages: a failed step gives the library's reason only when that step gave
// one. Sound set-up here leaves a reason behind, as it does where no MIDI patches exist,
// and the keyboard then fails; this program supplies both library calls in place of the
// library's, and everything else runs for real in a private X server.
#include <gtest/gtest.h>

#include "globals.h"
#include "xharness.h"

#include <cstdlib>
#include <cstring>

static const char *keyboard_reason; // what the failing keyboard says, if anything

extern "C" int install_sound(int, int, const char *)
{
   strcpy(allegro_error, "DIGMID patch set not found");
   return -1;
}

extern "C" int install_keyboard()
{
   if (keyboard_reason)
      strcpy(allegro_error, keyboard_reason);
   return -1;
}

namespace
{

TEST(StartUp, AFailedStepGivesOnlyItsOwnReason)
{
   setenv("DISPLAY", xh_display_name().c_str(), 1);
   const struct {
      const char *reason, *message;
   } cases[] = {
       {nullptr, "cannot use the keyboard: no reason given\n"},
       {"no X input method", "cannot use the keyboard: no X input method\n"},
   };
   for (const auto &c : cases) {
      keyboard_reason = c.reason;
      // No message box to wait on: without xmessage the library writes the message out.
      EXPECT_EXIT((setenv("PATH", "/nonexistent", 1), initialisation()),
                  ::testing::ExitedWithCode(1), c.message);
   }
}

} // namespace
