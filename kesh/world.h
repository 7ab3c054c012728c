// The frame: the per-update and per-render pipeline over the drawing list
// (kesh/draw_list.h), with the rate counters, the function keys, the reading
// of the pointer and its virtual pad (kept in kesh/controls.h), the camera's
// easing, the switch to full screen and the program's normal end.
//
// zo_kesh_Buffer publishes the list recorded during the update, and
// zo_kesh_RenderWorld replays the last published list scaled to the device,
// so the render hook may run at any rate and always shows the last complete
// frame. The frame is the top of the framework's pairs: it runs the
// controls, the sound volume, the particles and the profile's save, and
// none of them includes it; only the options and pause screens call into it
// (the full-screen switch, the pause flag).
//
// Per update: zo_kesh_Sprtup = 0; zo_kesh_ResetDraw(); zo_kesh_UpdateWorld();
// the game's logic and drawing; zo_kesh_Buffer() last.
// Per render: zo_kesh_RenderWorld() only.
// Everything runs on the main thread.
#pragma once

#include "runtime/array.h"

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

// --- globals -------------------------------------------------------------------------------------

extern Array<float> zo_kesh_KESH_Data;

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_world();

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
// The program's normal end, whichever way the player takes (F4, the title's
// Quit, the window's close button, a termination signal): a profile changed
// since it was loaded or last saved is saved first, then the program exits
// with status 0.
[[noreturn]] void zo_kesh_Quit();
