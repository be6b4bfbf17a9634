// State shared by the frame loop, the clock, the editor, the sprites and the player, and
// the routines each subsystem offers the others. Defined in main4.cpp unless noted.
#ifndef GLOBALS_H
#define GLOBALS_H

#include <allegro.h>
#include <atomic>

// Window and back buffer size, pixels.
#define SCREEN_WIDTH 320
#define SCREEN_HEIGHT 230

// Largest image accepted: side in pixels, and file size in bytes (a 32-bit picture of
// that side with the largest headers and palette).
#define MAX_IMAGE_SIDE 4096
#define MAX_IMAGE_FILE (MAX_IMAGE_SIDE * MAX_IMAGE_SIDE * 4 + 2048)

// A player and the aim it follows.
struct player_t {
   float x;          // position, pixels to the right
   float y;          // position, pixels downward
   float angle;      // aim, degrees: 0 = +x, growing toward +y (clockwise on screen)
   float speed;      // forward/backward step in aimed mode, pixels per step
   float side_speed; // sideways step in aimed mode, pixels per step
   int mode;         // 0 = axis mode, 1 = aimed mode
};

extern BITMAP
    *buf; // back buffer, SCREEN_WIDTH x SCREEN_HEIGHT, 16-bit; every frame draws here
extern player_t player; // the one player
extern float ms_X,
    ms_Y; // virtual pointer, pixels; unbounded, follows the mouse's mickeys
extern int ms_d_X, ms_d_Y; // mickeys read last, pixels of mouse motion

// Frame clock (written by the timer thread in tempo).
extern std::atomic<int> refresh_ok; // frame gate: 1 = a frame is due, 0 = wait
extern volatile int refresh;        // clock ticks since the gate last opened, 0..11
extern volatile int fps_seconde;    // clock ticks in the current second, 0..999
extern std::atomic<int> fps_count;  // frames completed in the current second, >= 0
extern std::atomic<int> fps_result; // frames completed in the last full second, >= 0

// Images, named after their files; owned by the editor (tiles) and the sprites
// (sprites.cpp).
extern BITMAP *testtop;                 // gfx/tiles/testtop.bmp, map cells of kind 1
extern BITMAP *testleft;                // gfx/tiles/testleft.bmp, map cells of kind 2
extern BITMAP *testright;               // gfx/tiles/testright.bmp, map cells of kind 3
extern BITMAP *grille;                  // gfx/tiles/grille.bmp, loaded, not drawn
extern BITMAP *crosshair_red_small;     // gfx/hud/crosshair_red_small.bmp, or NULL
extern BITMAP *vael_immobile_0degrees;  // player idle frame 0, or NULL
extern BITMAP *vael_immobile_0degrees1; // player idle frame 1, or NULL

// main4.cpp
void initialisation();
void tempo();
[[noreturn]] void fatal_error(const char *format, ...);
BITMAP *load_image(const char *path);

// bmpfile.cpp
// The picture a BMP file's bytes hold, at the current colour depth, with pixels the file
// makes transparent in bright pink; or NULL, and *why says what is wrong with the file.
BITMAP *bmp_read(const unsigned char *data, size_t size, const char **why);

// editor.cpp
void editor_setup();
void editor_frame();

// sprites.cpp
void z_sprite_mousecursor(int x, int y, float anim_scale, int release);
void z_sprite_player(int x, int y, float anim_scale, int release);

// player.cpp
void controles();

#endif
