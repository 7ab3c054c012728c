// The rules of play: one update of c_MyGame::p_Game moves the hero, the
// bomb and the mummies, opens blocks, takes the key, completes the level and
// draws the temple (gameplay.cpp). Every number of the rules and of the
// board's picture lives here.
//
// One update runs these steps in this order; each rule has one step. The
// board is updated and drawn in one pass, row by row and cell by cell, and
// each cell applies its rules before it is drawn: the order of the random
// draws (block release, sinking, the blast's sparkles, then the hero, the
// bomb and the mummies) is part of the game, so a seed replays one game.
//
//   step                 rule it owns
//   p_RulesHintHolds     the rules hint holds the level, every clock of it,
//                        until the first key of a player's first games
//   AgeBlockFlags        a block opens on the plate flags of the last update
//   AdvanceExitGlow      the open exit cycles through the themes
//   p_TakeKey            the hero on the key's cell takes it: the exit opens
//   p_OpenBlockCell      a block whose plates were all lit opens, scores and
//                        may release a mummy (the chance grows with the level)
//   SinkOpenedBlock      an opened block sinks, walkable at SINK_DEPTH
//   LightPlate           a plate counts down, is lit by the hero, and an unlit
//                        plate keeps its block closed
//   TickBlast            a blast's countdown runs out
//   p_MoveHero           the hero walks from cell to cell
//   p_Bombs, p_Boom      the fuse, the blast's cross, rubble and its points
//   p_SkipLevel          the skip key replaces the level without points
//   p_LevelComplete      standing on the exit completes the level
//   p_Mummies            mummies catch, die in blasts, wait, decide, walk
//   p_Hurt               a catch costs a life and gives protection
//   p_Tracker            the distance field the mummies follow
//   p_EndGameWhenOut     the game ends when a life is lost with none left
#pragma once

#include "game/assets.h"
#include "kesh/controls.h"

// --- Numbers of the rules ------------------------------------------------------------------------

// Chances are drawn in tenths: a draw r counts as CHANCE_TENTHS * r.
constexpr float CHANCE_TENTHS = 10.0f;

// Hero and mummies.
constexpr float STEP = 0.1f;            // hero offset per update (10 updates a cell)
constexpr float HERO_ANIM_STEP = 0.5f;  // walk phases per update while moving
constexpr float WALK_PHASES = 4;        // the walk cycle of the hero and the mummies
constexpr int PROTECTION_UPDATES = 90;  // protection after a catch
constexpr int CATCH_PARTICLES = 51;
constexpr int BLAST_HURTS_ABOVE = 2;       // a blast countdown above this hurts the hero
constexpr float TOUCH_DISTANCE = 0.5f;     // a mummy this close on both axes catches
constexpr int KEEP_GOING_TENTHS = 8;       // a mummy keeps its way 8 times in 10 ...
constexpr int KEEP_GOING_TENTHS_OPEN = 6;  // ... 6 in 10 once the exit is open
constexpr float MUMMY_ANIM_STEP = 0.05f;   // plus up to as much again at random
constexpr int MUMMY_DIRECTIONS = 4;        // a new way is one of 0 up .. 3 left at random

// Markers and blocks.
constexpr int MARKER_LIT_UPDATES = 290;    // how long a stepped-on marker stays lit
constexpr int MARKER_RELIGHT_BELOW = 120;  // standing on a marker relights it below this
constexpr int BLOCK_TYPES_OPENABLE = 40;   // flags reach block types below this
constexpr int BLOCK_CELL_POINTS = 5;
// An opening cell of a block other than the key's releases a mummy when a
// draw in tenths is below the level, taken within these bounds.
constexpr int RELEASE_CHANCE_MIN = 1;
constexpr int RELEASE_CHANCE_MAX = 5;
// An opened block sinks SINK_STEP_MIN plus up to SINK_STEP_SPREAD at random
// each update, and is walkable at SINK_DEPTH (27 to 80 updates).
constexpr float SINK_STEP_MIN = 0.1f;
constexpr float SINK_STEP_SPREAD = 0.2f;
constexpr float SINK_DEPTH = 8;

// Bombs.
constexpr int BOMB_FUSE = 90;            // explodes 89 updates after the drop
constexpr int BOMB_BURSTS_BELOW = 2;     // the fuse's count at which it bursts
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

// The open exit's floor steps through the THEMES colour themes, one every
// 1 / EXIT_GLOW_STEP updates.
constexpr float EXIT_GLOW_STEP = 0.05f;

// Random picks of sounds and particles: a draw r scaled by a pick just under
// the count of choices, floored.
constexpr float MUMMY_SOUND_PICK = 5.99f;  // one of the six mummy effects
constexpr float ANGLE_PICK = 360.99f;      // a whole degree 0..360
constexpr float FULL_TURN = 360;           // any angle, not rounded
constexpr float CATCH_SPEED_MIN = 3;       // catch particles: speed 3..7
constexpr float CATCH_SPEED_PICK = 4.99f;
constexpr float CATCH_KIND_PICK = 2.99f;      // debris, a bouncer or a shape
constexpr float MUMMY_COLOUR_PICK = 2.99f;    // red, orange or yellow
constexpr float MUMMY_SPEED_MIN = 2;          // plus up to 1 at random
constexpr float RUBBLE_SPEED_MIN = 1;         // plus up to 1 at random
constexpr float RUBBLE_SPREAD_PICK = 32.99f;  // rubble bits land up to 16 units off the cell
constexpr float RUBBLE_SPREAD_HALF = 16;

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
// Its band: black at RULES_HINT_BAND_ALPHA, reaching RULES_HINT_BAND_MARGIN
// above the first line and below the last. The rules are drawn in a warm
// white; the prompt's alpha swings by RULES_HINT_PULSE about its middle.
constexpr float RULES_HINT_BAND_ALPHA = 0.7f;
constexpr float RULES_HINT_BAND_MARGIN = 10;
constexpr float RULES_HINT_TEXT_RED = 255, RULES_HINT_TEXT_GREEN = 240, RULES_HINT_TEXT_BLUE = 200;
constexpr float RULES_HINT_PROMPT_ALPHA = 0.7f;
constexpr float RULES_HINT_PULSE = 0.3f;

// --- Numbers of the board's picture --------------------------------------------------------------

constexpr float ACTOR_SCALE = 1.5f;  // the hero and the mummies, times the board's scale
constexpr float HERO_LIFT = 16;      // units the hero stands above his cell's centre
constexpr float MUMMY_LIFT = 8;
constexpr float GLOW_ALPHA = 0.5f;  // the protection glow over the hero
constexpr int BOMB_FRAME_MS = 40;   // the fuse's animation, 25 frames a second
// A live blast's two sparkles fade with its countdown: glow = countdown /
// BLAST_GLOW_SPAN + BLAST_GLOW_LAST, the additive one at half the glow, the
// other at BLAST_GLOW_NORMAL times it.
constexpr float BLAST_GLOW_LAST = 0.3f;
constexpr float BLAST_GLOW_SPAN = 54;
constexpr float BLAST_GLOW_NORMAL = 0.8f;
constexpr float SPARKLE_PICK = SPARKLE_FRAMES - 0.01f;
constexpr float SINK_FADE = 14;  // an opened block's alpha = 1 - sink / SINK_FADE
// The "Level" "Complete" banner: the words start BANNER_SLIDE_SPEED units
// out per update left, slide in over BANNER_SLIDE updates, and stand at
// these fractions of the screen's width, BANNER_LINE_OFFSET above and below
// its middle.
constexpr int BANNER_SLIDE = 30;
constexpr float BANNER_SLIDE_SPEED = 16;
constexpr float BANNER_FIRST_X = 0.4f;
constexpr float BANNER_SECOND_X = 0.6f;
constexpr float BANNER_MIDDLE_Y = 0.5f;
constexpr float BANNER_LINE_OFFSET = 24;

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
