// Start-up, the 1 ms frame clock and the main loop: the clock opens a frame gate every
// 12 ms, and each opening draws one editor frame into buf and shows it.
#include "globals.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef ALLEGRO_WITH_XWINDOWS
#include "icon.xpm"
extern "C" void *allegro_icon; // XPM data for the X11 window icon; the headers omit it
#endif

// Timer ticks between clock calls: one millisecond.
#define CLOCK_PERIOD MSEC_TO_TIMER(1)
// Clock calls per frame: 12 ms, about 83 frames a second.
#define FRAME_TICKS 12
// Bytes read from an image file at a time.
#define READ_CHUNK 65536
// Clock calls per second.
#define SECOND_TICKS 1000

BITMAP *buf;
player_t player;
float ms_X, ms_Y;
int ms_d_X, ms_d_Y;

std::atomic<int> refresh_ok(1); // the first frame is drawn at once
volatile int refresh;
volatile int fps_seconde;
std::atomic<int> fps_count;
std::atomic<int> fps_result;

// The one way to fail: say what went wrong where the user will see it, then leave.
void fatal_error(const char *format, ...)
{
   char message[512];
   va_list ap;
   va_start(ap, format);
   vsnprintf(message, sizeof message, format, ap);
   va_end(ap);

   if (screen)
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0); // close the window before the message box
   fprintf(stderr, "tilemap-editor: %s\n", message);
   // Without a system driver allegro_message would only repeat it on stdout.
   if (system_driver)
      allegro_message("%s\n", message);
   exit(1);
}

// What the library said of the step that just failed.
static const char *reason()
{
   return allegro_error[0] ? allegro_error : "no reason given";
}

BITMAP *load_image(const char *path)
{
   static const char hint[] = "Image paths are read from the current folder; start the "
                              "editor from the folder that holds gfx/.";
   FILE *f = fopen(path, "rb");
   if (!f)
      fatal_error("cannot load the image \"%s\": %s. %s", path,
                  errno == ENOENT ? "no such file" : strerror(errno), hint);
   // The file is read once: what is checked is what is read.
   unsigned char *bytes = NULL;
   size_t size = 0, n;
   do {
      bytes = (unsigned char *)realloc(bytes, size + READ_CHUNK);
      if (!bytes)
         fatal_error("cannot load the image \"%s\": out of memory.", path);
      size += n = fread(bytes + size, 1, READ_CHUNK, f);
   } while (n == READ_CHUNK && size <= MAX_IMAGE_FILE);
   int read_errno = ferror(f) ? errno : 0;
   fclose(f);
   if (read_errno)
      fatal_error("cannot load the image \"%s\": %s.", path, strerror(read_errno));
   if (size > MAX_IMAGE_FILE)
      fatal_error("cannot load the image \"%s\": it is larger than the %d bytes of the "
                  "largest image the editor accepts.",
                  path, MAX_IMAGE_FILE);
   const char *problem;
   BITMAP *image = bmp_read(bytes, size, &problem);
   free(bytes);
   if (!image)
      fatal_error("cannot load the image \"%s\": %s. Save it again from your image tool "
                  "as a BMP file (for example 24-bit, uncompressed).",
                  path, problem);
   return image;
}

void initialisation()
{
#ifdef ALLEGRO_WITH_XWINDOWS
   allegro_icon = (void *)tilemap_icon_xpm; // the window takes its icon when it is made
#endif

   // Each checked step starts with no reason on record: a failed step that gives none
   // must not be blamed on what an earlier step left (install_sound's, say).
   allegro_error[0] = '\0';
   if (allegro_init() != 0)
      fatal_error("cannot start the Allegro library: %s",
                  allegro_error[0] ? allegro_error
                                   : "no desktop display could be opened");
   set_color_depth(16);
   allegro_error[0] = '\0';
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0) != 0)
      fatal_error("cannot open the %dx%d window in 16-bit colour: %s", SCREEN_WIDTH,
                  SCREEN_HEIGHT, reason());
   install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT,
                 NULL); // nothing plays: failure is harmless
   buf = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
   if (!buf)
      fatal_error("cannot create the %dx%d back buffer: out of memory", SCREEN_WIDTH,
                  SCREEN_HEIGHT);
   allegro_error[0] = '\0';
   if (install_keyboard() != 0)
      fatal_error("cannot use the keyboard: %s", reason());
   allegro_error[0] = '\0';
   if (install_mouse() < 0)
      fatal_error("cannot use the mouse: %s", reason());
   position_mouse(50, 50);

   ms_Y = 50.0f;
   ms_X = 50.0f;
   player.x = 50.0f;
   player.y = 50.0f;
   player.angle = 0.0f;
   player.speed = 1.2f;
   player.side_speed = 1.0f;
}

// Runs on the library's timer thread, once per millisecond.
void tempo()
{
   refresh++;
   if (refresh == FRAME_TICKS) {
      refresh = 0;
      refresh_ok = 1;
   }
   fps_seconde++;
   if (fps_seconde == SECOND_TICKS) {
      fps_seconde = 0;
      fps_result = fps_count.load();
      fps_count = 0;
   }
}
END_OF_FUNCTION(tempo)

int main()
{
   initialisation();

   LOCK_VARIABLE(refresh_ok);
   LOCK_VARIABLE(refresh);
   LOCK_VARIABLE(fps_seconde);
   LOCK_VARIABLE(fps_count);
   LOCK_VARIABLE(fps_result);
   LOCK_FUNCTION(tempo);
   install_int_ex(tempo, CLOCK_PERIOD);

   editor_setup();

   // Busy wait on purpose: the gate is polled as fast as the core allows.
   while (!key[KEY_ESC]) {
      if (refresh_ok != 1)
         continue;
      clear_bitmap(buf);
      editor_frame();
      blit(buf, screen, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
      refresh_ok = 0;
      fps_count++;
   }
   return 0;
}
END_OF_MAIN()
