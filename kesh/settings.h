// The settings table, the option flags a game sets at its start, and the two
// display modes the settings mirror.
//
// The settings are the framework's configuration, saved in the profile and
// read by the controls, the sound, the options screen and the frame alike;
// they stand in their own pair, below all of those, so that none of them
// needs the frame (kesh/world.h) to reach them.
#pragma once

#include "runtime/array.h"

// --- the settings (zo_kesh_KESH_Set) of every framework part -------------------------------------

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

// --- globals -------------------------------------------------------------------------------------

extern Array<int> zo_kesh_KESH_Set;
// The rate overlay (F1) and the screenshot mode (F2).
extern int zo_kesh_KESH_DebugMode;
extern int zo_kesh_KESH_ScreenshotMode;
extern int zo_kesh_KESH_AllowMouseControl;
extern int zo_kesh_isOuya;
extern int zo_kesh_HasQuit;
extern int zo_kesh_KESH_AllowName;
extern int zo_kesh_KESH_MixControls;

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_settings();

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
