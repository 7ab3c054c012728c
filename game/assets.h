// The game's data files, in one table: every image with the slot and the
// frames it is loaded with, every sound effect, the tune, and the loading
// step that loads each. The loading step runs from it, the start-up check of
// the data folder checks the files against it, the data generator
// (tools/datagen) makes the files it lists and the data tests test them by
// it. Plain C++ needing no library, so that the generator reads it without
// the engine. File names follow the framework's rules (kesh/data_files.h).
#pragma once

#include <string>

#include "kesh/data_files.h"
#include "kesh/slots.h"
#include "scores/wire.h"  // LANTERN_GAME_NUMBER names the game's own data folder

// --- Image slots ---------------------------------------------------------------------------------

constexpr int IMG_GFX = 1;  // bomb, sparkles, key, exits, protection glow
constexpr int IMG_HERO = 2;
constexpr int IMG_MUMMY = 3;
constexpr int IMG_FLOOR = 5;  // the cell tiles of every colour theme
constexpr int IMG_MENU = 68;  // the title screen's panels
constexpr int IMG_LOGO = 69;

// The frames of the title screen's panels (IMG_MENU).
constexpr int MENU_FRAME_CRYPT = 0;    // the backdrop, opaque to its edges
constexpr int MENU_FRAME_MUMMIES = 1;  // two mummies, from the left and the right
constexpr int MENU_FRAME_LOU = 2;      // Lou with his lantern, right of the middle
constexpr int MENU_FRAME_BANNER = 3;   // the game's name on a stone band
// Half the stone band's size in pixels; it is centred in its frame.
constexpr int MENU_BANNER_HALF_W = 300;
constexpr int MENU_BANNER_HALF_H = 17;

// --- Sound effects -------------------------------------------------------------------------------

constexpr int SFX_BOOM = 2;
constexpr int SFX_MARKER = 3;
constexpr int SFX_BLOCK = 4;
constexpr int SFX_CAUGHT = 5;
constexpr int SFX_KEY = 6;
constexpr int SFX_BOMB_DROP = 7;
constexpr int SFX_MUMMY_FIRST = 10;  // 10..15, one chosen at random

// --- Frames of the board's sheets ----------------------------------------------------------------
// "gfx", "floor", "bob" and "mummy" are cut into square frames, FRAMES_PER_ROW
// to a row; the generator draws each frame where the game picks it.

constexpr int FRAMES_PER_ROW = 7;

// IMG_GFX: the bomb's fuse, the sparkles of a blast, the key, the exit's
// gates and the protection glow.
constexpr int FRAME_BOMB = 0;  // the first of the fuse's frames
constexpr int BOMB_FRAMES = 7;
constexpr int FRAME_SPARKLE = 7;  // the first of the sparkles
constexpr int SPARKLE_FRAMES = 21;
constexpr int FRAME_KEY = 28;
constexpr int FRAME_EXIT_CLOSED = 29;
constexpr int FRAME_EXIT_OPEN = 30;
constexpr int FRAME_GLOW = 31;

// IMG_FLOOR: the tile of theme t is frame FRAMES_PER_ROW * t + tile. The
// floor, rubble and wall tiles carry the numbers of their cell types.
constexpr int THEMES = 7;
constexpr int TILE_FLOOR = 0;
constexpr int TILE_BLOCK = 1;
constexpr int TILE_RUBBLE = 2;
constexpr int TILE_MARKER = 3;
constexpr int TILE_MARKER_LIT = 4;
constexpr int TILE_WALL = 5;
constexpr int TILE_CRACKED = 6;  // not drawn by the game: a spare floor

// IMG_HERO and IMG_MUMMY: frame FRAMES_PER_ROW * facing + walk phase, facing
// 0 up, 1 right, 2 down, 3 left.
constexpr int FACINGS = 4;

// --- The table -----------------------------------------------------------------------------------

struct GameImage {
  int step;  // the loading step that loads it
  int slot;
  const char* name;    // the file's name, without its folder and ".png"
  int frameW, frameH;  // the frames the drawing module cuts from it
  int frames;
  bool font;  // loaded as the framework's font, in cells of KESH_FONT_CELL
};

// The slots from 70 up (kesh/slots.h) are those the framework's own screens,
// particles and stars draw from. The maker's logo is loaded twice: cut into tiles for the
// loading animation, and whole.
constexpr GameImage GAME_IMAGES[] = {
    {1, KESH_IMG_FONT, "bandwidth", KESH_FONT_CELL, KESH_FONT_CELL, KESH_FONT_CELLS, true},
    {2, KESH_IMG_LOGO_TILES, "KESHLogo", 32, 32, 1024, false},
    {30, KESH_IMG_LOGO_WHOLE, "KESHLogo", 1024, 1024, 1, false},
    {31, KESH_IMG_PART_SHAPEFULL, "part-shapefull", 32, 32, 16, false},
    {32, KESH_IMG_PARTS_SHAPE, "parts_shape", 32, 32, 16, false},
    {33, KESH_IMG_PARTS_SMOKE, "parts_smoke", 32, 32, 16, false},
    {34, KESH_IMG_PARTS_CLUSTER, "parts_cluster", 32, 32, 16, false},
    {35, KESH_IMG_PARTS_STARS, "parts_stars", 32, 32, 16, false},
    {36, KESH_IMG_BUTTONS, "Buttons", 64, 64, 16, false},
    {37, KESH_IMG_ICONS, "icons", 128, 128, 16, false},
    {38, KESH_IMG_RINGS, "circle", 256, 256, 4, false},
    {39, IMG_LOGO, "logo", 1024, 512, 1, false},
    {40, IMG_MENU, "menu", 1024, 1024, 4, false},
    {41, KESH_IMG_OPTION_ICONS, "options", 68, 68, 49, false},
    {42, KESH_IMG_SCOREBOARD, "scoreboard", 256, 256, 1, false},
    {43, IMG_GFX, "gfx", 36, 36, 49, false},
    {44, IMG_FLOOR, "floor", 36, 36, 49, false},
    {45, IMG_HERO, "bob", 36, 36, 49, false},
    {46, IMG_MUMMY, "mummy", 36, 36, 49, false},
};

struct GameEffect {
  int step;  // the loading step that loads it
  int number;
};

// The jingle is loaded at the first two steps alike; the second load
// replaces the first.
constexpr GameEffect GAME_EFFECTS[] = {
    {1, KESH_SFX_JINGLE},      {2, KESH_SFX_JINGLE},
    {30, KESH_SFX_MOVE},       {31, KESH_SFX_CHOOSE},
    {32, KESH_SFX_LEVEL_DONE}, {47, SFX_BOOM},
    {48, SFX_MARKER},          {49, SFX_BLOCK},
    {50, SFX_CAUGHT},          {51, SFX_KEY},
    {52, SFX_MUMMY_FIRST},     {53, SFX_MUMMY_FIRST + 1},
    {54, SFX_MUMMY_FIRST + 2}, {55, SFX_MUMMY_FIRST + 3},
    {56, SFX_MUMMY_FIRST + 4}, {57, SFX_MUMMY_FIRST + 5},
    {58, SFX_BOMB_DROP},
};

// The one tune, played through every level.
constexpr const char* GAME_TUNE = "Temple";

// --- Files ---------------------------------------------------------------------------------------

// The row of an image slot.
constexpr const GameImage& GameImageInSlot(int slot) {
  for (const GameImage& image : GAME_IMAGES)
    if (image.slot == slot) return image;
  throw "no image is loaded into this slot";
}

// Files relative to the data folder.
inline std::string GameImageFile(const GameImage& image) {
  return zo_kesh_ImageFileName(LANTERN_GAME_NUMBER, image.slot, image.name);
}
inline std::string GameEffectFile(int number) { return zo_kesh_EffectFileName(LANTERN_GAME_NUMBER, number); }
inline std::string GameTuneFile() { return zo_kesh_TuneFileName(LANTERN_GAME_NUMBER, GAME_TUNE); }
