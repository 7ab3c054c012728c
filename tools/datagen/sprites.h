// The board's pictures: 36 x 36 frames, seven to a row, seen from above
// and a little from the front. A cell is 32 x 24 units on the board and
// rows are drawn top to bottom, so a frame's lower 24 rows are the cell's
// floor and anything standing on it rises into the 12 rows above.
#pragma once

#include "datagen/canvas.h"
#include "datagen/layout.h"

namespace datagen {

// Frames of "gfx".
constexpr int kGfxBombFirst = 0, kGfxBombFrames = 7;
constexpr int kGfxSparkFirst = 7, kGfxSparkFrames = 21;
constexpr int kGfxKey = 28, kGfxExitClosed = 29, kGfxExitOpen = 30, kGfxProtection = 31;

// Tiles of "floor": frame = theme * 7 + tile.
constexpr int kThemes = 7;
enum Tile {
  TileFloor = 0,
  TileBlock = 1,
  TileRubble = 2,
  TileMarkerUnlit = 3,
  TileMarkerLit = 4,
  TileWall = 5,
  TileCracked = 6  // not drawn by the game: a spare floor
};

// "bob" and "mummy": frame = facing * 7 + walk phase; facing 0 up,
// 1 right, 2 down, 3 left.
constexpr int kFacings = 4;
constexpr int kWalkFrames = 7;

struct Pen;
// One frame of each sheet, drawn with any pen (the title panels draw
// the same figures and tiles much larger).
void drawGfxFrame(Pen& p, int frame);
void drawHeroFrame(Pen& p, int frame);
void drawMummyFrame(Pen& p, int frame);
void drawFloorFrame(Pen& p, int frame);

Canvas makeGfx();
Canvas makeHero();
Canvas makeMummy();
Canvas makeFloor();

}  // namespace datagen
