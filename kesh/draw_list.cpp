/*
 * Holds the drawing list's globals: the virtual screen size, the camera, the record count, and
 * three float arrays for the list being recorded, the published list and the drawing state.
 * zoInit_kesh_draw_list sets their start values, allocates the arrays and registers MarkRoots with
 * the collector, and it must run before any record is made. ResetDraw, SetSkew and SetCLSCol edit
 * the drawing state that zo_kesh_Record copies into each record.
 */
#include "kesh/draw_list.h"

#include <algorithm>

#include "runtime/gc.h"

int zo_kesh_KESH_TargetSize;
float zo_kesh_KESH_Scale;
int zo_kesh_RealW, zo_kesh_RealH;
int zo_kesh_WRealW, zo_kesh_WRealH;
int zo_kesh_jscrw, zo_kesh_jscrh;
int zo_kesh_KESH_Orientation;
int zo_kesh_overscan;
float zo_kesh_scrx, zo_kesh_scry;
float zo_kesh_aimx, zo_kesh_aimy;
float zo_kesh_KESH_ScrollX, zo_kesh_KESH_ScrollY;
float zo_kesh_KESH_ScrollSpeedX, zo_kesh_KESH_ScrollSpeedY;
int zo_kesh_Sprtup;
int zo_kesh_Bufferup;
Array<float> zo_kesh_KESH_Draw;
Array<float> zo_kesh_KESH_Buffer;
Array<float> zo_kesh_KESH_DrawStyle;

namespace {

constexpr int STYLE_LENGTH = 50;
constexpr float DEFAULT_SCROLL_SPEED = 8;
constexpr int START_SCREEN_W = 800;
constexpr int START_SCREEN_H = 600;

// Marks the three arrays for the collector so they stay reachable; the init registers it once.
void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_Draw);
  gc_mark_q(zo_kesh_KESH_Buffer);
  gc_mark_q(zo_kesh_KESH_DrawStyle);
}

// Float counterpart of std::clamp, used for the clear alpha; low must not exceed high.
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

void zoInit_kesh_draw_list() {
  zo_kesh_KESH_TargetSize = 800;
  zo_kesh_KESH_Scale = 0;
  zo_kesh_RealW = zo_kesh_RealH = 0;
  zo_kesh_WRealW = zo_kesh_WRealH = 0;
  zo_kesh_jscrw = START_SCREEN_W;
  zo_kesh_jscrh = START_SCREEN_H;
  zo_kesh_KESH_Orientation = KESH_LANDSCAPE;
  zo_kesh_overscan = 0;
  zo_kesh_scrx = zo_kesh_scry = 0;
  zo_kesh_aimx = zo_kesh_aimy = 0;
  zo_kesh_KESH_ScrollX = zo_kesh_KESH_ScrollY = 0;
  zo_kesh_KESH_ScrollSpeedX = zo_kesh_KESH_ScrollSpeedY = DEFAULT_SCROLL_SPEED;
  zo_kesh_Sprtup = 0;
  zo_kesh_Bufferup = 0;
  // Each list holds KESH_LIST_LENGTH numbers, which is room for 7500 records of 20 numbers, more
  // than the 5001 the record limit allows.
  gc_assign(zo_kesh_KESH_Draw, Array<float>(KESH_LIST_LENGTH));
  gc_assign(zo_kesh_KESH_Buffer, Array<float>(KESH_LIST_LENGTH));
  gc_assign(zo_kesh_KESH_DrawStyle, Array<float>(STYLE_LENGTH));
  gc_add_roots(MarkRoots);
}

// --- drawing state -------------------------------------------------------------------------------

int zo_kesh_ResetDraw() {
  Array<float>& s = zo_kesh_KESH_DrawStyle;
  // Only when records already exist this frame and a skew is in force: the skew is zeroed first,
  // so the matrix record carries zero skew and ends the skew for what follows. At Sprtup 0 no such
  // record is made.
  if (zo_kesh_Sprtup > 0 && (s[DS_SKEW_X] != 0 || s[DS_SKEW_Y] != 0)) {
    s[DS_SKEW_X] = 0;
    s[DS_SKEW_Y] = 0;
    zo_kesh_Record(KESH_CMD_MATRIX);
  }
  s[DS_ALPHA] = 1;
  s[DS_RED] = s[DS_GREEN] = s[DS_BLUE] = 255;
  s[DS_SCALE_X] = s[DS_SCALE_Y] = 1;
  s[DS_ROTATION] = 0;
  s[DS_SKEW_X] = s[DS_SKEW_Y] = 0;
  return 0;
}

int zo_kesh_SetSkew(float sx, float sy) {
  zo_kesh_KESH_DrawStyle[DS_SKEW_X] = sx;
  zo_kesh_KESH_DrawStyle[DS_SKEW_Y] = sy;
  zo_kesh_Record(KESH_CMD_MATRIX);
  return 0;
}

int zo_kesh_SetCLSCol(int r, int g, int b, float a) {
  Array<float>& s = zo_kesh_KESH_DrawStyle;
  // Writes only the target elements 15..17 and the alpha at 14; the shown colour at 11..13 is not
  // touched here.
  s[DS_CLS_TARGET_RED] = static_cast<float>(std::clamp(r, 0, 255));
  s[DS_CLS_TARGET_RED + 1] = static_cast<float>(std::clamp(g, 0, 255));
  s[DS_CLS_TARGET_RED + 2] = static_cast<float>(std::clamp(b, 0, 255));
  s[DS_CLS_ALPHA] = Clamp(a, 0, 1);
  return 0;
}
