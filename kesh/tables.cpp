/*
 * Allocates the framework's flat float tables, registers them as collector roots, clears them on
 * request and runs the particle system over zo_kesh_part. Each particle is a ten-float record.
 * NewParticle hands out slots around a ring and overwrites whatever they hold. Once per update,
 * DoParticles passes every live slot to UpdateParticle, which moves, steers, draws and fades it. A
 * particle frees its slot when its life reaches 0 or it strays more than 128 units off screen. The
 * star table is refilled at random over the screen plus a margin, after the runtime generator is
 * reseeded from the clock.
 */
#include "kesh/tables.h"

#include <cmath>

#include "app/app.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/screens.h"
#include "runtime/containers.h"

Array<float> zo_kesh_grid;
Array<float> zo_kesh_plr;
Array<float> zo_kesh_obj;
Array<float> zo_kesh_part;
Array<float> zo_kesh_astar;
int zo_kesh_KESH_Partto;

namespace {

constexpr int NUMBER_COLOUR = INK_YELLOW;
constexpr float FULL_TURN = 360;
constexpr float THROW_SPIN = 6;  // spin -3..3
// Floor(Rnd() * 15.99) gives 0..15; for example, a draw of 0.999 gives 15.98, which floors to 15.
constexpr float AUX_SPAN = 15.99f;
constexpr float FLOOR_SPAN = 32;  // a bouncer's floor line lies y - 16 .. y + 16
constexpr int SHEET_FRAMES = 16;  // each slot always shows frame slot mod 16
constexpr float SCREEN_MARGIN = 128;

// Smoke drifts sideways with the clock.
constexpr int CLOCK_DIVISOR = 24;
constexpr float DRIFT_PER_SLOT = 35;
constexpr float DRIFT = 0.3f;
constexpr float NUMBER_RISE = 0.02f;
constexpr float NUMBER_TOP_SPEED = -0.35f;

// Stars spread 128 beyond each screen edge, with scale 0.25..0.9 and spin -2..2 per update.
constexpr float STAR_MARGIN = 128;
constexpr float STAR_SCALE_SPAN = 0.65f;
constexpr float STAR_SCALE_MIN = 0.25f;
constexpr float STAR_SPIN_SPAN = 4;
constexpr int STAR_FRAMES_LAST = 15;

// The tables are collector-managed arrays, so they must be marked at every collection or they
// would be freed while still in use.
void MarkRoots() {
  gc_mark_q(zo_kesh_grid);
  gc_mark_q(zo_kesh_plr);
  gc_mark_q(zo_kesh_obj);
  gc_mark_q(zo_kesh_part);
  gc_mark_q(zo_kesh_astar);
}

// The grid's millions of cells are mostly never used: clearing hands their
// pages back rather than writing them (see gc_zero_fill).
void Clear(Array<float>& table, int count) { gc_zero_fill(table.Data(), sizeof(float) * count); }

float Rnd() { return zo_random_Rnd(); }

// The next slot of the ring of 250, overwritten whatever it holds.
float* NewParticle() {
  zo_kesh_KESH_Partto = (zo_kesh_KESH_Partto + 1) % KESH_PART_RING;
  return zo_kesh_part.Data() + PART_STRIDE * zo_kesh_KESH_Partto;
}

// image is the slot drawn, and fade is the life lost per update. With fade 0.02, life goes from 1
// to 0 in 50 updates; slow smoke takes 100.
struct KindLook {
  int image;
  float fade;
};

KindLook LookOf(int kind) {
  switch (kind) {
    case PART_SMOKE: return {KESH_IMG_PARTS_SMOKE, 0.02f};
    case PART_SMOKE_SLOW: return {KESH_IMG_PARTS_SMOKE, 0.01f};
    case PART_DEBRIS:
    case PART_BOUNCER: return {KESH_IMG_PART_SHAPEFULL, 0.02f};
    case PART_SHAPE:
    case PART_SHAPE_SLOWING: return {KESH_IMG_PARTS_SHAPE, 0.015f};
    case PART_NUMBER: return {0, 0.02f};
    default: return {KESH_IMG_PART_SHAPEFULL, 0.02f};
  }
}

// Smoke grows as it fades: at life 1 its scale is 1, and at life 0.5 it is 3.
float ScaleOf(int kind, float life) {
  switch (kind) {
    case PART_SMOKE:
    case PART_SMOKE_SLOW: return 5 - 4 * life;  // grows from 1 to 5
    case PART_DEBRIS:
    case PART_BOUNCER:
    case PART_SHAPE:
    case PART_NUMBER: return 0.3f;
    case PART_SHAPE_SLOWING: return 0.5f;
    default: return 1;
  }
}

// The kind's change of velocity (and, for smoke, of x) for the next update.
void Steer(float* p, int kind, int slot, int ticks) {
  switch (kind) {
    case PART_SMOKE:
    case PART_SMOKE_SLOW: {
      // Slow smoke rises with half the acceleration of ordinary smoke. Every branch draws from the
      // generator, so the number of draws per update depends on which kinds are live.
      const float rise = kind == PART_SMOKE ? 0.025f + Rnd() * 0.075f : 0.0125f + Rnd() * 0.0375f;
      p[PART_DY] -= rise;
      p[PART_DX] *= 0.95f + Rnd() * 0.03f;
      // ticks is already milliseconds / 24, so dividing again makes the phase step every 576 ms
      // (1200 ms gives ticks 50, then 2). slot * 35 offsets each slot's phase so that neighbouring
      // puffs sway differently.
      p[PART_X] += zo_math_Sin(static_cast<float>(ticks / CLOCK_DIVISOR) + slot * DRIFT_PER_SLOT) * DRIFT;
      break;
    }
    case PART_DEBRIS:
      p[PART_DY] += 0.1f + Rnd() * 0.15f;
      p[PART_DX] *= 0.95f + Rnd() * 0.03f;
      break;
    case PART_BOUNCER:
      p[PART_DY] += 0.15f + Rnd() * 0.15f;
      // y grows downward. Once the bouncer passes its floor line, its speed becomes an upward
      // 2.5..4, so each bounce starts afresh rather than decaying.
      if (p[PART_Y] > p[PART_AUX]) p[PART_DY] = -(2.5f + Rnd() * 1.5f);
      p[PART_DX] *= 0.985f + Rnd() * 0.014f;
      break;
    case PART_SHAPE_SLOWING:
      p[PART_DX] *= 0.92f + Rnd() * 0.04f;
      p[PART_DY] *= 0.92f + Rnd() * 0.04f;
      break;
    case PART_NUMBER:
      // The number accelerates upward by 0.02 per update until it reaches 0.35.
      p[PART_DY] -= NUMBER_RISE;
      if (p[PART_DY] < NUMBER_TOP_SPEED) p[PART_DY] = NUMBER_TOP_SPEED;
      break;
    default: break;
  }
}

// The number of a kind-10 particle, centred on its position, without allocating.
void DrawNumber(float x, float y, int value) {
  char16_t text[KESH_INT_TEXT_MAX];
  const int len = zo_kesh_IntUnits(value, text);
  zo_kesh_TextUnits(x, y, text, len, 1, 1, 0, 0);
}

// Draw overwrites the shared style's scale, rotation and alpha for each particle. Alpha is life
// clamped to 0..1, and the frame is slot mod 16, so slot 37 always shows frame 5. A number is
// drawn only once a font is loaded.
void Draw(const float* p, int kind, int slot, float sx, float sy) {
  const KindLook look = LookOf(kind);
  zo_kesh_Ink(static_cast<int>(p[PART_COLOUR]), 1);
  const float scale = ScaleOf(kind, p[PART_LIFE]);
  Array<float>& style = zo_kesh_KESH_DrawStyle;
  style[DS_SCALE_X] = scale;
  style[DS_SCALE_Y] = scale;
  style[DS_ROTATION] = p[PART_ANGLE];
  const float life = p[PART_LIFE];
  style[DS_ALPHA] = life < 0 ? 0 : (life > 1 ? 1 : life);
  if (kind != PART_NUMBER) {
    zo_kesh_DrawImgAny(look.image, sx, sy, slot % SHEET_FRAMES);
  } else if (zo_kesh_KESH_Font != 0) {
    DrawNumber(sx, sy, static_cast<int>(p[PART_AUX]));
  }
}

bool OffScreen(float sx, float sy) {
  return sx < -SCREEN_MARGIN || sy < -SCREEN_MARGIN || sx > zo_kesh_jscrw + SCREEN_MARGIN ||
         sy > zo_kesh_jscrh + SCREEN_MARGIN;
}

void UpdateParticle(float* p, int slot, int ticks) {
  const int kind = static_cast<int>(p[PART_KIND]);
  // The position moves first, and the screen position comes from the moved point, so the drawing
  // shows this update's place. Steering changes the velocity only for the next update.
  p[PART_X] += p[PART_DX];
  p[PART_Y] += p[PART_DY];
  p[PART_ANGLE] = std::fmod(p[PART_ANGLE] + p[PART_SPIN], FULL_TURN);
  const float sx = p[PART_X] - zo_kesh_scrx;
  const float sy = p[PART_Y] - zo_kesh_scry;
  Steer(p, kind, slot, ticks);
  Draw(p, kind, slot, sx, sy);
  // Fading comes after drawing, so a new particle is drawn once at full alpha.
  p[PART_LIFE] -= LookOf(kind).fade;
  if (p[PART_LIFE] <= 0) {
    p[PART_LIFE] = 0;
    p[PART_KIND] = 0;
  }
  // The off-screen test uses the camera offset as it was when sx and sy were computed, before any
  // later scrolling.
  if (OffScreen(sx, sy)) p[PART_KIND] = 0;
}

}  // namespace

void zoInit_kesh_tables() {
  gc_assign(zo_kesh_grid, Array<float>(KESH_GRID_LENGTH));
  gc_assign(zo_kesh_plr, Array<float>(KESH_PLR_LENGTH));
  gc_assign(zo_kesh_obj, Array<float>(KESH_OBJ_LENGTH));
  gc_assign(zo_kesh_part, Array<float>(KESH_PART_LENGTH));
  gc_assign(zo_kesh_astar, Array<float>(KESH_STAR_LENGTH));
  zo_kesh_KESH_Partto = 0;
  gc_add_roots(MarkRoots);
}

int zo_kesh_ResetGrid() {
  // Only the first 5,000,000 floats are cleared.
  Clear(zo_kesh_grid, KESH_GRID_CLEARED);
  return 0;
}

int zo_kesh_ResetPlrs() {
  Clear(zo_kesh_plr, KESH_PLR_LENGTH);
  return 0;
}

int zo_kesh_ResetObjs() {
  Clear(zo_kesh_obj, KESH_OBJ_CLEARED);
  return 0;
}

int zo_kesh_ResetParticles() {
  // 2501 floats covers slots 0..249 and the kind of slot 250, freeing the slot that the loop
  // processes but the ring never hands out.
  Clear(zo_kesh_part, KESH_PART_CLEARED);
  return 0;
}

int zo_kesh_ResetStars() {
  // A clock seed makes each reset's field different, and every later Rnd call continues from it.
  zo_kesh_SeedRnd(KESH_SEED_FROM_CLOCK);
  // A width of screen + 256 with x = Rnd * w - 128 places stars from -128 to screen width + 128.
  const float w = static_cast<float>(zo_kesh_jscrw) + 2 * STAR_MARGIN;
  const float h = static_cast<float>(zo_kesh_jscrh) + 2 * STAR_MARGIN;
  for (int i = 0; i < KESH_STARS; ++i) {
    float* s = zo_kesh_astar.Data() + STAR_STRIDE * i;
    s[STAR_FRAME] = static_cast<float>(zo_kesh_Rand(0, STAR_FRAMES_LAST));
    s[STAR_X] = Rnd() * w - STAR_MARGIN;
    s[STAR_Y] = Rnd() * h - STAR_MARGIN;
    s[STAR_SCALE] = Rnd() * STAR_SCALE_SPAN + STAR_SCALE_MIN;
    s[STAR_ANGLE] = Rnd() * FULL_TURN;
    s[STAR_SPIN] = Rnd() * STAR_SPIN_SPAN - STAR_SPIN_SPAN / 2;
  }
  return 0;
}

int zo_kesh_FlushGame(int grid, int players, int objects) {
  // Only the value 1 triggers a clear; any other value keeps that table.
  if (grid == 1) zo_kesh_ResetGrid();
  if (players == 1) zo_kesh_ResetPlrs();
  if (objects == 1) zo_kesh_ResetObjs();
  zo_kesh_ResetParticles();
  zo_kesh_ResetStars();
  zo_kesh_KESH_EndofGame = 0;
  zo_kesh_KESH_EndReason = END_NONE;
  return 0;
}

int zo_kesh_FreeObj(int count, int stride) {
  // The bound is inclusive, so count 0 still checks record 0, and a negative count checks nothing.
  for (int i = 0; i <= count; ++i) {
    // A stride that leaves the table finds nothing rather than reading past it.
    const long index = static_cast<long>(i) * stride;
    if (index < 0 || index >= zo_kesh_obj.Length()) return -1;
    if (zo_kesh_obj[static_cast<int>(index)] == 0) return i * OBJ_STRIDE;
  }
  return -1;
}

int zo_kesh_ThrowParticle(float x, float y, int kind, int colour, float angle, float speed) {
  float* p = NewParticle();
  p[PART_KIND] = static_cast<float>(kind);
  p[PART_X] = x;
  p[PART_Y] = y;
  // For example, angle 90 with speed 2 gives dx 2 and dy 0.
  p[PART_DX] = zo_math_Sin(angle) * speed;
  p[PART_DY] = -zo_math_Cos(angle) * speed;
  p[PART_LIFE] = 1;
  // A throw takes three generator draws, and a bouncer takes a fourth.
  p[PART_ANGLE] = Rnd() * FULL_TURN;
  p[PART_SPIN] = Rnd() * THROW_SPIN - THROW_SPIN / 2;
  p[PART_AUX] = zo_math_Floor(Rnd() * AUX_SPAN);
  if (kind == PART_BOUNCER) p[PART_AUX] = y + Rnd() * FLOOR_SPAN - FLOOR_SPAN / 2;
  p[PART_COLOUR] = static_cast<float>(colour);
  return 0;
}

int zo_kesh_Gimme(int amount, float x, float y, int player) {
  // The number particle starts still; steering alone makes it rise.
  if (x != KESH_NO_NUMBER) {
    float* p = NewParticle();
    p[PART_KIND] = PART_NUMBER;
    p[PART_X] = x;
    p[PART_Y] = y;
    p[PART_DX] = p[PART_DY] = 0;
    p[PART_ANGLE] = p[PART_SPIN] = 0;
    p[PART_LIFE] = 1;
    p[PART_AUX] = static_cast<float>(amount);
    p[PART_COLOUR] = NUMBER_COLOUR;
  }
  // A player outside 1..7 gets no points, though the number is still shown.
  if (player >= 1 && player <= KESH_PLAYERS) {
    const int base = (player - 1) * PLR_STRIDE;
    zo_kesh_plr[base + PLR_SCORE] += static_cast<float>(amount);
    zo_kesh_plr[base + PLR_AWARDS] += 1;
  }
  return 0;
}

int zo_kesh_DoParticles() {
  // This runs on both sides of the loop, since each Draw leaves its particle's style behind.
  zo_kesh_ResetDraw();
  const int ticks = zo_app_Millisecs() / CLOCK_DIVISOR;
  // The loop covers 251 slots, including slot 250, which NewParticle never hands out.
  for (int slot = 0; slot < KESH_PART_SLOTS; ++slot) {
    float* p = zo_kesh_part.Data() + PART_STRIDE * slot;
    if (p[PART_KIND] > 0) UpdateParticle(p, slot, ticks);
  }
  zo_kesh_ResetDraw();
  return 0;
}
