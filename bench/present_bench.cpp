// Cost of presenting a frame through our Allegro's X driver, in a private Xvfb at the
// desktop scales 1x, 2x and 3x: a frame changed everywhere, a crosshair's move and a
// still frame, each against the floor of a memcpy of the bytes the scaled picture holds;
// with the X server's processor time for each frame beside the program's. Frames are
// presented 2 ms apart, as the editor's are 12 ms apart, so that the server has shown
// one before the next is drawn: back to back, the program's writes to the picture meet
// the server's reads of it, which no editor's frame does.
#include "xharness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

constexpr int W = 320, H = 230;
static BITMAP *frames[2];   // a picture and its every bit turned: changed everywhere
static int open_scale;      // the scale the window is open at, 0 before
constexpr int FRAMES = 400; // presented in each run
constexpr int APART_US = 2000;

// Presents b, timing the blit alone, then leaves the server time to show it.
static void present(benchmark::State &state, BITMAP *b)
{
   auto t0 = std::chrono::steady_clock::now();
   blit(b, screen, 0, 0, 0, 0, W, H);
   state.SetIterationTime(
       std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
   usleep(APART_US);
}

// Opens the window at scale n, as the desktop says it with the Xft.dpi resource.
static void open_at(int n)
{
   if (open_scale == n)
      return;
   if (!open_scale) {
      setenv("DISPLAY", xh_display_name().c_str(), 1);
      if (allegro_init() != 0)
         abort();
      set_color_depth(16);
   }
   xh_set_xft_dpi(96 * n);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, W, H, 0, 0) != 0) {
      fprintf(stderr, "present_bench: no window: %s\n", allegro_error);
      exit(1);
   }
   open_scale = n;
   for (int f = 0; f < 2; f++) {
      destroy_bitmap(frames[f]);
      frames[f] = create_bitmap(W, H);
      for (int y = 0; y < H; y++)
         for (int x = 0; x < W; x++)
            putpixel(
                frames[f], x, y,
                makecol(x * 4 % 256 ^ (f ? 255 : 0), y, (x ^ y) % 256 ^ (f ? 255 : 0)));
   }
}

// The X server's processor time so far, in microseconds.
static double server_us()
{
   std::ifstream stat("/proc/" + std::to_string(xh_server_pid()) + "/schedstat");
   double ns = 0;
   stat >> ns;
   return ns / 1000;
}

// Gives each run the server's time per frame, over the frames it was sent; a round
// trip at the end lets it finish the last.
static void count_server(benchmark::State &state, double before)
{
   XSync(xh_display(), False);
   state.counters["server_us"] =
       benchmark::Counter((server_us() - before) / state.iterations());
}

// A frame changed everywhere: the whole picture converted, scaled and sent.
static void BM_PresentAllChanged(benchmark::State &state)
{
   open_at((int)state.range(0));
   double before = server_us();
   int f = 0;
   for (auto _ : state)
      present(state, frames[f ^= 1]);
   count_server(state, before);
}

// A crosshair's move: an 11x11 square goes, another comes 40 pixels on, the rest as it
// was, and the whole buffer blitted as the editor blits it.
static void BM_PresentCrosshairMove(benchmark::State &state)
{
   open_at((int)state.range(0));
   BITMAP *b = create_bitmap(W, H);
   blit(frames[0], b, 0, 0, 0, 0, W, H);
   blit(b, screen, 0, 0, 0, 0, W, H);
   double before = server_us();
   int at = 0;
   for (auto _ : state) {
      blit(frames[0], b, 100 + at, 100, 100 + at, 100, 11, 11);
      at = 40 - at;
      blit(frames[1], b, 100 + at, 100, 100 + at, 100, 11, 11);
      present(state, b);
   }
   count_server(state, before);
   destroy_bitmap(b);
}

// A still frame: the same picture again, compared and found unchanged.
static void BM_PresentStill(benchmark::State &state)
{
   open_at((int)state.range(0));
   blit(frames[0], screen, 0, 0, 0, 0, W, H);
   double before = server_us();
   for (auto _ : state)
      present(state, frames[0]);
   count_server(state, before);
}

// The floor: a memcpy of the scaled picture's bytes, 32 bits a pixel as the server holds
// them at 24-bit depth, into a picture shared with the X server and shown by it between
// copies, as the window's picture is: memory the server has just read, not the copier's
// own cache.
static void BM_MemcpyFloor(benchmark::State &state)
{
   int n = (int)state.range(0);
   Display *d = xh_display();
   int screen_number = DefaultScreen(d);
   XShmSegmentInfo shm;
   XImage *picture =
       XShmCreateImage(d, DefaultVisual(d, screen_number), DefaultDepth(d, screen_number),
                       ZPixmap, nullptr, &shm, W * n, H * n);
   if (!picture || picture->bits_per_pixel != 32)
      abort();
   shm.shmid =
       shmget(IPC_PRIVATE, picture->bytes_per_line * picture->height, IPC_CREAT | 0600);
   shm.shmaddr = picture->data = (char *)shmat(shm.shmid, nullptr, 0);
   shm.readOnly = False;
   XShmAttach(d, &shm);
   XSync(d, False);
   shmctl(shm.shmid, IPC_RMID, nullptr);
   Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, W * n, H * n, 0, 0, 0);
   XMapWindow(d, win);
   GC gc = XCreateGC(d, win, 0, nullptr);
   std::vector<char> from(picture->bytes_per_line * picture->height, 1);
   for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      memcpy(picture->data, from.data(), from.size());
      state.SetIterationTime(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      XShmPutImage(d, win, gc, picture, 0, 0, 0, 0, W * n, H * n, False);
      XSync(d, False);
      usleep(APART_US);
   }
   XFreeGC(d, gc);
   XDestroyWindow(d, win);
   XShmDetach(d, &shm);
   XSync(d, False);
   shmdt(shm.shmaddr);
   picture->data = nullptr;
   XDestroyImage(picture);
}

// By scale, so that each window is opened once.
#define PRESENT(bm, n)                                                                   \
   BENCHMARK(bm)->Arg(n)->Iterations(FRAMES)->UseManualTime()->Unit(                     \
       benchmark::kMicrosecond)
PRESENT(BM_MemcpyFloor, 1);
PRESENT(BM_MemcpyFloor, 2);
PRESENT(BM_MemcpyFloor, 3);
PRESENT(BM_PresentAllChanged, 1);
PRESENT(BM_PresentCrosshairMove, 1);
PRESENT(BM_PresentStill, 1);
PRESENT(BM_PresentAllChanged, 2);
PRESENT(BM_PresentCrosshairMove, 2);
PRESENT(BM_PresentStill, 2);
PRESENT(BM_PresentAllChanged, 3);
PRESENT(BM_PresentCrosshairMove, 3);
PRESENT(BM_PresentStill, 3);

int main(int argc, char **argv)
{
   benchmark::Initialize(&argc, argv);
   benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();
   return 0;
}
END_OF_MAIN()
