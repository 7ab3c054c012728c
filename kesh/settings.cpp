/*
 * Holds the framework's settings table and option flags, gives them start values and offers the
 * setters a game calls. zoInit_kesh_settings creates the table and registers it as a root.
 * SetDefaults then fills the volume, stick-inversion, overscan and debug entries. It reads the
 * console flag, so zo_kesh_SetOUYA has to come first for the console defaults to apply.
 */
#include "kesh/settings.h"

#include "runtime/gc.h"

Array<int> zo_kesh_KESH_Set;
int zo_kesh_KESH_DebugMode;
int zo_kesh_KESH_ScreenshotMode;
int zo_kesh_KESH_AllowMouseControl;
int zo_kesh_isOuya;
int zo_kesh_HasQuit;
int zo_kesh_KESH_AllowName;
int zo_kesh_KESH_MixControls;

namespace {

void MarkRoots() { gc_mark_q(zo_kesh_KESH_Set); }

}  // namespace

void zoInit_kesh_settings() {
  gc_assign(zo_kesh_KESH_Set, Array<int>(KESH_SET_LENGTH));
  zo_kesh_KESH_DebugMode = 0;
  zo_kesh_KESH_ScreenshotMode = 0;
  zo_kesh_KESH_AllowMouseControl = 1;
  zo_kesh_isOuya = 0;
  zo_kesh_HasQuit = 0;
  zo_kesh_KESH_AllowName = 0;
  zo_kesh_KESH_MixControls = 1;
  gc_add_roots(MarkRoots);
}

// --- settings and options ------------------------------------------------------------------------

int zo_kesh_SetDefaults() {
  Array<int>& s = zo_kesh_KESH_Set;
  s[SET_MUSIC_VOLUME] = 7;
  s[SET_SOUND_VOLUME] = 7;
  s[SET_INVERT_LEFT_Y] = 1;
  s[SET_INVERT_RIGHT_Y] = 1;
  s[SET_OVERSCAN] = 0;
  s[SET_DEBUG_MODE] = 0;
  // Console defaults: no stick inversion and five overscan steps.
  if (zo_kesh_isOuya == 1) {
    s[SET_INVERT_LEFT_Y] = 0;
    s[SET_INVERT_RIGHT_Y] = 0;
    s[SET_OVERSCAN] = 5;
  }
  return 0;
}

int zo_kesh_SetSet(int index, int value) {
  // Indices 250..255 exist in the table but are left to the framework; writes here never reach
  // them.
  if (index < 0 || index >= KESH_SET_ADDRESSABLE) return 0;
  // The read marker is never stored, so -3717 cannot be written as a setting.
  if (value == KESH_SET_READ) return zo_kesh_KESH_Set[index];
  zo_kesh_KESH_Set[index] = value;
  return value;
}

int zo_kesh_AllowName(int v) {
  zo_kesh_KESH_AllowName = v;
  return 0;
}

int zo_kesh_ShowQuitButton(int v) {
  zo_kesh_HasQuit = v;
  return 0;
}

int zo_kesh_AllowMouseAnalogue(int v) {
  zo_kesh_KESH_AllowMouseControl = v;
  return 0;
}

int zo_kesh_MixControls(int v) {
  zo_kesh_KESH_MixControls = v;
  return 0;
}

int zo_kesh_SetOUYA(int v) {
  zo_kesh_isOuya = v;
  // Turning the flag on forces the quit button on and mouse analogue control off. Turning it off
  // later does not restore either.
  if (v == 1) {
    zo_kesh_HasQuit = 1;
    zo_kesh_KESH_AllowMouseControl = 0;
  }
  return 0;
}
