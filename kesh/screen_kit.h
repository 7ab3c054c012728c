// The helpers every framework screen shares: reading a control, playing the
// menu effects, the drawing colours, the once-per-press latches and the
// menu positions. Private to the screens' sources (kesh/screens.cpp,
// options.cpp, pause.cpp, banner.cpp, credits.cpp, profile's screens).
#pragma once

#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/screens.h"
#include "kesh/sound.h"

namespace screen_kit {

inline constexpr float FULL = 255;

inline bool Held(int control) { return zo_kesh_PlayKey(control, PLAYER_ANY) != 0; }
inline void Sfx(int slot) { zo_kesh_PlaySFX(slot); }
inline void Colour(float r, float g, float b, float a) { zo_kesh_SetCol(r, g, b, a); }
inline void White(float a) { zo_kesh_SetCol(FULL, FULL, FULL, a); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int& Latch(int index) { return zo_kesh_kdis[index]; }
// A screen-owned latch is released once none of its inputs is held.
inline void Release(int latch, bool anyHeld) {
  if (!anyHeld) Latch(latch) = 0;
}
inline int& MenuPos(int index) { return zo_kesh_KESH_MenuPos[index]; }
inline float& Toy(int index) { return zo_kesh_paused[index]; }

}  // namespace screen_kit
