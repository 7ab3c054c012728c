// The board's pictures: 36 x 36 frames, seven to a row, seen from above
// and a little from the front. A cell is 32 x 24 units on the board and
// rows are drawn top to bottom, so a frame's lower 24 rows are the cell's
// floor and anything standing on it rises into the 12 rows above.
#pragma once

#include "datagen/canvas.h"
#include "datagen/layout.h"

namespace datagen {

// The frames' numbers (which frame shows what) are the game's, in
// game/assets.h: FRAME_*, TILE_*, THEMES, FACINGS and FRAMES_PER_ROW.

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
