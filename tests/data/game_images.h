// The game's image files, as the program reads them from its working folder: the one list
// the tests, the benchmarks and the tools go through (a data test checks it against gfx/
// and art/). Each path is written here once.
#ifndef GAME_IMAGES_H
#define GAME_IMAGES_H

#include <cstring>
#include <iterator>
#include <vector>

// The tile kinds, in the order of the map's cell values, from 1 (0 is an empty cell).
constexpr const char *TILE_KINDS[] = {
    "gfx/tiles/testtop.bmp",
    "gfx/tiles/testleft.bmp",
    "gfx/tiles/testright.bmp",
};
constexpr const char *GRID_IMAGE = "gfx/tiles/grille.bmp";
constexpr const char *CROSSHAIR_IMAGE = "gfx/hud/crosshair_red_small.bmp";
constexpr const char *PLAYER_IMAGES[] = {
    "gfx/player/vael_immobile_0degrees.bmp",
    "gfx/player/vael_immobile_0degrees1.bmp",
};

// Every image, as one list.
inline const std::vector<const char *> &game_images()
{
   static const std::vector<const char *> all = [] {
      std::vector<const char *> v(std::begin(TILE_KINDS), std::end(TILE_KINDS));
      v.push_back(GRID_IMAGE);
      v.push_back(CROSSHAIR_IMAGE);
      v.insert(v.end(), std::begin(PLAYER_IMAGES), std::end(PLAYER_IMAGES));
      return v;
   }();
   return all;
}

// The editor never draws the player, so it never reads the player's images.
inline bool editor_reads(const char *path)
{
   for (const char *p : PLAYER_IMAGES)
      if (std::strcmp(p, path) == 0)
         return false;
   return true;
}

#endif
