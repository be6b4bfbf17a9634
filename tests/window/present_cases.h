// The picture present_probe.cpp blits whole every frame and the pixels it changes, case
// by case on each press of the space bar, for the tests of what reaches the window.
#ifndef PRESENT_CASES_H
#define PRESENT_CASES_H

#include <array>
#include <vector>

constexpr int PROBE_W = 320, PROBE_H = 230;

// The picture's colour at (x, y) in 5-6-5 bits, unlike its neighbours' on every side.
inline unsigned probe_pattern(int x, int y)
{
   return ((x * 5 + y) & 31) << 11 | ((x + y * 3) & 63) << 5 | ((x ^ y) & 31);
}

// A changed pixel: every bit of the pattern's turned.
inline unsigned probe_changed(int x, int y)
{
   return probe_pattern(x, y) ^ 0xffff;
}

struct probe_case {
   const char *name;
   std::vector<std::array<int, 2>> pixels; // changed; those of the case before are not
};

inline std::vector<probe_case> probe_cases()
{
   const int r = PROBE_W - 1, b = PROBE_H - 1, cx = PROBE_W / 2, cy = PROBE_H / 2;
   std::vector<probe_case> cases = {
       {"the top-left corner", {{0, 0}}},
       {"the top edge", {{cx, 0}}},
       {"the top-right corner", {{r, 0}}},
       {"the right edge", {{r, cy}}},
       {"the bottom-right corner", {{r, b}}},
       {"the bottom edge", {{cx, b}}},
       {"the bottom-left corner", {{0, b}}},
       {"the left edge", {{0, cy}}},
       {"the middle", {{cx, cy}}},
       {"one pixel in from a corner, off an 8-byte boundary", {{1, 1}}},
       {"the two ends of one line", {{0, 100}, {r, 100}}},
       {"two lines apart, one pixel each", {{7, 20}, {300, 22}}},
   };
   // More runs of changed lines than are sent apart: the box around them all.
   probe_case every_other = {"every other line, 115 runs", {}};
   for (int y = 0; y < PROBE_H; y += 2)
      every_other.pixels.push_back({(y * 7) % PROBE_W, y});
   cases.push_back(every_other);
   // A crosshair's move: an 11x11 square and, 40 pixels on, another.
   probe_case squares = {"two 11x11 squares", {}};
   for (int y = 0; y < 11; y++)
      for (int x = 0; x < 11; x++) {
         squares.pixels.push_back({50 + x, 60 + y});
         squares.pixels.push_back({90 + x, 64 + y});
      }
   cases.push_back(squares);
   cases.push_back({"nothing changed", {}});
   return cases;
}

#endif
