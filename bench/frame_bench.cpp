// Cost of one frame body (clear, editor frame with read-outs and crosshair, present to a
// 320x230 16-bit bitmap) against the floor of the same bytes cleared and copied; of
// loading the game's images at start-up, against the library's reader alone; and of
// reading every BMP of the test corpora from memory.
#include "game_images.h"
#include "globals.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

static BITMAP *target; // stands for the screen: a 16-bit bitmap of the window's size

static void start_once()
{
   if (target)
      return;
   install_allegro(SYSTEM_NONE, &errno, atexit);
   set_color_depth(16);
   buf = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
   target = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
   if (chdir(SOURCE_DIR) != 0)
      abort();
}

// Paints all 400 cells: kind (1..3) for each, or the three in turn when kind is 0.
static void fill_map(int kind)
{
   editor_setup();
   static const int keys[] = {KEY_DOWN, KEY_LEFT, KEY_RIGHT};
   for (int cx = 0; cx < 20; cx++)
      for (int cy = 0; cy < 20; cy++) {
         int k = kind ? kind : 1 + (cx + cy) % 3;
         key[keys[k - 1]] = 1;
         editor_frame(); // takes the brush
         key[keys[k - 1]] = 0;
         mouse_x = 16 * cx + 3;
         mouse_y = 8 * cy + 3;
         mouse_b = 1;
         editor_frame();
         mouse_b = 0;
      }
   mouse_x = 200;
   mouse_y = 150;
}

static void BM_Frame(benchmark::State &state)
{
   start_once();
   fill_map((int)state.range(0));
   for (auto _ : state) {
      clear_bitmap(buf);
      editor_frame();
      blit(buf, target, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
      benchmark::ClobberMemory();
   }
}
// 1..3: every cell of one kind; 0: the three kinds mixed.
BENCHMARK(BM_Frame)->Arg(1)->Arg(2)->Arg(3)->Arg(0)->Unit(benchmark::kMicrosecond);

static void BM_EmptyMapFrame(benchmark::State &state)
{
   start_once();
   editor_setup();
   for (auto _ : state) {
      clear_bitmap(buf);
      editor_frame();
      blit(buf, target, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
      benchmark::ClobberMemory();
   }
}
BENCHMARK(BM_EmptyMapFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes cleared and copied with memset and memcpy.
static void BM_ClearAndCopyFloor(benchmark::State &state)
{
   std::vector<char> back(SCREEN_WIDTH * SCREEN_HEIGHT * 2), front(back.size());
   for (auto _ : state) {
      memset(back.data(), 0, back.size());
      benchmark::ClobberMemory();
      memcpy(front.data(), back.data(), back.size());
      benchmark::ClobberMemory();
   }
}
BENCHMARK(BM_ClearAndCopyFloor)->Unit(benchmark::kMicrosecond);

// The images as start-up loads them: each file read once, checked, read from
// memory.
static void BM_LoadImagesChecked(benchmark::State &state)
{
   start_once();
   for (auto _ : state)
      for (const char *path : game_images())
         destroy_bitmap(load_image(path));
}
BENCHMARK(BM_LoadImagesChecked)->Unit(benchmark::kMicrosecond);

// The same files given straight to the library's reader, with no check.
static void BM_LoadImagesUnchecked(benchmark::State &state)
{
   start_once();
   for (auto _ : state)
      for (const char *path : game_images())
         destroy_bitmap(load_bmp(path, NULL));
}
BENCHMARK(BM_LoadImagesUnchecked)->Unit(benchmark::kMicrosecond);

// Every BMP file of the seed corpus and of the image tools' files, read from memory: the
// files the editor reads and the ones it refuses.
static void BM_ReadCorpus(benchmark::State &state)
{
   start_once();
   std::vector<std::vector<unsigned char>> files;
   for (const char *dir : {"tests/fuzz/corpus", "tests/data/bmp"})
      for (const auto &entry : std::filesystem::directory_iterator(dir))
         if (entry.path().extension() == ".bmp") {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
         }
   int read = 0;
   for (auto _ : state) {
      read = 0;
      for (const auto &f : files) {
         const char *why;
         BITMAP *image = bmp_read(f.data(), f.size(), &why);
         if (image) {
            destroy_bitmap(image);
            read++;
         }
      }
   }
   state.counters["files"] = files.size();
   state.counters["read"] = read;
}
BENCHMARK(BM_ReadCorpus)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each frame's median as a share of the 12 ms gate and as a
// multiple of the floor.
struct SummaryReporter : benchmark::ConsoleReporter {
   SummaryReporter() : ConsoleReporter(OO_Tabular) // no colours: the output goes in notes
   {
   }
   std::vector<std::pair<std::string, double>> medians; // name, microseconds
   void ReportRuns(const std::vector<Run> &runs) override
   {
      ConsoleReporter::ReportRuns(runs);
      for (const Run &r : runs)
         if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
            medians.push_back({r.run_name.str(), r.GetAdjustedRealTime()});
   }
};

int main(int argc, char **argv)
{
   benchmark::Initialize(&argc, argv);
   SummaryReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   double floor_us = 0;
   for (const auto &m : reporter.medians)
      if (m.first == "BM_ClearAndCopyFloor")
         floor_us = m.second;
   const double budget_us = 12000; // the loop draws one frame per 12 ms at most
   printf("\nMedians (BM_Frame/1..3: all 400 cells of one kind; /0: the three mixed):\n");
   for (const auto &m : reporter.medians)
      if (m.first.rfind("BM_Frame", 0) == 0 || m.first.rfind("BM_Empty", 0) == 0)
         printf(
             "%-18s %6.1f us per frame = %.2f %% of the %.0f ms gate, %.0fx the floor\n",
             m.first.c_str(), m.second, 100 * m.second / budget_us, budget_us / 1000,
             m.second / floor_us);
   printf("%-18s %6.2f us (memset + memcpy of %d bytes)\n", "floor", floor_us,
          SCREEN_WIDTH * SCREEN_HEIGHT * 2);
   for (const auto &m : reporter.medians)
      if (m.first.rfind("BM_LoadImages", 0) == 0)
         printf("%-24s %6.1f us for the game's images\n", m.first.c_str(), m.second);
      else if (m.first.rfind("BM_ReadCorpus", 0) == 0)
         printf("%-24s %6.1f us for the corpus\n", m.first.c_str(), m.second);
   benchmark::Shutdown();
   return 0;
}
