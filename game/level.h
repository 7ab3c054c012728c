// The temple: how the game lays out its level in the framework's flat
// tables, and the generator that builds a level (c_MyGame::p_NewLevel and
// c_MyGame::p_SpawnMummy, implemented in level.cpp).
#pragma once

#include "kesh/tables.h"

// --- Grid table (zo_kesh_grid) -------------------------------------------------------------------
// Cell (x, y) is the record of GRID_STRIDE numbers from (x + GRID_ROW * y) *
// GRID_STRIDE, so a row holds at most GRID_ROW cells.
constexpr int GRID_STRIDE = 10;
constexpr int GRID_ROW = 50;

constexpr int GRID_TYPE = 0;
constexpr int GRID_MARKER = 2;  // 51 + i for a side marker of block i
constexpr int GRID_LIT = 3;     // marker lit countdown in updates
constexpr int GRID_SINK = 4;    // how far an opened block has sunk, 0..8
constexpr int GRID_BLAST = 5;   // blast countdown in updates
constexpr int GRID_DIST = 9;    // distance to the hero (the tracker's field)

// Cell types.
constexpr int CELL_FLOOR = 0;
constexpr int CELL_RUBBLE = 2;
constexpr int CELL_WALL = 5;
constexpr int CELL_EXIT = 8;
constexpr int CELL_BLOCK_FIRST = 10;  // types 10..99 are closed blocks
constexpr int CELL_BLOCK = 11;        // block i has type CELL_BLOCK + i
constexpr int CELL_OPENED = 100;      // added to a block's type when it opens
constexpr int MARKER_BASE = 51;       // GRID_MARKER of block i is MARKER_BASE + i

// Element of zo_kesh_grid where cell (x, y) starts.
inline int GridCell(int x, int y) { return (x + GRID_ROW * y) * GRID_STRIDE; }

// --- Player table (zo_kesh_plr): player 1 and the level state above it ---------------------------
// The framework's own columns PLR_SCORE, PLR_LIVES and PLR_AWARDS hold the
// score, the lives left and the award count.
constexpr int PLR_HERO_X = 1;
constexpr int PLR_HERO_Y = 2;
constexpr int PLR_HERO_DX = 3;
constexpr int PLR_HERO_DY = 4;
constexpr int PLR_FACING = 5;  // 0 up, 1 right, 2 down, 3 left
constexpr int PLR_ANIM = 6;
constexpr int PLR_HURT = 7;  // protection countdown after a catch
constexpr int PLR_DRAW_X = 8;
constexpr int PLR_DRAW_Y = 9;
constexpr int PLR_BOMB_TIMER = 10;
constexpr int PLR_BOMB_X = 11;
constexpr int PLR_BOMB_Y = 12;
constexpr int PLR_GRID_W = 61;
constexpr int PLR_GRID_H = 62;
constexpr int PLR_THEME = 101;
constexpr int PLR_SIDES_NOW = 200;   // + 11 + i: all markers of block i lit, this update
constexpr int PLR_SIDES_DONE = 300;  // the same flags of the previous update
constexpr int PLR_SIDE_FLAGS = 100;  // number of flags in each of the two sets
constexpr int PLR_EXIT_GLOW = 484;
constexpr int PLR_COMPLETE = 485;
// From a level's start until its first key press: 1 while keys held from
// before (the menu's choice) are still down, 2 once they are all up; 0 after.
constexpr int PLR_AWAIT_FIRST_KEY = 486;
constexpr int AWAIT_KEYS_UP = 1;
constexpr int AWAIT_ARMED = 2;
constexpr int PLR_KEY_X = 491;
constexpr int PLR_KEY_Y = 492;
constexpr int PLR_KEY_TAKEN = 493;
constexpr int PLR_TRACK_PHASE = 497;
constexpr int PLR_LEVEL = 498;
constexpr int PLR_RUBBLE = 499;

// --- Object table (zo_kesh_obj): the mummies -----------------------------------------------------
// Records of OBJ_STRIDE numbers; the framework's OBJ_USED marks a live mummy.
constexpr int OBJ_X = 1;
constexpr int OBJ_Y = 2;
constexpr int OBJ_DX = 3;
constexpr int OBJ_DY = 4;
constexpr int OBJ_DIR = 5;  // 0 up, 1 right, 2 down, 3 left
constexpr int OBJ_ANIM = 6;
constexpr int OBJ_SPEED = 7;  // cells per update x 10
constexpr int OBJ_WAIT = 9;
constexpr int MUMMY_SLOTS = 51;       // slots 0..50 hold mummies
constexpr int LEVEL_OBJ_SLOTS = 101;  // slots a new level frees

inline int ObjSlot(int slot) { return slot * OBJ_STRIDE; }

// --- Generator limits ----------------------------------------------------------------------------
// Fields narrower or lower than this cannot hold a block with its clearance;
// the field never shrinks below it, whatever the window's shape.
constexpr int FIELD_MIN = 8;
// Cells of a row are GRID_ROW apart; the field must fit in one row.
constexpr int FIELD_MAX = GRID_ROW - 2;
constexpr int CELL_W = 32;  // virtual units per cell across
constexpr int CELL_H = 24;  // virtual units per cell down
constexpr int MAX_EXTRA_MUMMIES = 20;

// The field size W, H that a virtual screen of w x h units gives: one cell
// per 32 x 24 units, lowered to even numbers, kept within FIELD_MIN..FIELD_MAX.
int zo_game_FieldW(int w);
int zo_game_FieldH(int h);
