// The game's image files, as the program reads them from its working folder: the one list
// the tests and the benchmarks go through (a data test checks it against gfx/ and art/).
#ifndef GAME_IMAGES_H
#define GAME_IMAGES_H

constexpr const char *GAME_IMAGES[] = {
    "gfx/tiles/testtop.bmp",
    "gfx/tiles/testleft.bmp",
    "gfx/tiles/testright.bmp",
    "gfx/tiles/grille.bmp",
    "gfx/hud/crosshair_red_small.bmp",
    "gfx/player/vael_immobile_0degrees.bmp",
    "gfx/player/vael_immobile_0degrees1.bmp",
};

#endif
