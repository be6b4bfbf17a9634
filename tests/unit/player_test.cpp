// Player control, bit for bit: the aim in each quadrant and on the player's lines, the
// mode switch, axis and aimed moves, and the virtual pointer carried along. Expected
// values were worked out separately (Python, double maths rounded to binary32), not with
// this code.
#include "allegro_env.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

// This test program supplies the library's two mouse calls that the control step makes:
// under X the library swallows the first motion, offsets its position after a
// position_mouse without moving the X pointer, and folds that offset into the next
// mickeys, so real motion cannot give exact inputs. Everything else is the real library.
static std::deque<std::pair<int, int>> queued_mickeys; // returned in turn, then (0, 0)
static std::vector<std::pair<int, int>> placed;        // position_mouse arguments

extern "C" void get_mouse_mickeys(int *mickeyx, int *mickeyy)
{
   *mickeyx = *mickeyy = 0;
   if (!queued_mickeys.empty()) {
      *mickeyx = queued_mickeys.front().first;
      *mickeyy = queued_mickeys.front().second;
      queued_mickeys.pop_front();
   }
}

extern "C" void position_mouse(int x, int y)
{
   placed.emplace_back(x, y);
}

namespace
{

struct Player : ::testing::Test {
   void SetUp() override
   {
      release_all_input();
      queued_mickeys.clear();
      placed.clear();
      player = {50.0f, 50.0f, 0.0f, 1.2f, 1.0f, 0};
      ms_X = ms_Y = 50.0f;
   }
   void TearDown() override
   {
      release_all_input();
   }
   // One control step with the given mickeys for its first read (and for a later read
   // inside an aimed move, if given).
   void step(std::vector<std::pair<int, int>> mickeys = {})
   {
      queued_mickeys.assign(mickeys.begin(), mickeys.end());
      controles();
   }
};

TEST_F(Player, AimFollowsThePointer)
{
   const struct {
      const char *where;
      int dx, dy;
      float angle_before, angle_after;
   } cases[] = {
       {"right and below", 30, 40, 0.0f, 0x1.a90a72p+5f},  // 53.13010025
       {"left and below", -30, 40, 0.0f, 0x1.fb7ac6p+6f},  // 126.86989594
       {"left and above", -30, -40, 0.0f, 0x1.d2429cp+7f}, // 233.13009644
       {"right and above", 30, -40, 0.0f, 0x1.32deb2p+8f}, // 306.86990356
       {"close and steep: acos taken in double", 1, 2, 0.0f,
        0x1.fb7ac6p+5f}, // 63.43494797
       {"on the player, before any motion", 0, 0, 0.0f, 0.0f},
       {"level, to the right", 10, 0, 123.0f, 123.0f},
       {"level, to the left", -10, 0, 123.0f, 123.0f},
       {"straight above", 0, -5, 77.0f, 77.0f},
       {"straight below", 0, 5, 77.0f, 77.0f},
   };
   for (const auto &c : cases) {
      SetUp();
      player.angle = c.angle_before;
      step({{c.dx, c.dy}});
      EXPECT_EQ(player.angle, c.angle_after) << c.where;
      EXPECT_EQ(ms_X, 50.0f + c.dx) << c.where;
      EXPECT_EQ(ms_Y, 50.0f + c.dy) << c.where;
      EXPECT_EQ(player.x, 50.0f) << c.where;
      EXPECT_TRUE(placed.empty()) << c.where;
   }
}

TEST_F(Player, VirtualPointerIsNotClamped)
{
   step({{-500, 0}});
   EXPECT_EQ(ms_X, -450.0f);
   EXPECT_EQ(player.angle, 0.0f) << "level with the player";
   step({{0, 10}});
   EXPECT_EQ(ms_Y, 60.0f);
   EXPECT_EQ(player.angle, 0x1.65b568p+7f); // 178.85430908, far left and a little below
}

TEST_F(Player, AxisModeMovesByOnePixelAndLeavesThePointers)
{
   const struct {
      std::initializer_list<int> keys;
      float x, y;
   } cases[] = {
       {{KEY_UP}, 50, 49},    {{KEY_DOWN}, 50, 51},          {{KEY_LEFT}, 49, 50},
       {{KEY_RIGHT}, 51, 50}, {{KEY_UP, KEY_RIGHT}, 51, 49}, {{KEY_UP, KEY_DOWN}, 50, 50},
   };
   for (const auto &c : cases) {
      SetUp();
      player.angle = 45.0f; // ignored in axis mode
      press_keys(c.keys);
      step();
      EXPECT_EQ(player.x, c.x);
      EXPECT_EQ(player.y, c.y);
      EXPECT_EQ(ms_X, 50.0f);
      EXPECT_EQ(ms_Y, 50.0f);
      EXPECT_TRUE(placed.empty());
   }
}

TEST_F(Player, RightButtonSwitchesToAimedModeForGood)
{
   mouse_b = 1;
   step();
   EXPECT_EQ(player.mode, 0) << "the left button does not switch";
   mouse_b = 2;
   step();
   EXPECT_EQ(player.mode, 1);
   mouse_b = 0;
   step();
   EXPECT_EQ(player.mode, 1);
}

TEST_F(Player, AimedMovesAlongTheAim)
{
   const struct {
      const char *what;
      float angle;
      std::initializer_list<int> keys;
      float x, y;
      std::vector<std::pair<int, int>> placed;
   } cases[] = {
       {"Up at 0: 1.2 along +x", 0.0f, {KEY_UP}, 0x1.99999ap+5f, 50.0f, {{51, 50}}},
       {"Down at 0", 0.0f, {KEY_DOWN}, 0x1.866666p+5f, 50.0f, {{48, 50}}},
       {"Right at 0: 1.0 along +y", 0.0f, {KEY_RIGHT}, 50.0f, 51.0f, {{50, 51}}},
       {"Left at 0", 0.0f, {KEY_LEFT}, 50.0f, 49.0f, {{50, 49}}},
       {"Up at 30", 30.0f, {KEY_UP}, 0x1.985058p+5f, 0x1.94ccccp+5f, {{51, 50}}},
       {"Up at 300: radians taken in double",
        300.0f,
        {KEY_UP},
        0x1.94ccccp+5f,
        0x1.87afa8p+5f,
        {{50, 48}}},
       {"Up and Down at 30 come back",
        30.0f,
        {KEY_UP, KEY_DOWN},
        50.0f,
        50.0f,
        {{51, 50}, {50, 50}}},
   };
   for (const auto &c : cases) {
      SetUp();
      player.mode = 1;
      player.angle = c.angle;
      press_keys(c.keys);
      step();
      EXPECT_EQ(player.x, c.x) << c.what;
      EXPECT_EQ(player.y, c.y) << c.what;
      EXPECT_EQ(ms_X, c.x) << c.what << ": the pointer travels with the player";
      EXPECT_EQ(ms_Y, c.y) << c.what;
      EXPECT_EQ(placed, c.placed) << c.what;
   }
}

TEST_F(Player, MickeysInsideAnAimedMoveAreScaledByTheStep)
{
   const struct {
      int key;
      float ms_x, ms_y;
      std::pair<int, int> placed;
   } cases[] = {
       // 50 + (1 + 3) * 1.2 and 50 + (0 - 2) * 1.2
       {KEY_UP, 0x1.b66666p+5f, 0x1.7cccccp+5f, {54, 47}},
       // 50 - (1 - 3) * 1.2 and 50 - (0 + 2) * 1.2
       {KEY_DOWN, 0x1.a33334p+5f, 0x1.7cccccp+5f, {52, 47}},
   };
   for (const auto &c : cases) {
      SetUp();
      player.mode = 1;
      key[c.key] = 1;
      step({{0, 0}, {3, -2}});
      EXPECT_EQ(ms_X, c.ms_x);
      EXPECT_EQ(ms_Y, c.ms_y);
      ASSERT_EQ(placed.size(), 1u);
      EXPECT_EQ(placed[0], c.placed);
   }
}

TEST_F(Player, SystemPointerTruncatedTowardZero)
{
   player.mode = 1;
   player.x = ms_X = -0.5f; // a pointer just left of the window edge
   key[KEY_UP] = 1;
   player.angle = 180.0f;
   step();
   ASSERT_EQ(placed.size(), 1u);
   EXPECT_EQ(placed[0].first, -1) << "-1.7 truncates to -1, not -2";
}

// Three thousand seeded random steps, both modes, against the state after each step as
// tests/data/player_walk.py works it out. Rounding that differs anywhere (a multiply and
// an add fused into one, say) shows within a few hundred steps and then only grows.
TEST_F(Player, LongRandomWalkFollowsTheStepsBitForBit)
{
   std::ifstream walk(SOURCE_DIR "/tests/data/player_walk.txt");
   ASSERT_TRUE(walk) << "no tests/data/player_walk.txt";
   int n = 0;
   for (std::string line; std::getline(walk, line); n++) {
      std::istringstream in(line);
      int keys, buttons;
      std::vector<std::pair<int, int>> mickeys(5);
      std::string colon, x, y, angle, mx, my;
      int mode;
      in >> keys >> buttons;
      for (auto &m : mickeys)
         in >> m.first >> m.second;
      in >> colon >> x >> y >> angle >> mx >> my >> mode;
      ASSERT_TRUE(in && colon == ":") << "line " << n + 1 << ": " << line;
      key[KEY_UP] = keys & 1;
      key[KEY_DOWN] = (keys >> 1) & 1;
      key[KEY_LEFT] = (keys >> 2) & 1;
      key[KEY_RIGHT] = (keys >> 3) & 1;
      mouse_b = buttons;
      step(mickeys);
      const struct {
         const char *name;
         float got;
         const std::string &want;
      } fields[] = {{"x", player.x, x},
                    {"y", player.y, y},
                    {"angle", player.angle, angle},
                    {"ms_X", ms_X, mx},
                    {"ms_Y", ms_Y, my}};
      for (const auto &f : fields)
         ASSERT_EQ(f.got, std::strtof(f.want.c_str(), nullptr))
             << f.name << " after step " << n + 1 << " (" << std::hexfloat << f.got
             << ")";
      ASSERT_EQ(player.mode, mode) << "after step " << n + 1;
   }
   EXPECT_EQ(n, 3000) << "steps read";
}

} // namespace
