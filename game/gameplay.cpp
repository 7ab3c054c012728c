// One update of play: the temple updated and drawn row by row (each cell
// applies its rules, then is drawn), the hero's move, the bomb, the skip key,
// level completion, the mummies, catches and the distance field; the steps
// and the rules each owns are listed in gameplay.h. Everything lives in the
// framework's flat tables; nothing is allocated.

// Index of this file:
// - Table cells, held controls and a step of a move
// - Where the board is drawn
// - Probes
// - One update
// - The board
// - Rules of a cell, in the order the cell applies them
// - A cell's picture
// - A cell in its turn, a held level's picture and each row's actors
// - The hero
// - Bombs
// - Level completion
// - Mummies
// - Catches
// - The rules hint
// - Distance field

#include "game/gameplay.h"

#include <algorithm>
#include <cmath>

#include "game/application.h"
#include "game/level.h"
#include "host/input.h"

// --- Table cells, held controls and a step of a move ---------------------------------------------

namespace {

float& Plr(int column) { return zo_kesh_plr[column]; }
float& Cell(int x, int y, int column) { return zo_kesh_grid[GridCell(x, y) + column]; }
float& Obj(int slot, int column) { return zo_kesh_obj[ObjSlot(slot) + column]; }

int FieldW() { return static_cast<int>(Plr(PLR_GRID_W)); }
int FieldH() { return static_cast<int>(Plr(PLR_GRID_H)); }

// The pointer as a stick: pressed and dragged, the framework's virtual pad
// (fully deflected 64 units from where the press began) holds the direction
// of the drag, as a pad's stick does, until the pointer is let go.
bool PointerPadHeld(int channel) {
  if (zo_kesh_mdAll <= 0 || zo_kesh_KESH_AllowMouseControl != 1) return false;
  switch (channel) {
    case CTRL_LEFT: return zo_kesh_mPadx < -CTRL_DEAD_ZONE;
    case CTRL_RIGHT: return zo_kesh_mPadx > CTRL_DEAD_ZONE;
    case CTRL_UP: return zo_kesh_mPady < -CTRL_DEAD_ZONE;
    case CTRL_DOWN: return zo_kesh_mPady > CTRL_DEAD_ZONE;
    default: return false;
  }
}

bool Held(int channel) { return zo_kesh_PlayKey(channel, PLAYER_ANY) != 0 || PointerPadHeld(channel); }

// After the fourth catch the board keeps running under the game-over banner,
// but the hero, no longer drawn, takes no orders and earns nothing more.
bool HeroIsOut() { return Plr(PLR_LIVES) < 0; }

int RandomMummySound() { return static_cast<int>(std::floor(SFX_MUMMY_FIRST + MUMMY_SOUND_PICK * zo_random_Rnd())); }

void ClampToField(int& x, int& y) {
  x = std::max(0, std::min(x, FieldW()));
  y = std::max(0, std::min(y, FieldH()));
}

// One axis of a move: the offset grows (or shrinks) by `step`; at a whole
// cell both offsets return to 0 and the cell changes. Returns true while moving.
bool StepAxis(float& offset, float& other, float& cell, float step) {
  if (offset < 0) {
    offset -= step;
    if (offset <= -1) {
      offset = 0;
      other = 0;
      cell = std::trunc(cell - 1);
    }
    return true;
  }
  if (offset > 0) {
    offset += step;
    if (offset >= 1) {
      offset = 0;
      other = 0;
      cell = std::trunc(cell + 1);
    }
    return true;
  }
  return false;
}

}  // namespace

// --- Where the board is drawn --------------------------------------------------------------------

float BoardView::X(float cellX) const { return ox + CELL_W * scale * cellX; }
float BoardView::Y(float cellY) const { return oy + CELL_H * scale * cellY; }

BoardView zo_game_BoardView() {
  const int w = FieldW(), h = FieldH();
  const int m = BOARD_BOTTOM_MARGIN;
  BoardView v;
  if (CELL_W * w + 2 * m <= zo_kesh_jscrw && CELL_H * h + 2 * m <= zo_kesh_jscrh) {
    // Full size: centred across, the bottom row's centre just above the bottom.
    v.ox = static_cast<float>(zo_kesh_jscrw / 2 - (CELL_W / 2) * w);
    v.oy = static_cast<float>(zo_kesh_jscrh - CELL_H * h - m);
    return v;
  }
  // Shrunk so that the outer cells' centres keep the margin, and centred.
  v.scale = std::min((zo_kesh_jscrw - 2.0f * m) / (CELL_W * w), (zo_kesh_jscrh - 2.0f * m) / (CELL_H * h));
  v.ox = zo_kesh_jscrw / 2.0f - CELL_W * v.scale * w / 2;
  v.oy = zo_kesh_jscrh / 2.0f - CELL_H * v.scale * h / 2;
  return v;
}

// --- Probes --------------------------------------------------------------------------------------

int c_MyGame::p_isSolid(int x, int y) {
  ClampToField(x, y);
  const float type = Cell(x, y, GRID_TYPE);
  if (type == CELL_RUBBLE || type == CELL_WALL) return 1;
  if (type == CELL_EXIT) return Plr(PLR_KEY_TAKEN) == 0 ? 1 : 0;
  if (type >= CELL_BLOCK_FIRST && type <= CELL_OPENED - 1) return 1;
  if (type > CELL_OPENED - 1) return Cell(x, y, GRID_SINK) < SINK_DEPTH ? 1 : 0;
  return 0;
}

int c_MyGame::p_Can(int x, int y) {
  m_canLeft = p_isSolid(x - 1, y) ? 0 : 1;
  m_canRight = p_isSolid(x + 1, y) ? 0 : 1;
  m_canUp = p_isSolid(x, y - 1) ? 0 : 1;
  m_canDown = p_isSolid(x, y + 1) ? 0 : 1;
  return 0;
}

// --- One update ----------------------------------------------------------------------------------

namespace {

void AdvanceExitGlow() {
  Plr(PLR_EXIT_GLOW) = std::fmod(Plr(PLR_EXIT_GLOW) + EXIT_GLOW_STEP, static_cast<float>(THEMES));
}

// The flags found in the last update decide which blocks open in this one;
// every block starts this update's flags lit and each unlit plate clears its own.
void AgeBlockFlags() {
  for (int k = 0; k < PLR_SIDE_FLAGS; ++k) {
    Plr(PLR_SIDES_DONE + k) = Plr(PLR_SIDES_NOW + k);
    Plr(PLR_SIDES_NOW + k) = 1;
  }
}

void CountDownProtection() {
  if (Plr(PLR_HURT) > 0) {
    Plr(PLR_HURT) -= 1;
    if (Plr(PLR_HURT) < 1) Plr(PLR_HURT) = 0;
  }
}

void EndGameWhenOut() {
  if (HeroIsOut() && zo_kesh_KESH_EndofGame == 0) {
    zo_kesh_KESH_EndofGame = 1;
    zo_kesh_KESH_EndReason = END_NONE;
  }
}

// The key lies under its block, drawn before the board so that the block
// hides it until it has sunk.
void DrawKey(const BoardView& board) {
  if (Plr(PLR_KEY_TAKEN) != 0) return;
  zo_kesh_SetSize(board.scale, board.scale);
  zo_kesh_DrawImg(IMG_GFX, board.X(Plr(PLR_KEY_X)), board.Y(Plr(PLR_KEY_Y)), FRAME_KEY);
}

}  // namespace

int c_MyGame::p_Game() {
  zo_kesh_scrx = zo_kesh_scry = zo_kesh_aimx = zo_kesh_aimy = 0;
  zo_kesh_SetCLSCol(0, 0, 0, 1);
  const BoardView board = zo_game_BoardView();
  if (p_RulesHintHolds()) {
    // The newcomer reads; the level waits as it stands, every clock of it.
    p_DrawStill(board);
    p_RulesHint();
    zo_kesh_ShowScores(1, 1, 0, 0, 0, 0);
    return 0;
  }
  const int chance = std::max(RELEASE_CHANCE_MIN, std::min(static_cast<int>(Plr(PLR_LEVEL)), RELEASE_CHANCE_MAX));
  AdvanceExitGlow();
  AgeBlockFlags();
  DrawKey(board);
  p_TakeKey();

  bool opened = false, released = false;
  for (int y = 0; y <= FieldH(); ++y) p_BoardRow(y, board, chance, opened, released);
  if (opened) zo_kesh_PlaySFX(SFX_BLOCK);
  if (released) zo_kesh_PlaySFX(RandomMummySound());

  CountDownProtection();
  p_MoveHero();
  Plr(PLR_DRAW_X) = board.X(Plr(PLR_HERO_X) + Plr(PLR_HERO_DX));
  Plr(PLR_DRAW_Y) = board.Y(Plr(PLR_HERO_Y) + Plr(PLR_HERO_DY));
  p_Bombs();
  p_SkipLevel();
  p_LevelComplete();

  const int hx = static_cast<int>(Plr(PLR_HERO_X));
  const int hy = static_cast<int>(Plr(PLR_HERO_Y));
  bool caught = Cell(std::max(0, hx), std::max(0, hy), GRID_BLAST) > BLAST_HURTS_ABOVE && Plr(PLR_HURT) < 1 &&
                Plr(PLR_COMPLETE) == 0;
  if (p_Mummies(board)) caught = true;
  if (caught && Plr(PLR_HURT) < 1 && Plr(PLR_COMPLETE) == 0) p_Hurt();

  p_Tracker(static_cast<int>(Plr(PLR_HERO_X)), static_cast<int>(Plr(PLR_HERO_Y)));
  EndGameWhenOut();
  zo_kesh_ShowScores(1, 1, 0, 0, 0, 0);
  return 0;
}

// The hero on the key's cell takes it, and the exit opens.
void c_MyGame::p_TakeKey() {
  if (Plr(PLR_KEY_TAKEN) != 0) return;
  if (std::trunc(Plr(PLR_HERO_X)) == Plr(PLR_KEY_X) && std::trunc(Plr(PLR_HERO_Y)) == Plr(PLR_KEY_Y)) {
    zo_kesh_PlaySFX(SFX_KEY);
    Plr(PLR_KEY_TAKEN) = 1;
  }
}

// The skip key replaces the level at once, without points.
void c_MyGame::p_SkipLevel() {
  if (!Held(CTRL_SKIP_LEVEL)) {
    zo_kesh_kdis[CTRL_SKIP_LEVEL] = 0;
  } else if (zo_kesh_kdis[CTRL_SKIP_LEVEL] == 0 && !HeroIsOut()) {
    p_NewLevel();
    zo_kesh_kdis[CTRL_SKIP_LEVEL] = 1;
  }
}

// --- The board -----------------------------------------------------------------------------------

void c_MyGame::p_BoardRow(int y, const BoardView& board, int chance, bool& opened, bool& released) {
  zo_kesh_SetSize(board.scale, board.scale);
  for (int x = 0; x <= FieldW(); ++x) p_BoardCell(x, y, board, chance, opened, released);
  p_DrawActors(y, board);
}

namespace {

bool IsOpenedBlock(int type) { return type > CELL_OPENED - 1 && type < 2 * CELL_OPENED; }
bool HasMarker(int x, int y) { return Cell(x, y, GRID_MARKER) > MARKER_BASE - 2; }

// A cell's tile by its type: the floor, rubble and wall tiles share their
// types' numbers; the exit is floor and every block a block.
static_assert(TILE_FLOOR == CELL_FLOOR && TILE_RUBBLE == CELL_RUBBLE && TILE_WALL == CELL_WALL);
int CellTile(int type) {
  if (type == CELL_EXIT) return TILE_FLOOR;
  return type <= CELL_BLOCK_FIRST - 1 ? type : TILE_BLOCK;
}

}  // namespace

// --- Rules of a cell, in the order the cell applies them -----------------------------------------

// Every cell of a block whose plates were all found lit in the last update
// opens in this one and scores; each but the key block's may release a mummy.
// Returns the cell's type, opened or not.
int c_MyGame::p_OpenBlockCell(int x, int y, const BoardView& board, int chance, bool& opened, bool& released) {
  const int type = static_cast<int>(Cell(x, y, GRID_TYPE));
  if (!(type > CELL_BLOCK_FIRST - 1 && type < BLOCK_TYPES_OPENABLE && Plr(PLR_SIDES_DONE + type) == 1)) return type;
  if (type != CELL_BLOCK && CHANCE_TENTHS * zo_random_Rnd() < chance) {
    p_SpawnMummy(x, y);
    released = true;
  }
  Cell(x, y, GRID_TYPE) = static_cast<float>(type + CELL_OPENED);
  zo_kesh_Gimme(BLOCK_CELL_POINTS, board.X(static_cast<float>(x)), board.Y(static_cast<float>(y)), 1);
  opened = true;
  return type + CELL_OPENED;
}

namespace {

// An opened block sinks by a random step, down to the depth at which it is walkable.
void SinkOpenedBlock(int x, int y, int type) {
  if (!IsOpenedBlock(type)) return;
  float& sink = Cell(x, y, GRID_SINK);
  sink += SINK_STEP_MIN + SINK_STEP_SPREAD * zo_random_Rnd();
  if (sink > SINK_DEPTH) sink = SINK_DEPTH;
}

// A plate (side marker) that is not lit clears its block's flag for this
// update. On floor it counts down, and the hero standing on it lights it
// again once it has run down below MARKER_RELIGHT_BELOW; under rubble it can
// neither count down nor be lit. Returns the countdown the plate shows in
// this update, taken before it counts.
float LightPlate(int x, int y, bool onFloor) {
  if (!HasMarker(x, y)) return 0;
  float& lit = Cell(x, y, GRID_LIT);
  const int block = static_cast<int>(Cell(x, y, GRID_MARKER)) - MARKER_BASE;
  if (lit < 1) {
    lit = 0;
    Plr(PLR_SIDES_NOW + CELL_BLOCK + block) = 0;
  }
  if (!onFloor) return lit;
  const float shown = lit;
  if (lit > 0) lit -= 1;
  if (Plr(PLR_HERO_X) == x && Plr(PLR_HERO_Y) == y && lit < MARKER_RELIGHT_BELOW) {
    lit = MARKER_LIT_UPDATES;
    zo_kesh_PlaySFX(SFX_MARKER);
  }
  return shown;
}

// A live blast counts down; returns the count it had, which its glow shows.
float TickBlast(int x, int y) {
  float& blast = Cell(x, y, GRID_BLAST);
  if (blast <= 0) return 0;
  const float shown = blast;
  blast -= 1;
  return shown;
}

// --- A cell's picture ----------------------------------------------------------------------------

// The theme a cell is drawn in: the level's, but the open exit's floor
// cycles through them all.
int CellTheme(int type) {
  if (type == CELL_EXIT && Plr(PLR_KEY_TAKEN) == 1) return static_cast<int>(std::floor(Plr(PLR_EXIT_GLOW)));
  return static_cast<int>(Plr(PLR_THEME));
}

// The sparkles of a live blast, one additive and one normal, each a random
// one of the sheet's sparkles, fading with the blast's countdown.
void DrawBlastGlow(float sx, float sy, float countdown) {
  const float v = countdown / BLAST_GLOW_SPAN + BLAST_GLOW_LAST;
  zo_kesh_Alpha(v / 2);
  zo_kesh_Blend(KESH_BLEND_ADDITIVE);
  zo_kesh_DrawImg(IMG_GFX, sx, sy, static_cast<int>(std::floor(FRAME_SPARKLE + SPARKLE_PICK * zo_random_Rnd())));
  zo_kesh_Alpha(BLAST_GLOW_NORMAL * v);
  zo_kesh_Blend(KESH_BLEND_ALPHA);
  zo_kesh_DrawImg(IMG_GFX, sx, sy, static_cast<int>(std::floor(FRAME_SPARKLE + SPARKLE_PICK * zo_random_Rnd())));
  zo_kesh_Alpha(1);
}

// A cell as it stands: its tile (an opened block lowered and faded by its
// depth, a plate on floor lit while `plateLit` is above 0), the glow of a
// blast counting `blast` (none at 0), and the exit's gate.
void DrawCell(int x, int y, const BoardView& board, int type, float plateLit, float blast) {
  const float sx = board.X(static_cast<float>(x));
  const float sy = board.Y(static_cast<float>(y));
  int tile = CellTile(type);
  const bool onFloor = tile == TILE_FLOOR;
  zo_kesh_Alpha(1);
  float drop = 0;
  if (IsOpenedBlock(type)) {
    drop = Cell(x, y, GRID_SINK);
    zo_kesh_Alpha(1 - drop / SINK_FADE);
    tile = TILE_BLOCK;
  }
  if (HasMarker(x, y) && onFloor) tile = plateLit > 0 ? TILE_MARKER_LIT : TILE_MARKER;
  zo_kesh_DrawImg(IMG_FLOOR, sx, sy + drop * board.scale, FRAMES_PER_ROW * CellTheme(type) + tile);
  if (blast > 0) DrawBlastGlow(sx, sy, blast);
  if (type == CELL_EXIT)
    zo_kesh_DrawImg(IMG_GFX, sx, sy, Plr(PLR_KEY_TAKEN) == 0 ? FRAME_EXIT_CLOSED : FRAME_EXIT_OPEN);
}

}  // namespace

// --- A cell in its turn, a held level's picture and each row's actors ----------------------------

// A cell in its turn: its rules first, then its picture.
void c_MyGame::p_BoardCell(int x, int y, const BoardView& board, int chance, bool& opened, bool& released) {
  const int type = p_OpenBlockCell(x, y, board, chance, opened, released);
  SinkOpenedBlock(x, y, type);
  const float plateLit = LightPlate(x, y, CellTile(type) == TILE_FLOOR);
  const float blast = TickBlast(x, y);
  DrawCell(x, y, board, type, plateLit, blast);
}

// A held level's picture: the cells as they stand (a live blast without its
// sparkles), then each row's actors. Nothing counts down, opens, sinks or
// draws a random number, so the level goes on afterwards as if no time had passed.
void c_MyGame::p_DrawStill(const BoardView& board) {
  // Where the hero stands: a new level has not placed his picture yet.
  Plr(PLR_DRAW_X) = board.X(Plr(PLR_HERO_X) + Plr(PLR_HERO_DX));
  Plr(PLR_DRAW_Y) = board.Y(Plr(PLR_HERO_Y) + Plr(PLR_HERO_DY));
  DrawKey(board);
  for (int y = 0; y <= FieldH(); ++y) {
    zo_kesh_SetSize(board.scale, board.scale);
    for (int x = 0; x <= FieldW(); ++x)
      DrawCell(x, y, board, static_cast<int>(Cell(x, y, GRID_TYPE)), Cell(x, y, GRID_LIT), 0);
    p_DrawActors(y, board);
  }
}

// The bomb, the hero and the mummies of row y, after its tiles, so that each
// stands in front of the row it is in.
void c_MyGame::p_DrawActors(int y, const BoardView& board) {
  const float s = board.scale;
  if (Plr(PLR_BOMB_Y) == y && Plr(PLR_BOMB_TIMER) > 0) {
    const int t = zo_app_Millisecs();
    zo_kesh_SetSize(s, s);
    const int fuse = t / BOMB_FRAME_MS - BOMB_FRAMES * (t / (BOMB_FRAME_MS * BOMB_FRAMES));
    zo_kesh_DrawImg(IMG_GFX, board.X(Plr(PLR_BOMB_X)), board.Y(Plr(PLR_BOMB_Y)), FRAME_BOMB + fuse);
  }
  zo_kesh_SetSize(ACTOR_SCALE * s, ACTOR_SCALE * s);
  const bool alive = Plr(PLR_LIVES) > -1;
  const int heroFrame =
      FRAMES_PER_ROW * static_cast<int>(std::floor(Plr(PLR_FACING))) + static_cast<int>(Plr(PLR_ANIM));
  const float hx = Plr(PLR_DRAW_X);
  const float hy = Plr(PLR_DRAW_Y) - HERO_LIFT * s;
  const float dy = Plr(PLR_HERO_DY);
  const bool ownRow = Plr(PLR_HERO_Y) == y;
  const bool nextRow = (dy > 0 && y == Plr(PLR_HERO_Y) + 1) || (dy < 0 && y == Plr(PLR_HERO_Y) - 1);
  if (alive && (ownRow || nextRow)) {
    zo_kesh_DrawImg(IMG_HERO, hx, hy, heroFrame);
    if (Plr(PLR_HURT) > 0 && (nextRow || dy == 0)) {
      zo_kesh_Alpha(GLOW_ALPHA);
      zo_kesh_DrawImg(IMG_GFX, hx, hy, FRAME_GLOW);
      zo_kesh_Alpha(1);
    }
  }
  for (int m = 0; m < MUMMY_SLOTS; ++m) {
    if (Obj(m, OBJ_USED) != 1) continue;
    const float my = Obj(m, OBJ_Y);
    if (!(std::trunc(my) == y || (my == y - 1 && Obj(m, OBJ_DY) > 0))) continue;
    const int frame =
        static_cast<int>(std::floor(FRAMES_PER_ROW * Obj(m, OBJ_DIR))) + static_cast<int>(Obj(m, OBJ_ANIM));
    zo_kesh_DrawImg(IMG_MUMMY, board.X(Obj(m, OBJ_X) + Obj(m, OBJ_DX)), board.Y(my + Obj(m, OBJ_DY)) - MUMMY_LIFT * s,
                    frame);
  }
}

// --- The hero ------------------------------------------------------------------------------------

void c_MyGame::p_MoveHero() {
  float& dx = Plr(PLR_HERO_DX);
  float& dy = Plr(PLR_HERO_DY);
  const float before = dx;
  if (StepAxis(dx, dy, Plr(PLR_HERO_X), STEP)) {
    Plr(PLR_ANIM) = std::fmod(Plr(PLR_ANIM) + HERO_ANIM_STEP, WALK_PHASES);
    Plr(PLR_FACING) = before < 0 ? 3 : 1;
  }
  const float beforeY = dy;
  if (StepAxis(dy, dx, Plr(PLR_HERO_Y), STEP)) {
    Plr(PLR_ANIM) = std::fmod(Plr(PLR_ANIM) + HERO_ANIM_STEP, WALK_PHASES);
    Plr(PLR_FACING) = beforeY < 0 ? 0 : 2;
  }

  p_Can(static_cast<int>(Plr(PLR_HERO_X)), static_cast<int>(Plr(PLR_HERO_Y)));
  if (dx != 0 || dy != 0) return;
  if (HeroIsOut()) {
    Plr(PLR_ANIM) = 0;
    return;
  }

  // Facing up or down a turn wins over going on, and the same across.
  struct Way {
    int channel;
    int* can;
    float* offset;
    float step;
    int facing;
  };
  Way left{CTRL_LEFT, &m_canLeft, &dx, -STEP, 3};
  Way right{CTRL_RIGHT, &m_canRight, &dx, STEP, 1};
  Way up{CTRL_UP, &m_canUp, &dy, -STEP, 0};
  Way down{CTRL_DOWN, &m_canDown, &dy, STEP, 2};
  const int facing = static_cast<int>(Plr(PLR_FACING));
  const bool vertical = facing == 0 || facing == 2;
  const Way* order[4] = {&left, &right, &up, &down};
  if (!vertical) {
    order[0] = &up;
    order[1] = &down;
    order[2] = &left;
    order[3] = &right;
  }
  for (const Way* w : order) {
    if (Held(w->channel) && *w->can == 1) {
      *w->offset = w->step;
      Plr(PLR_FACING) = static_cast<float>(w->facing);
      return;
    }
  }
  Plr(PLR_ANIM) = 0;
}

// --- Bombs ---------------------------------------------------------------------------------------

void c_MyGame::p_Bombs() {
  float& timer = Plr(PLR_BOMB_TIMER);
  if (timer > 0) {
    timer -= 1;
    if (timer < BOMB_BURSTS_BELOW) {
      zo_kesh_PlaySFX(SFX_BOOM);
      timer = 0;
      const int bx = static_cast<int>(Plr(PLR_BOMB_X));
      const int by = static_cast<int>(Plr(PLR_BOMB_Y));
      for (int a = -1; a <= 1; ++a)
        for (int c = -1; c <= 1; ++c) p_Boom(bx + a, by + c);
      for (int k = 2; k <= BLAST_ARM; ++k) {
        p_Boom(bx + k, by);
        p_Boom(bx - k, by);
        p_Boom(bx, by + k);
        p_Boom(bx, by - k);
      }
    }
    if (timer < 1) timer = 0;
  }

  if (!Held(CTRL_BOMB)) zo_kesh_kdis[CTRL_BOMB] = 0;
  if (std::fabs(Plr(PLR_HERO_DX)) < BOMB_DROP_BELOW && std::fabs(Plr(PLR_HERO_DY)) < BOMB_DROP_BELOW && timer == 0 &&
      Held(CTRL_BOMB) && zo_kesh_kdis[CTRL_BOMB] == 0 && !HeroIsOut()) {
    timer = BOMB_FUSE;
    zo_kesh_kdis[CTRL_BOMB] = 1;
    Plr(PLR_BOMB_X) = Plr(PLR_HERO_X);
    Plr(PLR_BOMB_Y) = Plr(PLR_HERO_Y);
    zo_kesh_PlaySFX(SFX_BOMB_DROP);
  }
}

int c_MyGame::p_Boom(int x, int y) {
  ClampToField(x, y);
  Cell(x, y, GRID_BLAST) = BLAST_UPDATES;
  if (Cell(x, y, GRID_TYPE) != CELL_RUBBLE) return 0;
  Cell(x, y, GRID_TYPE) = CELL_FLOOR;
  const BoardView board = zo_game_BoardView();
  const float sx = board.X(static_cast<float>(x));
  const float sy = board.Y(static_cast<float>(y));
  zo_kesh_Gimme(RUBBLE_POINTS, sx, sy, 1);
  zo_kesh_ThrowParticle(sx, sy, PART_SMOKE, INK_WHITE, 0, 0);
  for (int n = 0; n < RUBBLE_PARTICLES; ++n) {
    const float px = sx + std::floor(RUBBLE_SPREAD_PICK * zo_random_Rnd() - RUBBLE_SPREAD_HALF);
    const float py = sy + std::floor(RUBBLE_SPREAD_PICK * zo_random_Rnd() - RUBBLE_SPREAD_HALF);
    const float angle = std::floor(ANGLE_PICK * zo_random_Rnd());
    const float speed = zo_random_Rnd() + RUBBLE_SPEED_MIN;
    zo_kesh_ThrowParticle(px, py, PART_SHAPE, INK_WHITE, angle, speed);
  }
  return 0;
}

// --- Level completion ----------------------------------------------------------------------------

void c_MyGame::p_LevelComplete() {
  const int h = FieldH();
  if (!(Plr(PLR_HERO_Y) > h - 1) || HeroIsOut()) return;
  zo_kesh_StopTune();
  if (Plr(PLR_COMPLETE) == 0) {
    zo_kesh_PlaySFX(KESH_SFX_LEVEL_DONE);
    Plr(PLR_SCORE) += LEVEL_POINTS;
    Plr(PLR_AWARDS) += 1;
  }
  Plr(PLR_HERO_DY) = 0;
  Plr(PLR_COMPLETE) += 1;
  Plr(PLR_HERO_Y) = static_cast<float>(h);

  zo_kesh_ResetDraw();
  zo_kesh_SetSize(1, 1);
  const float s = std::max(0.0f, std::trunc((BANNER_SLIDE - Plr(PLR_COMPLETE)) * BANNER_SLIDE_SPEED));
  if (zo_kesh_KESH_Font != 0) {
    // Made once: the banner must not allocate in every update it shows.
    static const String level("Level");
    static const String complete("Complete");
    const float middle = BANNER_MIDDLE_Y * zo_kesh_jscrh;
    zo_kesh_Text(BANNER_FIRST_X * zo_kesh_jscrw - s, middle - BANNER_LINE_OFFSET, level, 1, 1, 0, 0);
    zo_kesh_Text(BANNER_SECOND_X * zo_kesh_jscrw + s, middle + BANNER_LINE_OFFSET, complete, 1, 1, 0, 0);
  }
  if (Plr(PLR_COMPLETE) > COMPLETE_UPDATES) p_NewLevel();
}

// --- Mummies -------------------------------------------------------------------------------------

// Returns true when a mummy touches the hero.
bool c_MyGame::p_Mummies(const BoardView& board) {
  bool caught = false;
  for (int s = 0; s < MUMMY_SLOTS; ++s)
    if (Obj(s, OBJ_USED) == 1) p_Mummy(s, board, caught);
  return caught;
}

void c_MyGame::p_Mummy(int s, const BoardView& board, bool& caught) {
  if (std::fabs(Obj(s, OBJ_X) + Obj(s, OBJ_DX) - (Plr(PLR_HERO_X) + Plr(PLR_HERO_DX))) < TOUCH_DISTANCE &&
      std::fabs(Obj(s, OBJ_Y) + Obj(s, OBJ_DY) - (Plr(PLR_HERO_Y) + Plr(PLR_HERO_DY))) < TOUCH_DISTANCE &&
      Plr(PLR_HURT) < 1 && Plr(PLR_COMPLETE) == 0)
    caught = true;

  const int mx = static_cast<int>(Obj(s, OBJ_X));
  const int my = static_cast<int>(Obj(s, OBJ_Y));
  p_Can(mx, my);
  // Below the bottom row lies nothing: a mummy on the open exit stays in the field.
  if (my >= FieldH()) m_canDown = 0;

  if (Cell(mx, my, GRID_BLAST) > 0) {
    zo_kesh_PlaySFX(RandomMummySound());
    const float px = board.X(Obj(s, OBJ_X) + Obj(s, OBJ_DX));
    const float py = board.Y(Obj(s, OBJ_Y) + Obj(s, OBJ_DY));
    zo_kesh_Gimme(MUMMY_POINTS, px, py, 1);
    for (int n = 0; n < MUMMY_PARTICLES; ++n) {
      const float speed = zo_random_Rnd() + MUMMY_SPEED_MIN;
      const float angle = FULL_TURN * zo_random_Rnd();
      // Red, orange or yellow.
      const int colour = static_cast<int>(std::floor(INK_RED + MUMMY_COLOUR_PICK * zo_random_Rnd()));
      zo_kesh_ThrowParticle(px, py, PART_SHAPE, colour, angle, speed);
    }
    Obj(s, OBJ_USED) = 0;
  }

  Obj(s, OBJ_WAIT) -= 1;
  if (Obj(s, OBJ_WAIT) < 1) Obj(s, OBJ_WAIT) = 0;

  if (Obj(s, OBJ_DX) == 0 && Obj(s, OBJ_DY) == 0 && Obj(s, OBJ_WAIT) == 0) p_MummyDecide(s);

  const float step = STEP * Obj(s, OBJ_SPEED);
  StepAxis(Obj(s, OBJ_DX), Obj(s, OBJ_DY), Obj(s, OBJ_X), step);
  StepAxis(Obj(s, OBJ_DY), Obj(s, OBJ_DX), Obj(s, OBJ_Y), step);

  if (Obj(s, OBJ_WAIT) == 0)
    Obj(s, OBJ_ANIM) = std::fmod(Obj(s, OBJ_ANIM) + MUMMY_ANIM_STEP + MUMMY_ANIM_STEP * zo_random_Rnd(), WALK_PHASES);
}

// At a cell centre: keep going most of the time, else turn, preferring the
// neighbour one step nearer the hero on the distance field.
void c_MyGame::p_MummyDecide(int s) {
  const int q = static_cast<int>(CHANCE_TENTHS * zo_random_Rnd());
  const int threshold = Plr(PLR_KEY_TAKEN) == 1 ? KEEP_GOING_TENTHS_OPEN : KEEP_GOING_TENTHS;
  const int dir = static_cast<int>(Obj(s, OBJ_DIR));
  if (q < threshold) {
    const int free[4] = {m_canUp, m_canRight, m_canDown, m_canLeft};
    if (dir >= 0 && dir < 4 && free[dir] == 1) {
      const float step = STEP * Obj(s, OBJ_SPEED);
      if (dir == 0) Obj(s, OBJ_DY) = -step;
      if (dir == 1) Obj(s, OBJ_DX) = step;
      if (dir == 2) Obj(s, OBJ_DY) = step;
      if (dir == 3) Obj(s, OBJ_DX) = -step;
      return;
    }
  }
  Obj(s, OBJ_DIR) = static_cast<float>(zo_kesh_Rand(0, MUMMY_DIRECTIONS - 1));
  const int x = static_cast<int>(Obj(s, OBJ_X));
  const int y = static_cast<int>(Obj(s, OBJ_Y));
  const int d = static_cast<int>(Cell(x, y, GRID_DIST));
  if (d <= 1) return;
  const int around[4][2] = {{x, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y}};
  for (int n = 0; n < 4; ++n)
    if (Cell(around[n][0], around[n][1], GRID_DIST) == d - 1) Obj(s, OBJ_DIR) = static_cast<float>(n);
}

// --- Catches -------------------------------------------------------------------------------------

void c_MyGame::p_Hurt() {
  zo_kesh_PlaySFX(SFX_CAUGHT);
  Plr(PLR_HURT) = PROTECTION_UPDATES;
  Plr(PLR_LIVES) -= 1;
  for (int n = 0; n < CATCH_PARTICLES; ++n) {
    const float speed = std::floor(CATCH_SPEED_MIN + CATCH_SPEED_PICK * zo_random_Rnd());
    const float angle = std::floor(ANGLE_PICK * zo_random_Rnd());
    // Debris, a bouncer or a shape.
    const int kind = static_cast<int>(std::floor(PART_DEBRIS + CATCH_KIND_PICK * zo_random_Rnd()));
    zo_kesh_ThrowParticle(Plr(PLR_DRAW_X), Plr(PLR_DRAW_Y), kind, INK_RED, angle, speed);
  }
}

// --- The rules hint ------------------------------------------------------------------------------

namespace {

bool AnyPlayKeyHeld() {
  for (int channel : {CTRL_UP, CTRL_LEFT, CTRL_RIGHT, CTRL_DOWN, CTRL_BOMB, CTRL_SKIP_LEVEL})
    if (Held(channel)) return true;
  return false;
}

// A key, button or click went down since the last update.
bool AKeyWentDown() { return zo_input_device && zo_input_device->m_keyHitPut > 0; }

// The hint's lines as strings, made once (the hint must not allocate in the
// updates it shows): the whole lines, and the pieces on lines of their own.
struct RulesHintText {
  String whole[RULES_HINT_LINE_COUNT];
  String pieces[RULES_HINT_PIECE_COUNT];
  String prompt{RULES_HINT_PROMPT};
  RulesHintText() {
    int n = 0;
    for (int i = 0; i < RULES_HINT_LINE_COUNT; ++i) {
      const String first(RULES_HINT_PIECES[i][0]), second(RULES_HINT_PIECES[i][1]);
      whole[i] = second.Length() > 0 ? first + String(" ") + second : first;
      pieces[n++] = first;
      if (second.Length() > 0) pieces[n++] = second;
    }
  }
};

const RulesHintText& RulesHint() {
  static const RulesHintText text;
  return text;
}

// The widest of n lines at the current scale.
float WidestLine(const String* lines, int n) {
  float widest = 0;
  for (int i = 0; i < n; ++i) widest = std::max(widest, zo_kesh_TextUnitsWidth(lines[i].Data(), lines[i].Length()));
  return widest;
}

}  // namespace

// Until the first key press of a level, in a player's first games, a
// newcomer reads the rules over the board, and the level holds still.
bool c_MyGame::p_RulesHintHolds() {
  float& await = Plr(PLR_AWAIT_FIRST_KEY);
  if (await == 0) return false;
  // A key still down from the menu's choice is not the level's first press;
  // one that went down since the last update is, even when the menu's key
  // came up in the same moment.
  if (!AnyPlayKeyHeld()) {
    await = AWAIT_ARMED;
  } else if (await == AWAIT_ARMED || AKeyWentDown()) {
    await = 0;
    return false;
  }
  return zo_kesh_KESH_Set[SET_GAMES_PLAYED] < RULES_HINT_GAMES && zo_kesh_KESH_Font != 0;
}

// The rules on a dark band across the middle of the screen, in the game's font.
void c_MyGame::p_RulesHint() {
  zo_kesh_ResetDraw();
  zo_kesh_SetSize(RULES_HINT_SCALE, RULES_HINT_SCALE);
  const RulesHintText& text = RulesHint();
  const float room = zo_kesh_jscrw - 2 * RULES_HINT_EDGE;
  const bool inPieces = WidestLine(text.whole, RULES_HINT_LINE_COUNT) > room;
  const String* lines = inPieces ? text.pieces : text.whole;
  const int count = inPieces ? RULES_HINT_PIECE_COUNT : RULES_HINT_LINE_COUNT;
  const float widest = std::max(WidestLine(lines, count), WidestLine(&text.prompt, 1));
  const float scale = RULES_HINT_SCALE * std::min(1.0f, room / widest);

  // The rules, then the prompt on a line of its own.
  const int shown = count + 1;
  const float top = zo_kesh_jscrh / 2.0f - RULES_HINT_LINE_STEP * shown / 2;
  zo_kesh_SetCol(0, 0, 0, RULES_HINT_BAND_ALPHA);
  zo_kesh_Rect(0, top - RULES_HINT_BAND_MARGIN, static_cast<float>(zo_kesh_jscrw),
               RULES_HINT_LINE_STEP * shown + 2 * RULES_HINT_BAND_MARGIN, 0, 0);
  zo_kesh_SetSize(scale, scale);
  for (int i = 0; i < shown; ++i) {
    const String& line = i < count ? lines[i] : text.prompt;
    if (i < count) {
      zo_kesh_SetCol(RULES_HINT_TEXT_RED, RULES_HINT_TEXT_GREEN, RULES_HINT_TEXT_BLUE, 1);
    } else {
      // The prompt breathes, so that the waiting level is seen to wait.
      const float degrees = 360.0f * (zo_app_Millisecs() % RULES_HINT_PULSE_MS) / RULES_HINT_PULSE_MS;
      zo_kesh_SetCol(255, 255, 255, RULES_HINT_PROMPT_ALPHA + RULES_HINT_PULSE * zo_math_Sin(degrees));
    }
    // Each line starts where its own width centres it.
    const float x = (zo_kesh_jscrw - zo_kesh_TextUnitsWidth(line.Data(), line.Length())) / 2;
    zo_kesh_Text(x, top + RULES_HINT_LINE_STEP * (i + 0.5f), line, 0, 1, 0, 0);
  }
  zo_kesh_ResetDraw();
}

// --- Distance field ------------------------------------------------------------------------------

int c_MyGame::p_Tracker(int hx, int hy) {
  Plr(PLR_TRACK_PHASE) = std::fmod(std::floor(Plr(PLR_TRACK_PHASE) + 1), static_cast<float>(TRACK_PHASES));
  const int p = static_cast<int>(Plr(PLR_TRACK_PHASE));
  const int w = FieldW();
  const int h = FieldH();
  if (p == 0) {
    for (int x = 0; x <= w; ++x) {
      for (int y = 0; y <= h; ++y) {
        float& dist = Cell(x, y, GRID_DIST);
        dist = 0;
        if (p_isSolid(x, y)) dist = -1;
        if (x == hx && y == hy) dist = 1;
      }
    }
  }
  for (int t = TRACK_LAYERS * p + 2; t <= TRACK_LAYERS * p + TRACK_LAYERS + 1; ++t) {
    const float previous = static_cast<float>(t - 1);
    for (int x = 1; x <= w - 1; ++x) {
      for (int y = 1; y <= h - 1; ++y) {
        float& dist = Cell(x, y, GRID_DIST);
        if (dist != 0 || p_isSolid(x, y)) continue;
        if (Cell(x - 1, y, GRID_DIST) == previous || Cell(x + 1, y, GRID_DIST) == previous ||
            Cell(x, y - 1, GRID_DIST) == previous || Cell(x, y + 1, GRID_DIST) == previous)
          dist = static_cast<float>(t);
      }
    }
  }
  return 0;
}
