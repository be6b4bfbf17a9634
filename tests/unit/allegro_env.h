// The library as the logic and drawing tests use it: started without a display driver,
// with the program's 16-bit back buffer, and small helpers for fixture images and frames.
#ifndef ALLEGRO_ENV_H
#define ALLEGRO_ENV_H

#include "globals.h"

#include <filesystem>
#include <string>

// A fresh folder that becomes the working folder until the guard goes out of scope.
struct scratch_folder {
   std::filesystem::path path, previous;
   scratch_folder();
   ~scratch_folder();
};

// Writes a w x h BMP at path (folders made as needed), filled with rgb; a pink_band > 0
// leaves that many left-hand columns bright pink, i.e. not drawn.
void write_solid_bmp(const std::string &path, int w, int h, int r, int g, int b,
                     int pink_band = 0);

// One pass of the frame body: clear, then the editor frame.
void run_frame();

// Number of pixels of buf at (x, y) that differ from img where img is not bright pink.
int sprite_mismatches(BITMAP *img, int x, int y);

// True if every pixel of buf in the rectangle is 0.
bool is_black(int x, int y, int w, int h);

void press_keys(std::initializer_list<int> codes);
void release_all_input();

#endif
