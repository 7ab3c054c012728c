// The framework's state and frame pipeline: the virtual screen, the drawing
// list, the rate counters, the pointer with its virtual pad, the settings and
// the per-update and per-render bookkeeping.
//
// All framework and game drawing is in virtual units on a screen whose longer
// side is zo_kesh_KESH_TargetSize (800) units. Drawing never touches the
// graphics device during an update: each drawing operation appends one
// command record of 20 numbers to zo_kesh_KESH_Draw. zo_kesh_Buffer publishes
// the list at the end of the update, and zo_kesh_RenderWorld replays the last
// published list scaled to the device, so the render hook may run at any
// rate and always shows the last complete frame.
//
// Per update: zo_kesh_Sprtup = 0; zo_kesh_ResetDraw(); zo_kesh_UpdateWorld();
// the game's logic and drawing; zo_kesh_Buffer() last.
// Per render: zo_kesh_RenderWorld() only.
// Everything runs on the main thread.
#pragma once

#include "runtime/array.h"

// --- the command list ----------------------------------------------------------------------------

constexpr int KESH_RECORD_SIZE = 20;      // numbers per command record
constexpr int KESH_LIST_LENGTH = 150000;  // numbers in each of the two lists
constexpr int KESH_RECORD_LIMIT = 5000;   // a record is made while Sprtup <= this
constexpr int KESH_REPLAY_LIMIT = 4999;   // records replayed at most
constexpr int KESH_PUBLISH_MIN = 15;      // an update must record more to publish

// Command codes (record element KESH_REC_CODE).
constexpr int KESH_CMD_IMAGE = 1;
constexpr int KESH_CMD_RECT = 2;
constexpr int KESH_CMD_OVAL = 3;
constexpr int KESH_CMD_TRIANGLE = 4;
constexpr int KESH_CMD_LINE = 5;
constexpr int KESH_CMD_MATRIX = 101;  // applies the skew of elements 7 and 8
constexpr int KESH_CMD_BLEND = 102;   // operand 11: 3 additive, else alpha

// Blend modes of the blend record.
constexpr int KESH_BLEND_ALPHA = 1;
constexpr int KESH_BLEND_ADDITIVE = 3;

// Elements of a record: 0..8 copy the drawing state, then the code and the
// operands. Image records: slot, x, y, frame; the shapes use 11..16.
constexpr int KESH_REC_STYLE_COUNT = 9;  // drawing state elements copied into a record
constexpr int KESH_REC_CODE = 9;
constexpr int KESH_REC_OPERAND = 10;  // first operand element
constexpr int KESH_REC_SLOT = 10;
constexpr int KESH_REC_X = 11;
constexpr int KESH_REC_Y = 12;
constexpr int KESH_REC_FRAME = 13;

// --- the drawing state (zo_kesh_KESH_DrawStyle) --------------------------------------------------

constexpr int DS_ALPHA = 0;
constexpr int DS_RED = 1;
constexpr int DS_GREEN = 2;
constexpr int DS_BLUE = 3;
constexpr int DS_SCALE_X = 4;
constexpr int DS_SCALE_Y = 5;
constexpr int DS_ROTATION = 6;
constexpr int DS_SKEW_X = 7;
constexpr int DS_SKEW_Y = 8;
constexpr int DS_CLS_RED = 11;  // the clear colour as shown: 11, 12, 13
constexpr int DS_CLS_ALPHA = 14;
constexpr int DS_CLS_TARGET_RED = 15;  // the clear colour target: 15, 16, 17
constexpr int DS_CLS_TARGET_OFFSET = DS_CLS_TARGET_RED - DS_CLS_RED;

// --- the rate counters (zo_kesh_KESH_Data) -------------------------------------------------------

constexpr int DATA_UPDATE_RATE = 1;     // updates in the last full second
constexpr int DATA_RENDER_RATE = 2;     // renders in the last full second
constexpr int DATA_REPLAYED = 3;        // records replayed in the last render
constexpr int DATA_UPDATE_STAMP = 6;    // when the update count was last taken (ms)
constexpr int DATA_RENDER_STAMP = 7;    // the same for renders
constexpr int DATA_UPDATES_SO_FAR = 8;  // updates in the current second
constexpr int DATA_RENDERS_SO_FAR = 9;  // renders in the current second
constexpr int DATA_TOTAL_UPDATES = 48;
constexpr int DATA_TOTAL_RENDERS = 49;

// --- the settings (zo_kesh_KESH_Set) of this and the other framework parts -----------------------

constexpr int SET_MUSIC_VOLUME = 0;      // 0..10
constexpr int SET_SOUND_VOLUME = 1;      // 0..10
constexpr int SET_GAMES_PLAYED = 5;      // counted by the game, shown on the credits screen
constexpr int SET_INVERT_LEFT_Y = 11;    // 1 negates the left stick's y
constexpr int SET_INVERT_RIGHT_Y = 12;   // 1 negates the right stick's y
constexpr int SET_OVERSCAN = 21;         // overscan steps
constexpr int SET_DEBUG_MODE = 22;       // mirror of zo_kesh_KESH_DebugMode
constexpr int SET_SCREENSHOT_MODE = 23;  // mirror of zo_kesh_KESH_ScreenshotMode
constexpr int KESH_SET_LENGTH = 256;
constexpr int KESH_SET_ADDRESSABLE = 250;  // zo_kesh_SetSet reaches 0..249
constexpr int KESH_SET_READ = -3717;       // zo_kesh_SetSet's "read" marker

// --- the pointer table (zo_kesh_KESH_Touch) ------------------------------------------------------

constexpr int KESH_TOUCHES = 10;
constexpr int TOUCH_STRIDE = 10;       // touch t: 10t down, 10t+1 x, 10t+2 y
constexpr int TOUCH_ANY = 100;         // 100 any pointer down, 101 x, 102 y
constexpr int KESH_NO_POINTER = -100;  // "none" for the pad centre and last position

// The screen's orientation, taken at each render.
constexpr int KESH_LANDSCAPE = 0;
constexpr int KESH_PORTRAIT = 1;  // taller than wide

// --- globals -------------------------------------------------------------------------------------

extern int zo_kesh_KESH_TargetSize;
extern float zo_kesh_KESH_Scale;
extern int zo_kesh_RealW, zo_kesh_RealH;
extern int zo_kesh_WRealW, zo_kesh_WRealH;
extern int zo_kesh_jscrw, zo_kesh_jscrh;
extern int zo_kesh_KESH_Orientation;  // KESH_LANDSCAPE or KESH_PORTRAIT
extern int zo_kesh_overscan;
extern float zo_kesh_scrx, zo_kesh_scry;
extern float zo_kesh_aimx, zo_kesh_aimy;
extern float zo_kesh_KESH_ScrollX, zo_kesh_KESH_ScrollY;
extern float zo_kesh_KESH_ScrollSpeedX, zo_kesh_KESH_ScrollSpeedY;
extern int zo_kesh_KESH_Paused;
extern int zo_kesh_KESH_DebugMode;
extern int zo_kesh_KESH_ScreenshotMode;
extern int zo_kesh_KESH_Fullscreen;
extern int zo_kesh_Sprtup;
extern int zo_kesh_Bufferup;
extern Array<float> zo_kesh_KESH_Draw;
extern Array<float> zo_kesh_KESH_Buffer;
extern Array<float> zo_kesh_KESH_DrawStyle;
extern Array<float> zo_kesh_KESH_Data;
extern Array<int> zo_kesh_KESH_Set;
extern Array<float> zo_kesh_KESH_Touch;
extern int zo_kesh_mdAll;
extern int zo_kesh_mx, zo_kesh_my;
extern int zo_kesh_mPadcx, zo_kesh_mPadcy;
extern float zo_kesh_mPadx, zo_kesh_mPady;
extern int zo_kesh_mwx, zo_kesh_mwy;
extern int zo_kesh_msx, zo_kesh_msy;
extern int zo_kesh_KESH_AllowMouseControl;
extern int zo_kesh_isOuya;
extern int zo_kesh_HasQuit;
extern int zo_kesh_KESH_AllowName;
extern int zo_kesh_KESH_MixControls;

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_world();

// --- recording -----------------------------------------------------------------------------------

// Appends one record: the drawing state's elements 0..8, the code and the
// operands 10..16. Dropped without notice once the list holds 5001 records.
void zo_kesh_Record(int code, float e10 = 0, float e11 = 0, float e12 = 0, float e13 = 0, float e14 = 0, float e15 = 0,
                    float e16 = 0);

// --- drawing state -------------------------------------------------------------------------------

// Restores alpha, colour, scale, rotation and skew; a skew in force mid-frame
// is first ended with a zero-skew matrix record.
int zo_kesh_ResetDraw();
int zo_kesh_SetSkew(float sx, float sy);
// The clear colour target (clamped to 0..255) and the clear alpha (0..1); the
// shown colour follows the target gradually.
int zo_kesh_SetCLSCol(int r, int g, int b, float a);

// --- the frame pipeline --------------------------------------------------------------------------

// Measures the virtual screen of the device as it is now, by the rule of
// this update's start (play's, or the menus' and the pause's), so that the
// update lays its drawing out on it.
int zo_kesh_UpdateWorld();
// Records the particles and the rate overlay, then publishes the list when it
// holds more than 15 records.
int zo_kesh_Buffer();
// Replays the published list on the virtual screen of the rule it was drawn
// by, measured on the device as it is now.
int zo_kesh_RenderWorld();
int zo_kesh_FullscreenFlip();
// The program's normal end, whichever way the player takes (F4, the title's
// Quit, the window's close button, a termination signal): a profile changed
// since it was loaded or last saved is saved first, then the program exits
// with status 0.
[[noreturn]] void zo_kesh_Quit();

// --- settings and options ------------------------------------------------------------------------

int zo_kesh_SetDefaults();
// Index 0..249: value -3717 reads the setting, any other value writes it and
// is returned. Other indices: nothing, 0.
int zo_kesh_SetSet(int index, int value);
int zo_kesh_AllowName(int v);
int zo_kesh_ShowQuitButton(int v);
int zo_kesh_AllowMouseAnalogue(int v);
int zo_kesh_MixControls(int v);
// The console build's option: this game sets it off, but the framework keeps
// the console's overscan row, settings and pointer handling for games that
// set it on.
int zo_kesh_SetOUYA(int v);
