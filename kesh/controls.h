// Unified controls: the keyboard, up to four joysticks and the pointer turned
// into one control table that the menus and the game read the same way.
//
// zo_kesh_DoControls (run by zo_kesh_UpdateWorld every update) rebuilds one
// record per source: record 0 the keyboard, records 1..4 joysticks 0..3. With
// zo_kesh_KESH_MixControls = 1 record 1 also receives the keyboard and is
// player 1. Screens read the table through zo_kesh_PlayKey, the pointer
// through zo_kesh_MouseIn and its variants, and use the latches
// zo_kesh_kdis / zo_kesh_mdis so that a control acts once per press:
//   if (zo_kesh_PlayKey(k, -2) == 0) zo_kesh_kdis[k] = 0;
//   else if (zo_kesh_kdis[k] == 0) { act; zo_kesh_kdis[k] = 1; }
#pragma once

#include "runtime/array.h"

// --- the control table ---------------------------------------------------------------------------

constexpr int CTRL_STRIDE = 100;
constexpr int KESH_CONTROL_RECORDS = 5;  // keyboard, joysticks 0..3

constexpr int CTRL_UP = 0;
constexpr int CTRL_LEFT = 3;
constexpr int CTRL_RIGHT = 5;
constexpr int CTRL_DOWN = 8;
constexpr int CTRL_BUTTON1 = 10;
constexpr int CTRL_BUTTON2 = 11;
constexpr int CTRL_BUTTON3 = 12;
constexpr int CTRL_BUTTON4 = 13;
constexpr int CTRL_BUTTON5 = 14;
constexpr int CTRL_BUTTON6 = 15;
constexpr int CTRL_BACK = 20;
constexpr int CTRL_AX = 21;  // analogue x, -1..1, kept between updates
constexpr int CTRL_AY = 22;  // analogue y, positive downward
constexpr int CTRL_RX = 31;  // right stick outside its dead zone, else 0
constexpr int CTRL_RY = 32;
constexpr int CTRL_BUTTONS = 6;
// A stick's deflection below this counts as centred, above it as a direction held.
constexpr float CTRL_DEAD_ZONE = 0.3f;

// zo_kesh_PlayKey's control number for the back button.
constexpr int CTRL_BACK_ALIAS = 99;

// zo_kesh_PlayKey's player numbers besides 0..5.
constexpr int PLAYER_ONE = -1;       // record 1 with mixing, else the keyboard
constexpr int PLAYER_ANY = -2;       // the sum of all records
constexpr int PLAYER_KEYBOARD = -3;  // record 0

// zo_kesh_KeyPadMouse: the guessed input method.
constexpr int KESH_METHOD_KEYBOARD = 0;
constexpr int KESH_METHOD_JOYPAD = 1;
constexpr int KESH_METHOD_POINTER = 2;

// --- the pointer (zo_kesh_KESH_Touch and the virtual pad) ----------------------------------------

// Kept by the frame's update (kesh/world.h) from the mouse and the touches,
// before zo_kesh_DoControls reads it.
constexpr int KESH_TOUCHES = 10;
constexpr int TOUCH_STRIDE = 10;       // touch t: 10t down, 10t+1 x, 10t+2 y
constexpr int TOUCH_ANY = 100;         // 100 any pointer down, 101 x, 102 y
constexpr int KESH_NO_POINTER = -100;  // "none" for the pad centre and last position

extern Array<float> zo_kesh_KESH_Touch;
extern int zo_kesh_mdAll;
extern int zo_kesh_mx, zo_kesh_my;
extern int zo_kesh_mPadcx, zo_kesh_mPadcy;
extern float zo_kesh_mPadx, zo_kesh_mPady;
extern int zo_kesh_mwx, zo_kesh_mwy;
extern int zo_kesh_msx, zo_kesh_msy;

// --- latches and globals -------------------------------------------------------------------------

constexpr int KESH_LATCHES = 50;
// The zo_kesh_mdis element of a pointer press; released once no pointer is down.
constexpr int MDIS_POINTER = 0;

extern Array<float> zo_kesh_KESH_Control;
extern Array<int> zo_kesh_kdis;
extern Array<int> zo_kesh_mdis;
extern Array<int> zo_kesh_Joy_Disable;
extern int zo_kesh_KeyPadMouse;

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_controls();

// --- operations ----------------------------------------------------------------------------------

int zo_kesh_DoControls();
// Control 99 means CTRL_BACK. Player -1: player 1 (see above); 0..5: record
// player + 1; -3: the keyboard; -2: the sum over all records. Records that do
// not exist and controls outside a record read 0.
float zo_kesh_PlayKey(int control, int player = PLAYER_ANY);
// The analogue x of a record (stick 0 the left, 1 the right); while the
// pointer is down, players <= 0 get the virtual pad's deflection instead.
float zo_kesh_ControlX(int player, int stick);
int zo_kesh_GuessControlMethod();
// Everything held now acts only after it has been released.
int zo_kesh_LockKeys();

// Pointer tests over the ten touch records (the mouse drives touch 0); edges
// count as inside.
int zo_kesh_MouseIn(float x, float y, float w, float h);
int zo_kesh_MouseIn_Centered(float cx, float cy, float w, float h);
int zo_kesh_MouseIn_Radius(float x, float y, float r);
float zo_kesh_Dist(float x1, float y1, float x2, float y2);
