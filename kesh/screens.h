// The framework's screen numbering and its standard screens: option rows and
// the options screen, the in-game pause button and pause screen (with its
// ball-and-paddle toy), the game-over banner and the scrolling credits.
// Each screen has its own source, named in its section below. Each runs once
// per update, draws through the drawing list and reads the control table.
#pragma once

#include <string_view>

#include "runtime/array.h"
#include "runtime/string.h"

// --- Screen numbering ----------------------------------------------------------------------------
constexpr int GAMEMODE_MENU = 0;
constexpr int GAMEMODE_LEAVE = 1;  // the game's update returns to the menu
constexpr int GAMEMODE_PLAY = 10;
constexpr int GAMEMODE_START = 11;

constexpr int OPTCRED_NONE = 0;
constexpr int OPTCRED_OPTIONS = 1;
constexpr int OPTCRED_CREDITS = 2;
constexpr int OPTCRED_NAME = 3;

// Banner reasons (their two words are in banner.cpp); none gives "Game Over".
constexpr int END_NONE = 0;
constexpr int END_LEVEL_COMPLETE = 1;
constexpr int END_QUIT = 2;
constexpr int END_CAUGHT = 3;
constexpr int END_OUT_OF_TIME = 4;
constexpr int END_WELL_DONE = 5;

extern int zo_kesh_KESH_GameMode;
extern int zo_kesh_KESH_OptCred;
extern int zo_kesh_KESH_EndofGame;  // 0 no banner, else the banner's update counter
extern int zo_kesh_KESH_EndReason;
extern int zo_kesh_KESH_Loader;     // the loading screen's step; 0 when loaded
extern int zo_kesh_KESH_GameType;   // the chosen difficulty
extern int zo_kesh_KESH_ForceSend;  // 1 asks the game to send the scores
extern int zo_kesh_KESH_CredTickA;  // credits animation phase
extern int zo_kesh_KESH_CredTickB;  // first string of the current credits entry
extern int zo_kesh_KESH_Creds;      // strings in the credits table

// --- Menu positions (zo_kesh_KESH_MenuPos; 0..12 are the game's) ---------------------------------
constexpr int MENUPOS_LENGTH = 50;
constexpr int MENUPOS_DIFFICULTY = 2;         // the game's difficulty list cursor, which the score panels follow
constexpr int MENUPOS_DIFFICULTY_SHOWN = 12;  // entries of that list on screen
constexpr int MENUPOS_PAUSE_SELECTION = 40;   // 0 quit, 1 resume, 2 options
constexpr int MENUPOS_PAUSE_ICONS_X = 41;
constexpr int MENUPOS_PAUSE_IDLE = 42;
constexpr int MENUPOS_PAUSE_COG = 43;
constexpr int MENUPOS_FLING = 46;
constexpr int MENUPOS_LIST_TARGET = 47;  // also the name entry's cursor
constexpr int OPTIONS_LIST_START = 128;  // where the options list rests when it opens
constexpr int MENUPOS_LIST_SHOWN = 48;
constexpr int MENUPOS_OPTION_ROW = 49;

extern Array<int> zo_kesh_KESH_MenuPos;

// --- The screens' own once-per-press latches (elements of zo_kesh_kdis) --------------------------
constexpr int LATCH_PAUSE_NAV = 1;
constexpr int LATCH_PAUSE_TOGGLE = 20;
constexpr int LATCH_OPTION_FIRE = 30;
constexpr int LATCH_OPTION_SIDE = 31;
constexpr int LATCH_OPTION_UPDOWN = 32;
constexpr int LATCH_OPTION_POINTER = 33;
constexpr int LATCH_OPTION_TOUCH = 34;  // also -1 while dragging, -2 on a slider
constexpr int LATCH_LEAVE = 38;
constexpr int LATCH_LIST_DRAGGED = 47;  // the list was flung: no scrolling to the selection
constexpr int LATCH_DRAGGING = -1;
constexpr int LATCH_SLIDER = -2;

// --- The pause toy (zo_kesh_paused) --------------------------------------------------------------
constexpr int TOY_PADDLE_ANGLE = 0;
constexpr int TOY_BALL_X = 1;
constexpr int TOY_BALL_Y = 2;
constexpr int TOY_BALL_DX = 3;
constexpr int TOY_BALL_DY = 4;
constexpr int TOY_BALL_SPEED = 5;
constexpr int TOY_COOLDOWN = 6;
constexpr int TOY_PADDLE_SPIN = 7;
constexpr int TOY_RALLY = 8;
constexpr int TOY_BEST = 9;
constexpr int TOY_HIT_BASE = 10;  // hit h: angle, spin factor, colour phase at 5 h + 10
constexpr int TOY_HIT_STRIDE = 5;
constexpr int TOY_HIT_LIMIT = 900;  // hits from here on are counted, not recorded
constexpr int TOY_LENGTH = 5200;

extern Array<float> zo_kesh_paused;

// --- Credits -------------------------------------------------------------------------------------
constexpr int CREDIT_STRINGS = 5;  // a heading and four lines
constexpr int CREDIT_TABLE_LENGTH = 1024;

extern Array<String> zo_kesh_KESH_Cred;

// --- Text without allocation ---------------------------------------------------------------------
// The screens run every update, and an update allocates nothing: their fixed
// words are drawn from literals and their numbers assembled in place.
int zo_kesh_Label(float x, float y, std::u16string_view text, float alignX, float alignY, float wavePhase = 0,
                  float waveAmp = 0);

// Up to SCREEN_TEXT_MAX units of words and numbers, drawn as one text.
constexpr int SCREEN_TEXT_MAX = 64;
class ScreenText {
 public:
  ScreenText& Add(std::u16string_view words);
  ScreenText& Add(int number);
  // Keeps only the last n units (fewer stay as they are).
  ScreenText& KeepLast(int n);
  int Draw(float x, float y, float alignX, float alignY) const;

 private:
  char16_t units_[SCREEN_TEXT_MAX];
  int length_ = 0;
};

// --- Shared parts (screens.cpp) ------------------------------------------------------------------
// The drifting rainbow background with its tile pattern (options, credits, name entry).
int zo_kesh_DriftBackground();
// Starts the game-over banner with a reason unless one runs already.
int zo_kesh_EndGame(int reason);
// Sets the screen mode, and the difficulty when type >= 0. (This and
// zo_kesh_Button serve the maker's other games; this game does not call them.)
int zo_kesh_Goto(int mode, int type);
// Draws an image-slot button; 1 while a pointer is down on it.
int zo_kesh_Button(int slot, float x, float y, int frame);

// --- Options (options.cpp) -----------------------------------------------------------------------
// One options row; 1 when it is activated.
int zo_kesh_Option(int y, int setting, int row, int icon, String label, int min, int max, int style);
int zo_kesh_Options();
// 1 while the window fills the screen. F11 and the options' row flip it.
extern int zo_kesh_KESH_Fullscreen;
int zo_kesh_FullscreenFlip();

// --- Pause (pause.cpp) ---------------------------------------------------------------------------
extern int zo_kesh_KESH_Paused;  // 1 while the pause screen shows
int zo_kesh_InGame();
int zo_kesh_Pause_Menu();

// --- Game-over banner (banner.cpp) ---------------------------------------------------------------
int zo_kesh_GameOver();

// --- Credits (credits.cpp) -----------------------------------------------------------------------
int zo_kesh_AddCredit(String heading, String line1, String line2, String line3, String line4);
int zo_kesh_DefaultCredits();
int zo_kesh_Credits();

// --- Start values --------------------------------------------------------------------------------
// Start values of the screens' globals, and their roots.
void zoInit_kesh_screens();
