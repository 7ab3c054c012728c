// Device start-up and display modes: the delegate creates the graphics, audio
// and input devices when the game starts, brackets updates and renders with
// them, routes input and pauses sound with the game (c_GameDelegate,
// app/app.h). The display-mode list keeps one entry per size.
#pragma once

#include "app/app.h"
#include "runtime/containers.h"

// The containers of display modes.
using c_Stack = c_StackOf<c_DisplayMode*>;
using c_Map = c_MapOf<c_DisplayMode*>;
using c_IntMap = c_IntMapOf<c_DisplayMode*>;
using c_Node = c_NodeOf<c_DisplayMode*>;

// The key of a size in the map of sizes seen: width in the high 16 bits.
int zo_app_DisplayModeKey(int width, int height);

// The first character of the default font.
constexpr int DEFAULT_FONT_FIRST_CHAR = 32;
