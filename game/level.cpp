// The level generator: a walled temple with pillars, rubble, blocks with
// their side markers, the exit, the key and the mummies. Every random choice
// is a draw of the one runtime generator, in a fixed order, so a seed gives
// one level.
#include "game/level.h"

#include <algorithm>
#include <cmath>

#include "game/application.h"
#include "game/assets.h"

namespace {

constexpr float RUBBLE_PERCENT = 100.0f;
constexpr float PILLAR_CHANCE = 7.0f;  // in tenths, for even-even cells
constexpr int BLOCK_ATTEMPTS = 101;
constexpr int BLOCK_MARGIN = 3;     // nearest column/row a block may start at
constexpr int BLOCK_CLEARANCE = 2;  // free cells required around a block
constexpr int MARKER_REDRAWS = 100;
constexpr int CORNER_RADIUS_SQ = 48;  // no mummy this close to (0, 0)
constexpr int TRACK_RESTART = 9;      // the next tracker step starts afresh

// The start corridor: free in every level.
constexpr int START_CELLS[][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {1, 3}, {1, 4}};

float& Cell(int x, int y, int column) { return zo_kesh_grid[GridCell(x, y) + column]; }

bool IsStartCell(int x, int y) {
  for (const auto& c : START_CELLS)
    if (c[0] == x && c[1] == y) return true;
  return false;
}

// The field: every cell, column-major, each cleared and drawn anew.
void FillField(int w, int h) {
  const float rubble = zo_kesh_plr[PLR_RUBBLE];
  for (int x = 0; x <= w; ++x) {
    for (int y = 0; y <= h; ++y) {
      const int base = GridCell(x, y);
      for (int c = 0; c < GRID_STRIDE; ++c) zo_kesh_grid[base + c] = 0;
      float& type = zo_kesh_grid[base + GRID_TYPE];
      if (RUBBLE_PERCENT * zo_random_Rnd() < rubble) type = CELL_RUBBLE;
      if (x % 2 == 0 && y % 2 == 0 && 10.0f * zo_random_Rnd() < PILLAR_CHANCE) type = CELL_WALL;
      if (IsStartCell(x, y)) type = CELL_FLOOR;
      if (x == 0 || y == 0 || x == w || y == h) type = (x == w / 2 && y == h) ? CELL_EXIT : CELL_WALL;
    }
  }
}

// True when no exit or block lies within the clearance around the rectangle.
bool HasClearance(int bx, int by, int bw, int bh) {
  for (int x = bx - BLOCK_CLEARANCE; x <= bx + bw + BLOCK_CLEARANCE; ++x)
    for (int y = by - BLOCK_CLEARANCE; y <= by + bh + BLOCK_CLEARANCE; ++y)
      if (Cell(x, y, GRID_TYPE) >= CELL_EXIT) return false;
  return true;
}

// One side marker: the position comes from `draw`, drawn again while it
// lands on a wall, at most MARKER_REDRAWS times; a wall kept at the end is
// cleared.
template <typename Draw>
void PlaceMarker(int block, Draw draw) {
  int x = 0, y = 0;
  draw(x, y);
  for (int n = 0; n < MARKER_REDRAWS && Cell(x, y, GRID_TYPE) == CELL_WALL; ++n) draw(x, y);
  Cell(x, y, GRID_MARKER) = static_cast<float>(MARKER_BASE + block);
  if (Cell(x, y, GRID_TYPE) == CELL_WALL) Cell(x, y, GRID_TYPE) = CELL_FLOOR;
}

void PlaceMarkers(int block, int bx, int by, int bw, int bh) {
  PlaceMarker(block, [&](int& x, int& y) {
    x = bx - 1;
    y = zo_kesh_Rand(by, by + bh);
  });
  PlaceMarker(block, [&](int& x, int& y) {
    x = bx + bw + 1;
    y = zo_kesh_Rand(by, by + bh);
  });
  PlaceMarker(block, [&](int& x, int& y) {
    x = zo_kesh_Rand(bx, bx + bw);
    y = by - 1;
  });
  PlaceMarker(block, [&](int& x, int& y) {
    x = zo_kesh_Rand(bx, bx + bw);
    y = by + bh + 1;
  });
}

// The blocks with their side markers; returns the number placed (a level
// without one is drawn again).
int PlaceBlocks(int w, int h) {
  int placed = 0;
  for (int attempt = 0; attempt < BLOCK_ATTEMPTS; ++attempt) {
    const int bw = static_cast<int>(std::floor(zo_random_Rnd() * 2.99f + 1));
    const int bh = static_cast<int>(std::floor(zo_random_Rnd() * 2.99f + 1));
    const int bx =
        static_cast<int>(std::floor(zo_random_Rnd() * (w - bw - BLOCK_MARGIN + 0.99f - BLOCK_MARGIN) + BLOCK_MARGIN));
    const int by =
        static_cast<int>(std::floor(zo_random_Rnd() * (h - bh - BLOCK_MARGIN + 0.99f - BLOCK_MARGIN) + BLOCK_MARGIN));
    if (!HasClearance(bx, by, bw, bh)) continue;
    for (int x = bx; x <= bx + bw; ++x) {
      for (int y = by; y <= by + bh; ++y) {
        Cell(x, y, GRID_TYPE) = static_cast<float>(CELL_BLOCK + placed);
        Cell(x, y, GRID_SINK) = 0;
      }
    }
    PlaceMarkers(placed, bx, by, bw, bh);
    ++placed;
  }
  return placed;
}

// The hero back at the start, no objects, marker flags moved on.
void ResetLevelState() {
  zo_kesh_plr[PLR_HERO_X] = 1;
  zo_kesh_plr[PLR_HERO_Y] = 1;
  zo_kesh_plr[PLR_FACING] = 2;
  zo_kesh_plr[PLR_ANIM] = 0;
  for (int s = 0; s < LEVEL_OBJ_SLOTS; ++s) zo_kesh_obj[ObjSlot(s) + OBJ_USED] = 0;
  for (int k = 0; k < PLR_SIDE_FLAGS; ++k) {
    zo_kesh_plr[PLR_SIDES_DONE + k] = zo_kesh_plr[PLR_SIDES_NOW + k];
    zo_kesh_plr[PLR_SIDES_NOW + k] = 0;
  }
}

// The mummies, away from the start corner and outside the blocks.
void PlaceMummies(c_MyGame* game, int w, int h) {
  const int extra = std::min(static_cast<int>((zo_kesh_plr[PLR_LEVEL] + 1) * zo_kesh_KESH_GameType), MAX_EXTRA_MUMMIES);
  for (int n = 0; n <= extra; ++n) {
    int x = 0, y = 0;
    do {
      x = static_cast<int>(std::floor(zo_random_Rnd() * (w - 1.01f) + 1));
      y = static_cast<int>(std::floor(zo_random_Rnd() * (h - 1.01f) + 1));
    } while (x * x + y * y <= CORNER_RADIUS_SQ || Cell(x, y, GRID_TYPE) >= CELL_BLOCK_FIRST);
    Cell(x, y, GRID_TYPE) = CELL_FLOOR;
    game->p_SpawnMummy(x, y);
  }
}

// The key lies under a cell of the first block.
void PlaceKey(int w, int h) {
  int x = 0, y = 0;
  do {
    x = zo_kesh_Rand(1, w);
    y = zo_kesh_Rand(1, h);
  } while (Cell(x, y, GRID_TYPE) != CELL_BLOCK);
  zo_kesh_plr[PLR_KEY_X] = static_cast<float>(x);
  zo_kesh_plr[PLR_KEY_Y] = static_cast<float>(y);
  zo_kesh_plr[PLR_KEY_TAKEN] = 0;
}

}  // namespace

int zo_game_FieldW(int w) {
  int f = w / CELL_W;
  if (f % 2 != 0) --f;
  return std::max(FIELD_MIN, std::min(f, FIELD_MAX));
}

int zo_game_FieldH(int h) {
  int f = h / CELL_H;
  if (f % 2 != 0) --f;
  return std::max(FIELD_MIN, std::min(f, FIELD_MAX));
}

int c_MyGame::p_NewLevel() {
  zo_kesh_SeedRnd(KESH_SEED_FROM_CLOCK);
  zo_kesh_plr[PLR_COMPLETE] = 0;
  int w = 0, h = 0;
  int placed = 0;
  do {
    zo_kesh_plr[PLR_THEME] = static_cast<float>(zo_kesh_Rand(0, THEMES - 1));
    w = zo_game_FieldW(zo_kesh_jscrw);
    h = zo_game_FieldH(zo_kesh_jscrh);
    zo_kesh_plr[PLR_GRID_W] = static_cast<float>(w);
    zo_kesh_plr[PLR_GRID_H] = static_cast<float>(h);
    FillField(w, h);
    placed = PlaceBlocks(w, h);
    ResetLevelState();
  } while (placed == 0);
  PlaceMummies(this, w, h);
  zo_kesh_plr[PLR_TRACK_PHASE] = TRACK_RESTART;
  zo_kesh_plr[PLR_RUBBLE] += 2.0f * zo_kesh_KESH_GameType;
  zo_kesh_plr[PLR_LEVEL] += 1;
  PlaceKey(w, h);
  zo_kesh_plr[PLR_AWAIT_FIRST_KEY] = AWAIT_KEYS_UP;
  zo_kesh_PlayTune(String(GAME_TUNE), KESH_TUNE_LOOP);
  return 0;
}

int c_MyGame::p_SpawnMummy(int x, int y) {
  int slot = 0;
  while (slot < MUMMY_SLOTS && zo_kesh_obj[ObjSlot(slot) + OBJ_USED] != 0) ++slot;
  if (slot == MUMMY_SLOTS) return 0;
  const int o = ObjSlot(slot);
  zo_kesh_obj[o + OBJ_USED] = 1;
  zo_kesh_obj[o + OBJ_X] = static_cast<float>(x);
  zo_kesh_obj[o + OBJ_Y] = static_cast<float>(y);
  zo_kesh_obj[o + OBJ_DX] = 0;
  zo_kesh_obj[o + OBJ_DY] = 0;
  zo_kesh_obj[o + OBJ_ANIM] = 0;
  zo_kesh_obj[o + OBJ_DIR] = static_cast<float>(zo_kesh_Rand(0, 3));
  const float r = zo_random_Rnd();
  float speed = 0;
  switch (zo_kesh_KESH_GameType) {
    case 1: speed = 0.2f + 0.3f * r; break;
    case 3: speed = 0.5f + 0.4f * r; break;
    default: speed = 0.4f + 0.3f * r; break;
  }
  zo_kesh_obj[o + OBJ_SPEED] = speed;
  zo_kesh_obj[o + OBJ_WAIT] = static_cast<float>(zo_kesh_Rand(240, 400));
  return 0;
}
