// The default score ceilings: the most points the game's rules let a player
// gather in a long game of each difficulty. Anyone can forge a report, so a
// score above what the rules allow is refused outright; the ceiling is set
// where no honest game can reach it, however good the player.
//
// A game has no time limit and nothing caps its score, but every point is
// earned by something that takes time, and what a level holds grows with the
// level and the difficulty:
// - a blasted rubble cell gives 5 points, and one bomb at a time blasts at
//   most 21 cells, exploding 89 updates after it was dropped;
// - each cell of an opened block gives 5 points, and opening a block means
//   walking to the four markers on its four sides;
// - a mummy killed in a blast gives 25 points; a level starts with one more
//   mummy than its number times the difficulty (at most 21), and every cell
//   of a block other than the key's releases one with a chance of a tenth of
//   the level's number (at most half);
// - leaving through the exit gives 150 points, after walking from the start
//   in the top-left corner to the exit in the middle of the bottom wall,
//   and a level-complete banner of 121 updates.
// The rubble chance starts at 5 % per difficulty step above Easy and grows by
// 2 % times the difficulty with each level.
//
// The ceiling is the score of a player who empties every level of all it
// holds on the largest field a screen can give, at the fastest pace these
// rules allow (every bomb blasting 21 rubble cells, no step wasted, every
// mummy killed), for a whole hour at 60 updates a second. No one plays like
// that: a strong player scores a small fraction of it in the same time.
#pragma once

#include <array>
#include <cstdint>

#include "scores/wire.h"

// The game's rules as the ceiling counts them (the game's own figures; a test
// holds the two together).
namespace score_rules {
constexpr int RUBBLE_POINTS = 5;
constexpr int BLOCK_CELL_POINTS = 5;
constexpr int MUMMY_POINTS = 25;
constexpr int LEVEL_POINTS = 150;
constexpr int BOMB_UPDATES = 89;      // from a bomb's drop to its blast
constexpr int BLAST_CELLS = 21;       // a 3 x 3 square and four arms of three cells
constexpr int BANNER_UPDATES = 121;   // the level-complete banner before the next level
constexpr int UPDATES_PER_CELL = 10;  // the hero's walking pace
constexpr int UPDATES_PER_SECOND = 60;
// The largest field: the virtual screen's longer side is 800 units and a cell
// 32 x 24 units, each count lowered to an even number (a square window).
constexpr int FIELD_W = 24;  // the field is FIELD_W + 1 cells across
constexpr int FIELD_H = 32;
constexpr int START_CORRIDOR_CELLS = 7;
constexpr double PILLAR_CHANCE = 0.7;  // of an inner cell with both coordinates even
// Blocks of at most 4 x 4 cells keep two free cells between them and lie
// within x = 3..W-3 and y = 3..H-3: at most 3 across and 4 down.
constexpr int BLOCKS_MAX = 12;
constexpr int BLOCK_CELLS_MAX = 16;
constexpr int MARKER_WALK_CELLS = 6;  // the least walk around a block past its four sides
constexpr int MUMMIES_PLACED_MAX = 21;
constexpr int RELEASE_TENTHS_MAX = 5;
constexpr int RUBBLE_START_STEP = 5;  // percent per difficulty step above Easy
constexpr int RUBBLE_GROWTH = 2;      // percent per level, times the difficulty
}  // namespace score_rules

// How long the ceiling's game lasts.
constexpr int CEILING_PLAY_SECONDS = 3600;
// Ceilings are rounded up to a multiple of this.
constexpr int64_t CEILING_ROUNDING = 10000;

// The ceiling of difficulty 1 (Easy) to SCORE_DIFFICULTIES (Hard).
// Thread safety: any thread, as for DefaultScoreCeilings.
int64_t PlausibleScoreCeiling(int difficulty);
std::array<int64_t, SCORE_DIFFICULTIES> DefaultScoreCeilings();
