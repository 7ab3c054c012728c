// Drawing helpers and bitmap text.
//
// None of these draws: each changes the drawing state (zo_kesh_KESH_DrawStyle)
// or appends one command record to the drawing list (kesh/draw_list.h), which the
// render replays. This file also holds the image slots, the loading of images
// and fonts by slot number with the framework's file naming, the bitmap-font
// text renderer with its advance table and button-glyph escapes, a few string
// helpers and the framework's integer random helpers.
#pragma once

#include "kesh/data_files.h"
#include "runtime/array.h"
#include "runtime/string.h"

class c_Image;

// --- image slots ---------------------------------------------------------------------------------

constexpr int KESH_IMAGE_SLOTS = 150;
constexpr int KESH_DRAWABLE_SLOT_END = 100;  // slots 1..99 can be drawn
constexpr int KESH_WIDE_FONT_SLOT = 65;      // a font slot whose characters all count 64
constexpr char16_t KESH_ESCAPE = 0xAC;       // the button-glyph escape character

// Markers for omitted arguments.
constexpr float KESH_OMITTED = -37171;   // zo_kesh_SetSize's sy
constexpr float KESH_KEEP_ALPHA = -100;  // zo_kesh_SetCol's a
constexpr int KESH_SEED_FROM_CLOCK = -37171650;

// Image of each slot, frame width and height, and frame count.
extern Array<c_Image*> zo_kesh_KESH_Img;
extern Array<float> zo_kesh_KESH_ImgW;
extern Array<float> zo_kesh_KESH_ImgH;
extern Array<int> zo_kesh_KESH_ImgD;
// Slot of the current font; 0 = no font (text is then skipped).
extern int zo_kesh_KESH_Font;
// Advance of each character 32..143, indexed by code - 32.
extern Array<int> zo_kesh_KESH_FontKern;
// The game's number, used in file names.
extern int zo_kesh_KESH_GameNum;
// The last seed given to zo_kesh_SeedRnd.
extern int zo_kesh_KESH_Seed;

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_draw();

// --- drawing state -------------------------------------------------------------------------------

// r, g, b clamped to 0..255; a = -100 keeps the alpha, else clamped to 0..1.
int zo_kesh_SetCol(float r, float g, float b, float a);
int zo_kesh_Alpha(float a);
// sy = -37171 (omitted) takes sx.
int zo_kesh_SetSize(float sx, float sy = KESH_OMITTED);
int zo_kesh_SetRot(float r);
// The palette colours; anything else is grey.
constexpr int INK_RED = 1;
constexpr int INK_ORANGE = 2;
constexpr int INK_YELLOW = 3;
constexpr int INK_GREEN = 4;
constexpr int INK_CYAN = 5;
constexpr int INK_BLUE = 6;
constexpr int INK_PURPLE = 7;
constexpr int INK_PINK = 8;
constexpr int INK_WHITE = 9;
// A palette colour at a brightness.
int zo_kesh_Ink(int colour, float brightness);
// A cycling rainbow as the drawing colour, and the same as the clear target.
int zo_kesh_InkRot(float angle, float amplitude, float brightness);
int zo_kesh_BGRot(float angle, float amplitude, float brightness);

// --- recording operations ------------------------------------------------------------------------

// Slots 1..99 only; the frame is reduced modulo the slot's frame count.
int zo_kesh_DrawImg(int slot, float x, float y, int frame);
// The same without the slot check (the text renderer and the particles).
int zo_kesh_DrawImgAny(int slot, float x, float y, int frame);
// hx, hy: 0 corner at (x, y), 1 centred, 2 (x, y) at the right or bottom edge.
int zo_kesh_Rect(float x, float y, float w, float h, float hx, float hy);
int zo_kesh_Line(float x1, float y1, float x2, float y2);
int zo_kesh_Triangle(float x1, float y1, float x2, float y2, float x3, float y3);
// Mode 1 (alpha blending) or 3 (additive); others record nothing.
int zo_kesh_Blend(int mode);

// Draws s with the current font and returns the final pen x (truncated).
// alignX / alignY: 0 start / top at the point, 1 centred, 2 end / bottom.
// A backslash followed by n breaks the line; the escape character followed
// by a letter draws a button glyph for the guessed input method.
int zo_kesh_Text(float x, float y, String s, float alignX, float alignY, float wavePhase, float waveAmp);
// The same over n UTF-16 units, for callers that build text without allocating.
int zo_kesh_TextUnits(float x, float y, const char16_t* s, int n, float alignX, float alignY, float wavePhase,
                      float waveAmp);

// The width of a text of n UTF-16 units at the current scale: the sum of the
// advances a start-aligned text is drawn with. (Centring aligns by the same
// sum truncated after every step, so a centred text lies a little right of
// its point, the more so the smaller its scale.)
float zo_kesh_TextUnitsWidth(const char16_t* s, int n);

// The decimal text of value (with its minus sign) written into out, which
// must hold KESH_INT_TEXT_MAX units; returns the number of units. Numbers are
// drawn with zo_kesh_TextUnits this way without making a String.
constexpr int KESH_INT_TEXT_MAX = 11;
int zo_kesh_IntUnits(int value, char16_t* out);

// --- loading -------------------------------------------------------------------------------------

// Slot > 69: "common/<name>.png"; else "<game number>/<name>.png". Frames are
// mid-handled. A failed load leaves the slot empty.
int zo_kesh_LoadImg(int slot, String name, int frameW, int frameH, int frames);
// A font of 128 cells of 64 x 64, which becomes the current font.
int zo_kesh_LoadFont(int slot, String name);
// The relative data path of an image slot's file.
String zo_kesh_ImagePath(int slot, String name);

// --- strings and numbers -------------------------------------------------------------------------

// s right-aligned in a field of n characters filled with pad (at most 24 pads).
String zo_kesh_rstr(String s, int n, String pad);
String zo_kesh_Left(String s, int n);
String zo_kesh_Right(String s, int n);
// An integer from a to b inclusive: floor(a + r * (b + 0.99 - a)).
int zo_kesh_Rand(float a, float b);
// Seeds the runtime generator with the seed advanced by 21 steps; the seed
// -37171650 takes the clock instead.
int zo_kesh_SeedRnd(int seed);
