// The rules of play: one update of c_MyGame::p_Game moves the hero, the
// bomb and the mummies, opens blocks, takes the key, completes the level and
// draws the temple (gameplay.cpp). The tunable numbers of the rules live here.
#pragma once

#include "game/assets.h"
#include "kesh/controls.h"

// Hero and mummies.
constexpr float STEP = 0.1f;            // hero offset per update (10 updates a cell)
constexpr int PROTECTION_UPDATES = 90;  // protection after a catch
constexpr int CATCH_PARTICLES = 51;
constexpr int BLAST_HURTS_ABOVE = 2;       // a blast countdown above this hurts the hero
constexpr float TOUCH_DISTANCE = 0.5f;     // a mummy this close on both axes catches
constexpr int KEEP_GOING_TENTHS = 8;       // a mummy keeps its way 8 times in 10 ...
constexpr int KEEP_GOING_TENTHS_OPEN = 6;  // ... 6 in 10 once the exit is open
constexpr float MUMMY_ANIM_STEP = 0.05f;

// Markers and blocks.
constexpr int MARKER_LIT_UPDATES = 290;    // how long a stepped-on marker stays lit
constexpr int MARKER_RELIGHT_BELOW = 120;  // standing on a marker relights it below this
constexpr int BLOCK_TYPES_OPENABLE = 40;   // flags reach block types below this
constexpr float SINK_DEPTH = 8;            // an opened block is walkable at this depth
constexpr float SINK_FADE = 14;            // alpha = 1 - sink / SINK_FADE
constexpr int BLOCK_CELL_POINTS = 5;

// Bombs.
constexpr int BOMB_FUSE = 90;            // explodes 89 updates after the drop
constexpr float BOMB_DROP_BELOW = 0.6f;  // offsets at or above refuse a drop
constexpr int BLAST_UPDATES = 30;
constexpr int BLAST_ARM = 4;  // the blast's arms reach this far
constexpr int RUBBLE_POINTS = 5;
constexpr int MUMMY_POINTS = 25;
constexpr int MUMMY_PARTICLES = 17;
constexpr int RUBBLE_PARTICLES = 9;

// Level completion.
constexpr int LEVEL_POINTS = 150;
constexpr int COMPLETE_UPDATES = 120;  // a new level once the counter exceeds this
constexpr int BANNER_SLIDE = 30;       // updates the banner words take to slide in

// Distance field.
constexpr int TRACK_PHASES = 10;  // the field is rebuilt every 10 updates
constexpr int TRACK_LAYERS = 4;   // breadth-first layers per update

// The rules hint: shown over the board while a level waits for its first key
// press, in the player's first RULES_HINT_GAMES games (games played is the
// profile's setting SET_GAMES_PLAYED). While it shows, the level holds still.
constexpr int RULES_HINT_GAMES = 3;
// Its lines, each in up to two pieces, at RULES_HINT_SCALE; the marker time
// is MARKER_LIT_UPDATES at 60 updates a second. A screen too narrow for the
// whole lines (a tall window) shows every piece on a line of its own, and
// shrinks the text only when a piece is still too wide; the text keeps
// RULES_HINT_EDGE units from the sides.
constexpr const char* RULES_HINT_PIECES[][2] = {
    {"Light all 4 plates around a block", "within 5 s to sink it"},
    {"The first block hides the key:", "it opens the exit in the bottom wall"},
    {"Space drops a bomb", ""},
};
constexpr int RULES_HINT_LINE_COUNT = 3;
// The line under the rules, which tells how the waiting level starts; it
// pulses once every RULES_HINT_PULSE_MS.
constexpr const char* RULES_HINT_PROMPT = "Walk or press Space to start";
constexpr int RULES_HINT_PULSE_MS = 1500;
constexpr int RULES_HINT_PIECE_COUNT = 5;  // pieces that are not empty
constexpr float RULES_HINT_SCALE = 0.4f;
constexpr float RULES_HINT_LINE_STEP = 26;
constexpr float RULES_HINT_EDGE = 8;

// --- Where the board is drawn --------------------------------------------------------------------
// The board keeps its field size for the whole level, but the window may
// change shape under it (a resize, F11). Drawn at full size the field fits
// the screen it was generated for; on any other shape it is shrunk to fit and
// centred, so that every cell stays on screen and playable.
struct BoardView {
  float ox = 0, oy = 0;  // where cell (0, 0) is drawn
  float scale = 1;       // 1, or less when the field had to shrink to fit
  float X(float cellX) const;
  float Y(float cellY) const;
};
// The view of the current field (PLR_GRID_W x PLR_GRID_H) on the current
// virtual screen (zo_kesh_jscrw x zo_kesh_jscrh).
BoardView zo_game_BoardView();
// Units the outer cells' centres keep from the screen's edges; at full size
// the bottom row's centre is exactly this far above the bottom.
constexpr int BOARD_BOTTOM_MARGIN = 8;

// The buttons the rules read (zo_kesh_PlayKey, all players); the hero walks
// by the framework's direction controls.
constexpr int CTRL_BOMB = CTRL_BUTTON1;
constexpr int CTRL_SKIP_LEVEL = CTRL_BUTTON4;
