// The drawing list: the command records every drawing operation appends, the
// drawing state copied into each record, and the virtual screen and camera
// the records are laid out on.
//
// All framework and game drawing is in virtual units on a screen whose longer
// side is zo_kesh_KESH_TargetSize (800) units. Drawing never touches the
// graphics device during an update: each drawing operation appends one
// command record of 20 numbers to zo_kesh_KESH_Draw, which the frame
// (kesh/world.h) publishes and replays. This pair is the bottom of the
// framework: the drawing helpers, the tables' particles and the screens record
// through it, and it calls none of them, so none of them needs the frame.
#pragma once

#include <cstring>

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

// The screen's orientation, taken at each render.
constexpr int KESH_LANDSCAPE = 0;
constexpr int KESH_PORTRAIT = 1;  // taller than wide

// --- globals -------------------------------------------------------------------------------------

// The virtual screen, measured on the device by the frame.
extern int zo_kesh_KESH_TargetSize;
extern float zo_kesh_KESH_Scale;
extern int zo_kesh_RealW, zo_kesh_RealH;
extern int zo_kesh_WRealW, zo_kesh_WRealH;
extern int zo_kesh_jscrw, zo_kesh_jscrh;
extern int zo_kesh_KESH_Orientation;  // KESH_LANDSCAPE or KESH_PORTRAIT
extern int zo_kesh_overscan;
// The camera: drawing subtracts its position, the render eases it to the aim.
extern float zo_kesh_scrx, zo_kesh_scry;
extern float zo_kesh_aimx, zo_kesh_aimy;
extern float zo_kesh_KESH_ScrollX, zo_kesh_KESH_ScrollY;
extern float zo_kesh_KESH_ScrollSpeedX, zo_kesh_KESH_ScrollSpeedY;
// The list being recorded with its count, and the published one.
extern int zo_kesh_Sprtup;
extern int zo_kesh_Bufferup;
extern Array<float> zo_kesh_KESH_Draw;
extern Array<float> zo_kesh_KESH_Buffer;
extern Array<float> zo_kesh_KESH_DrawStyle;

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_draw_list();

// --- recording -----------------------------------------------------------------------------------

// Appends one record: the drawing state's elements 0..8, the code and the
// operands 10..16. Dropped without notice once the list holds 5001 records.
// Inline: every drawn image makes one, and as a call it cost as much as the
// record's stores.
inline void zo_kesh_Record(int code, float e10 = 0, float e11 = 0, float e12 = 0, float e13 = 0, float e14 = 0,
                           float e15 = 0, float e16 = 0) {
  if (zo_kesh_Sprtup > KESH_RECORD_LIMIT) return;
  float* r = zo_kesh_KESH_Draw.Data() + KESH_RECORD_SIZE * zo_kesh_Sprtup;
  std::memcpy(r, zo_kesh_KESH_DrawStyle.Data(), sizeof(float) * KESH_REC_STYLE_COUNT);
  r[KESH_REC_CODE] = static_cast<float>(code);
  r[10] = e10;
  r[11] = e11;
  r[12] = e12;
  r[13] = e13;
  r[14] = e14;
  r[15] = e15;
  r[16] = e16;
  r[17] = r[18] = r[19] = 0;
  zo_kesh_Sprtup += 1;
}

// --- drawing state -------------------------------------------------------------------------------

// Restores alpha, colour, scale, rotation and skew; a skew in force mid-frame
// is first ended with a zero-skew matrix record.
int zo_kesh_ResetDraw();
int zo_kesh_SetSkew(float sx, float sy);
// The clear colour target (clamped to 0..255) and the clear alpha (0..1); the
// shown colour follows the target gradually.
int zo_kesh_SetCLSCol(int r, int g, int b, float a);
