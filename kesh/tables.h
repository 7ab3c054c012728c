// Entity tables, particles and stars.
//
// Every game of the maker gets the same flat, preallocated float tables: its
// world (zo_kesh_grid), players (zo_kesh_plr), moving objects (zo_kesh_obj),
// particles (zo_kesh_part) and a background star field (zo_kesh_astar). The
// game gives most columns their meaning; the framework fixes the sizes, the
// columns it relies on, the resets, and the particle system: throwing,
// floating score numbers, and moving, fading and drawing them once per update.
#pragma once

#include "kesh/slots.h"
#include "runtime/array.h"

// --- table sizes ---------------------------------------------------------------------------------

constexpr int KESH_GRID_LENGTH = 5500000;
constexpr int KESH_GRID_CLEARED = 5000000;  // the last 500 000 are never cleared
constexpr int KESH_PLR_LENGTH = 1024;
constexpr int KESH_OBJ_LENGTH = 10240;
constexpr int KESH_OBJ_CLEARED = 5100;
constexpr int KESH_PART_LENGTH = 2600;
constexpr int KESH_PART_CLEARED = 2501;
constexpr int KESH_STAR_LENGTH = 2600;

// --- players -------------------------------------------------------------------------------------

constexpr int PLR_STRIDE = 100;  // player p (1..7) starts at (p - 1) x 100
constexpr int KESH_PLAYERS = 7;
constexpr int PLR_SCORE = 50;
constexpr int PLR_AWARDS = 52;

// --- objects -------------------------------------------------------------------------------------

constexpr int OBJ_STRIDE = 10;
constexpr int OBJ_USED = 0;  // 0 = a free record

// --- particles -----------------------------------------------------------------------------------

constexpr int PART_STRIDE = 10;
constexpr int KESH_PART_RING = 250;   // slots given out: 1..249, 0, 1 ...
constexpr int KESH_PART_SLOTS = 251;  // slots processed: 0..250
constexpr int PART_KIND = 0;          // 0 = free
constexpr int PART_X = 1;
constexpr int PART_Y = 2;
constexpr int PART_DX = 3;
constexpr int PART_DY = 4;
constexpr int PART_ANGLE = 5;
constexpr int PART_SPIN = 6;
constexpr int PART_LIFE = 7;    // 1 when thrown; also the drawn alpha
constexpr int PART_AUX = 8;     // kind 3: floor line; kind 10: the number; else 0..15
constexpr int PART_COLOUR = 9;  // an ink colour 1..9

// Particle kinds.
constexpr int PART_SMOKE = 1;  // rises and grows
constexpr int PART_SMOKE_SLOW = 11;
constexpr int PART_DEBRIS = 2;   // falls
constexpr int PART_BOUNCER = 3;  // falls and bounces on its floor line
constexpr int PART_SHAPE = 4;    // stays
constexpr int PART_SHAPE_SLOWING = 5;
constexpr int PART_NUMBER = 10;  // a floating score number

// zo_kesh_Gimme's x for "no floating number".
constexpr float KESH_NO_NUMBER = -3717;

// --- stars ---------------------------------------------------------------------------------------

constexpr int STAR_STRIDE = 10;
constexpr int KESH_STARS = 251;
constexpr int STAR_FRAME = 0;
constexpr int STAR_X = 1;
constexpr int STAR_Y = 2;
constexpr int STAR_SCALE = 3;
constexpr int STAR_ANGLE = 5;
constexpr int STAR_SPIN = 6;

// --- globals -------------------------------------------------------------------------------------

extern Array<float> zo_kesh_grid;
extern Array<float> zo_kesh_plr;
extern Array<float> zo_kesh_obj;
extern Array<float> zo_kesh_part;
extern Array<float> zo_kesh_astar;
extern int zo_kesh_KESH_Partto;  // the slot last given to a new particle

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_tables();

// --- operations ----------------------------------------------------------------------------------

int zo_kesh_ResetGrid();
int zo_kesh_ResetPlrs();
int zo_kesh_ResetObjs();
int zo_kesh_ResetParticles();
// Reseeds the runtime generator from the clock and fills the star table.
int zo_kesh_ResetStars();
// Clears the grid, players, objects when asked (1); always the particles,
// the stars and the game-over banner.
int zo_kesh_FlushGame(int grid, int players, int objects);
// Index (i x 10) of the first free object record i in 0..count, scanning
// obj[i x stride]; -1 if none or count < 0.
int zo_kesh_FreeObj(int count, int stride);
// Angle 0 throws upward, 90 to the right.
int zo_kesh_ThrowParticle(float x, float y, int kind, int colour, float angle, float speed);
// A floating number at (x, y) unless x is -3717, and the points for player 1..7.
int zo_kesh_Gimme(int amount, float x, float y, int player);
// Moves, fades and records all particles; run by zo_kesh_Buffer every update.
int zo_kesh_DoParticles();
