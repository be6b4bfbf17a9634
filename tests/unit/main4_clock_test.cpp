// The frame clock: gate openings every 12 calls, the remainder kept, and the frames of
// each 1000-call second published.
#include "allegro_env.h"

#include <gtest/gtest.h>

namespace
{

void reset_clock()
{
   refresh = 0;
   fps_seconde = 0;
   refresh_ok = 0;
   fps_count = 0;
   fps_result = 0;
}

// Calls tempo n times, closing the gate whenever it opens, as the loop would.
int count_openings(int n)
{
   int openings = 0;
   for (int i = 0; i < n; i++) {
      tempo();
      if (refresh_ok == 1) {
         openings++;
         refresh_ok = 0;
      }
   }
   return openings;
}

TEST(Clock, GateOpensOncePerTwelveCalls)
{
   const struct {
      int calls, openings, remainder;
   } cases[] = {{0, 0, 0},  {11, 0, 11},   {12, 1, 0},    {13, 1, 1},
                {24, 2, 0}, {1000, 83, 4}, {1001, 83, 5}, {2500, 208, 4}};
   for (const auto &c : cases) {
      reset_clock();
      EXPECT_EQ(count_openings(c.calls), c.openings) << c.calls << " calls";
      EXPECT_EQ(refresh, c.remainder) << c.calls << " calls";
   }
}

TEST(Clock, OpeningsDoNotAccumulate)
{
   reset_clock();
   for (int i = 0; i < 36; i++) // three openings while no frame closes the gate
      tempo();
   EXPECT_EQ(refresh_ok, 1);
   refresh_ok = 0; // one frame drawn
   EXPECT_EQ(count_openings(11), 0);
}

TEST(Clock, PublishesFramesOfEachSecond)
{
   reset_clock();
   for (int i = 0; i < 999; i++) {
      tempo();
      if (i % 12 == 0)
         fps_count++;
   }
   EXPECT_EQ(fps_result, 0) << "published before the second is over";
   tempo();
   EXPECT_EQ(fps_result, 84);
   EXPECT_EQ(fps_count, 0);
   EXPECT_EQ(fps_seconde, 0);

   // A second without a single frame publishes 0.
   for (int i = 0; i < 1000; i++)
      tempo();
   EXPECT_EQ(fps_result, 0);
}

} // namespace
