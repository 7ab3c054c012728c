// Index of this file:
// - globals, the palette and the numbers of text
// - slots, image records, the rainbow and button glyphs
// - text layout: widths and glyphs
// - start values
// - drawing state
// - recording operations
// - text
// - loading
// - strings and numbers

#include "kesh/draw.h"

#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "graphics/graphics.h"
#include "kesh/controls.h"
#include "kesh/draw_list.h"
#include "runtime/containers.h"

// --- globals, the palette and the numbers of text ------------------------------------------------

Array<c_Image*> zo_kesh_KESH_Img;
Array<float> zo_kesh_KESH_ImgW;
Array<float> zo_kesh_KESH_ImgH;
Array<int> zo_kesh_KESH_ImgD;
int zo_kesh_KESH_Font;
Array<int> zo_kesh_KESH_FontKern;
int zo_kesh_KESH_GameNum;
int zo_kesh_KESH_Seed;

namespace {

struct InkFactors {
  float red, green, blue;
};
constexpr int PALETTE_SIZE = INK_WHITE + 1;  // 0 the grey; then INK_RED..INK_WHITE
const InkFactors PALETTE[PALETTE_SIZE] = {
    {0.3f, 0.3f, 0.3f}, {1, 0.1f, 0.1f}, {1, 0.5f, 0.1f}, {1, 1, 0.1f},    {0.1f, 1, 0.1f},
    {0.1f, 1, 1},       {0.1f, 0.1f, 1}, {0.5f, 0.1f, 1}, {1, 0.1f, 0.5f}, {1, 1, 1},
};
const InkFactors GREY = PALETTE[0];

constexpr float CHANNEL_MAX = 255;
constexpr float RAINBOW_STEP = 120;  // degrees between the three channels

// Text layout.
constexpr int KERN_MEASURED_LAST = 141;  // widths and advances use codes 32..141
constexpr int KERN_BASE = 28;            // advance = kern value = k + 28
constexpr int WIDE_FONT_WIDTH = 64;
constexpr int WIDE_FONT_K = 32;
constexpr int ESCAPE_WIDTH = 30;
constexpr int ESCAPE_K = KESH_BUTTON_ADVANCE - KERN_BASE;
constexpr float TEXT_BAND = 44;     // height of a line of text
constexpr int LINE_STEP_BASE = 44;  // a new line moves with k + 44
constexpr int PEN_Y_BASE = 21;      // the pen's y moves with k + 21
constexpr float CULL_MARGIN = 128;
constexpr int FIRST_DRAWN_CELL = 1;
constexpr int LAST_DRAWN_CELL = 127;
constexpr float WAVE_X_FACTOR = 0.5f;

// Button glyphs: blinking while the joypad is the input method.
constexpr int BLINK_PERIOD_MS = 500;
constexpr int BLINK_ON_MS = 200;
constexpr int NO_CELL = -1;
constexpr int KEYBOARD_CELL_OFFSET = 16;  // letters without a glyph of their own
struct ButtonGlyph {
  char16_t letter;
  int joypad, blink, keyboard;
};
const ButtonGlyph BUTTON_GLYPHS[] = {
    {u'J', 96, 109, 112},      {u'K', 97, 109, 113},  {u'L', 98, 109, 114},      {u'I', 99, 109, 115},
    {u'U', 100, 110, 116},     {u'O', 101, 110, 117}, {u'Q', 102, NO_CELL, 118}, {u'E', 103, NO_CELL, 119},
    {u'F', 104, NO_CELL, 120}, {u'W', 105, 104, 121}, {u'S', 106, 104, 122},     {u'A', 107, 104, 123},
    {u'D', 108, 104, 124},
};

constexpr int PAD_COPIES = 24;  // zo_kesh_rstr's supply of pad strings
constexpr float RAND_SPAN = 0.99f;
constexpr int SEED_STEPS = 21;

void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_Img);
  gc_mark_q(zo_kesh_KESH_ImgW);
  gc_mark_q(zo_kesh_KESH_ImgH);
  gc_mark_q(zo_kesh_KESH_ImgD);
  gc_mark_q(zo_kesh_KESH_FontKern);
}

// --- slots, image records, the rainbow and button glyphs -----------------------------------------

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

bool ValidSlot(int slot) { return slot >= 0 && slot < KESH_IMAGE_SLOTS; }
bool DrawableSlot(int slot) { return slot >= 1 && slot < KESH_DRAWABLE_SLOT_END; }

// The image record of a valid slot. Inlined into both drawing operations: as
// a call of its own (which the compiler made of the shared part) it cost as
// much as the record.
__attribute__((always_inline)) inline void RecordImage(int slot, float x, float y, int frame) {
  // The render raises empty frame counts to 1; an image drawn before the
  // first render gets the same treatment here instead of a division by zero.
  const int frames = zo_kesh_KESH_ImgD[slot] > 0 ? zo_kesh_KESH_ImgD[slot] : 1;
  // Frames in range, the common case, need no division.
  const int reduced = frame >= 0 && frame < frames ? frame : frame % frames;
  zo_kesh_Record(KESH_CMD_IMAGE, static_cast<float>(slot), x, y, static_cast<float>(reduced));
}

// The rainbow channel at angle theta.
float RainbowChannel(float theta, float amplitude, float brightness) {
  return Clamp((zo_math_Cos(theta) * amplitude * 0.5f + 0.5f + (brightness - 1)) * CHANNEL_MAX, 0, CHANNEL_MAX);
}

// The glyph cell of a button escape for the guessed input method.
int ButtonCell(int letter) {
  int joypad = letter;
  int blink = NO_CELL;
  int keyboard = letter + KEYBOARD_CELL_OFFSET;
  for (const ButtonGlyph& g : BUTTON_GLYPHS) {
    if (g.letter == letter) {
      joypad = g.joypad;
      blink = g.blink;
      keyboard = g.keyboard;
      break;
    }
  }
  if (zo_kesh_KeyPadMouse == KESH_METHOD_KEYBOARD) return keyboard;
  if (zo_kesh_KeyPadMouse == KESH_METHOD_JOYPAD && blink != NO_CELL &&
      zo_app_Millisecs() % BLINK_PERIOD_MS < BLINK_ON_MS) {
    return blink;
  }
  return joypad;
}

// --- text layout: widths and glyphs --------------------------------------------------------------

// The text as the renderer sees it: a space in front of s.
struct LaidOutText {
  const char16_t* s;
  int n;
  int Length() const { return n + 1; }
  int operator[](int i) const { return i == 0 ? u' ' : s[i - 1]; }
};

bool HasKern(int c) { return c >= KESH_KERN_FIRST && c <= KERN_MEASURED_LAST; }

// The alignment width: all characters but the last, each term scaled and the
// running sum truncated after every addition.
int TextWidth(const LaidOutText& t, float sx, bool wide) {
  int w = 0;
  for (int i = 0; i < t.Length() - 1; ++i) {
    const int c = t[i];
    float term = 0;
    if (c == KESH_ESCAPE) {
      term = ESCAPE_WIDTH;
      ++i;
    } else if (wide) {
      term = WIDE_FONT_WIDTH;
    } else if (HasKern(c)) {
      term = static_cast<float>(zo_kesh_KESH_FontKern[c - KESH_KERN_FIRST]);
    }
    w = static_cast<int>(static_cast<float>(w) + term * sx);
  }
  return w;
}

struct Pen {
  float x0, y0;  // start of the first line
  float x, y;
  int lines;
};

void DrawGlyph(int slot, int cell, const Pen& pen, float wavePhase, float waveAmp) {
  if (cell < FIRST_DRAWN_CELL || cell > LAST_DRAWN_CELL || !DrawableSlot(slot)) return;
  const float ov = static_cast<float>(zo_kesh_overscan);
  if (!(pen.x > -CULL_MARGIN - ov && pen.y > -CULL_MARGIN - ov && pen.x < zo_kesh_jscrw + ov + CULL_MARGIN &&
        pen.y < zo_kesh_jscrh + ov + CULL_MARGIN)) {
    return;
  }
  float y = pen.y;
  if (waveAmp > 0) y += waveAmp * zo_math_Sin(pen.x * WAVE_X_FACTOR + wavePhase);
  RecordImage(slot, pen.x, y, cell);
}

}  // namespace

// --- start values --------------------------------------------------------------------------------

void zoInit_kesh_draw() {
  gc_assign(zo_kesh_KESH_Img, Array<c_Image*>(KESH_IMAGE_SLOTS));
  gc_assign(zo_kesh_KESH_ImgW, Array<float>(KESH_IMAGE_SLOTS));
  gc_assign(zo_kesh_KESH_ImgH, Array<float>(KESH_IMAGE_SLOTS));
  gc_assign(zo_kesh_KESH_ImgD, Array<int>(KESH_IMAGE_SLOTS));
  zo_kesh_KESH_Font = 0;
  gc_assign(zo_kesh_KESH_FontKern, Array<int>(KESH_FONT_KERN_START, KESH_KERN_LENGTH));
  zo_kesh_KESH_GameNum = 0;
  zo_kesh_KESH_Seed = 0;
  gc_add_roots(MarkRoots);
}

// --- drawing state -------------------------------------------------------------------------------

// Alpha and the three channels (elements 0..3 of the drawing state) clamped
// as one vector, lane by lane as Clamp does (below the range 0, above it the
// top, NaN kept), and stored at once: every tinted image sets them.
int zo_kesh_SetCol(float r, float g, float b, float a) {
  static_assert(DS_RED == DS_ALPHA + 1 && DS_GREEN == DS_ALPHA + 2 && DS_BLUE == DS_ALPHA + 3,
                "alpha and colour are four elements in a row");
  float* s = zo_kesh_KESH_DrawStyle.Data() + DS_ALPHA;
  const Float4 v = {a, r, g, b};
  const Float4 top = {1, CHANNEL_MAX, CHANNEL_MAX, CHANNEL_MAX};
  const Int4 below = v < Float4{0, 0, 0, 0};
  const Int4 above = v > top;
  Float4 clamped = (Float4)(((Int4)v & ~(below | above)) | ((Int4)top & above));
  if (a == KESH_KEEP_ALPHA) clamped[0] = s[0];
  std::memcpy(s, &clamped, sizeof clamped);
  return 0;
}

int zo_kesh_Alpha(float a) {
  zo_kesh_KESH_DrawStyle[DS_ALPHA] = Clamp(a, 0, 1);
  return 0;
}

int zo_kesh_SetSize(float sx, float sy) {
  zo_kesh_KESH_DrawStyle[DS_SCALE_X] = sx;
  zo_kesh_KESH_DrawStyle[DS_SCALE_Y] = sy == KESH_OMITTED ? sx : sy;
  return 0;
}

int zo_kesh_SetRot(float r) {
  zo_kesh_KESH_DrawStyle[DS_ROTATION] = r;
  return 0;
}

int zo_kesh_Ink(int colour, float brightness) {
  const InkFactors& f = colour >= 1 && colour < PALETTE_SIZE ? PALETTE[colour] : GREY;
  Array<float>& s = zo_kesh_KESH_DrawStyle;
  s[DS_RED] = Clamp(f.red * brightness * CHANNEL_MAX, 0, CHANNEL_MAX);
  s[DS_GREEN] = Clamp(f.green * brightness * CHANNEL_MAX, 0, CHANNEL_MAX);
  s[DS_BLUE] = Clamp(f.blue * brightness * CHANNEL_MAX, 0, CHANNEL_MAX);
  return 0;
}

int zo_kesh_InkRot(float angle, float amplitude, float brightness) {
  Array<float>& s = zo_kesh_KESH_DrawStyle;
  for (int c = 0; c < 3; ++c) s[DS_RED + c] = RainbowChannel(angle + RAINBOW_STEP * c, amplitude, brightness);
  return 0;
}

int zo_kesh_BGRot(float angle, float amplitude, float brightness) {
  Array<float>& s = zo_kesh_KESH_DrawStyle;
  for (int c = 0; c < 3; ++c) {
    s[DS_CLS_TARGET_RED + c] = RainbowChannel(angle + RAINBOW_STEP * c, amplitude, brightness);
  }
  s[DS_CLS_ALPHA] = 1;
  return 0;
}

// --- recording operations ------------------------------------------------------------------------

int zo_kesh_DrawImg(int slot, float x, float y, int frame) {
  if (DrawableSlot(slot)) RecordImage(slot, x, y, frame);
  return 0;
}

int zo_kesh_DrawImgAny(int slot, float x, float y, int frame) {
  if (ValidSlot(slot)) RecordImage(slot, x, y, frame);
  return 0;
}

int zo_kesh_Rect(float x, float y, float w, float h, float hx, float hy) {
  zo_kesh_Record(KESH_CMD_RECT, 0, x - w * hx * 0.5f, y - h * hy * 0.5f, w, h);
  return 0;
}

int zo_kesh_Line(float x1, float y1, float x2, float y2) {
  zo_kesh_Record(KESH_CMD_LINE, 0, x1, y1, x2, y2);
  return 0;
}

int zo_kesh_Triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  zo_kesh_Record(KESH_CMD_TRIANGLE, 0, x1, y1, x2, y2, x3, y3);
  return 0;
}

int zo_kesh_Blend(int mode) {
  if (mode == KESH_BLEND_ALPHA || mode == KESH_BLEND_ADDITIVE) {
    zo_kesh_Record(KESH_CMD_BLEND, 0, static_cast<float>(mode));
  }
  return 0;
}

// --- text ----------------------------------------------------------------------------------------

int zo_kesh_Text(float x, float y, String s, float alignX, float alignY, float wavePhase, float waveAmp) {
  return zo_kesh_TextUnits(x, y, s.Data(), s.Length(), alignX, alignY, wavePhase, waveAmp);
}

int zo_kesh_TextUnits(float x, float y, const char16_t* s, int n, float alignX, float alignY, float wavePhase,
                      float waveAmp) {
  const int font = zo_kesh_KESH_Font;
  if (font == 0) return 0;
  const Array<float>& style = zo_kesh_KESH_DrawStyle;
  const float sx = style[DS_SCALE_X];
  const float sy = style[DS_SCALE_Y];
  const int rot = static_cast<int>(style[DS_ROTATION]);
  const bool wide = font == KESH_WIDE_FONT_SLOT;
  const LaidOutText t{s, n};

  const float w = static_cast<float>(TextWidth(t, sx, wide));
  const float t1 = static_cast<float>(-90 - rot);
  const float t2 = static_cast<float>(-rot);
  const float half = (alignY - 1) / 2;
  Pen pen;
  pen.x0 = x + zo_math_Sin(t1) * w * alignX / 2 + half * TEXT_BAND * sx * zo_math_Sin(t2);
  pen.y0 = y - zo_math_Cos(t1) * w * alignX / 2 - half * TEXT_BAND * sy * zo_math_Cos(t2);
  pen.x = pen.x0;
  pen.y = pen.y0;
  pen.lines = 0;

  const float along = zo_math_Sin(static_cast<float>(90 - rot));
  const float across = zo_math_Cos(static_cast<float>(90 - rot));
  const float lineSin = zo_math_Sin(static_cast<float>(180 - rot));
  const float lineCos = zo_math_Cos(static_cast<float>(180 - rot));

  for (int i = 0; i < t.Length(); ++i) {
    const int c = t[i];
    int k = wide ? WIDE_FONT_K : (HasKern(c) ? zo_kesh_KESH_FontKern[c - KESH_KERN_FIRST] - KERN_BASE : 0);
    int cell = c - KESH_KERN_FIRST;
    if (c == KESH_ESCAPE) {
      // A trailing escape has no letter: it is skipped like code 0.
      if (i + 1 >= t.Length()) continue;
      cell = ButtonCell(t[++i]);
      k = ESCAPE_K;
    } else if (c == u'\\' && i + 1 < t.Length() && t[i + 1] == u'n') {
      ++i;
      pen.lines += 1;
      pen.x = pen.x0 + (k + KERN_BASE) * sy * pen.lines * lineSin + (k + LINE_STEP_BASE) * sx * along;
      pen.y = pen.y0 - (k + LINE_STEP_BASE) * sy * pen.lines * lineCos;
      continue;
    } else if (c == 0) {
      continue;
    }
    DrawGlyph(font, cell, pen, wavePhase, waveAmp);
    pen.x += (k + KERN_BASE) * sx * along;
    pen.y -= (k + PEN_Y_BASE) * sx * across;
  }
  return static_cast<int>(pen.x);
}

float zo_kesh_TextUnitsWidth(const char16_t* s, int n) {
  const bool wide = zo_kesh_KESH_Font == KESH_WIDE_FONT_SLOT;
  return static_cast<float>(TextWidth(LaidOutText{s, n}, 1, wide)) * zo_kesh_KESH_DrawStyle[DS_SCALE_X];
}

int zo_kesh_IntUnits(int value, char16_t* out) {
  char16_t digits[KESH_INT_TEXT_MAX];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  int len = 0;
  if (value < 0) out[len++] = u'-';
  while (n > 0) out[len++] = digits[--n];
  return len;
}

// --- loading -------------------------------------------------------------------------------------

String zo_kesh_ImagePath(int slot, String name) {
  const std::string file = zo_kesh_ImageFileName(zo_kesh_KESH_GameNum, slot, name.ToUtf8());
  return String::FromBytes(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

int zo_kesh_LoadImg(int slot, String name, int frameW, int frameH, int frames) {
  if (!ValidSlot(slot)) return 0;
  zo_kesh_KESH_ImgD[slot] = frames;
  zo_kesh_KESH_ImgW[slot] = static_cast<float>(frameW);
  zo_kesh_KESH_ImgH[slot] = static_cast<float>(frameH);
  c_Image* image = zo_graphics_LoadImage2(zo_kesh_ImagePath(slot, name), frameW, frameH, frames, c_Image::m_MidHandle);
  gc_assign(zo_kesh_KESH_Img[slot], image);
  return 0;
}

int zo_kesh_LoadFont(int slot, String name) {
  if (!ValidSlot(slot)) return 0;
  c_Image* image = zo_graphics_LoadImage2(zo_kesh_ImagePath(slot, name), KESH_FONT_CELL, KESH_FONT_CELL,
                                          KESH_FONT_CELLS, c_Image::m_MidHandle);
  gc_assign(zo_kesh_KESH_Img[slot], image);
  zo_kesh_KESH_ImgD[slot] = KESH_FONT_CELLS;
  zo_kesh_KESH_Font = slot;
  return 0;
}

// --- strings and numbers -------------------------------------------------------------------------

String zo_kesh_rstr(String s, int n, String pad) {
  String field = s;
  for (int i = 0; i < PAD_COPIES; ++i) field = pad + field;
  if (n <= 0) return String();
  const int from = field.Length() - n;
  return field.Slice(from > 0 ? from : 0);
}

String zo_kesh_Left(String s, int n) {
  if (n <= 0) return String();
  return s.Slice(0, n < s.Length() ? n : s.Length());
}

String zo_kesh_Right(String s, int n) {
  if (n <= 0) return String();
  const int from = s.Length() - n;
  return s.Slice(from > 0 ? from : 0);
}

int zo_kesh_Rand(float a, float b) {
  const float r = zo_random_Rnd();
  return static_cast<int>(zo_math_Floor(a + r * (b + RAND_SPAN - a)));
}

int zo_kesh_SeedRnd(int seed) {
  zo_kesh_KESH_Seed = seed == KESH_SEED_FROM_CLOCK ? zo_app_Millisecs() : seed;
  uint32_t value = static_cast<uint32_t>(zo_kesh_KESH_Seed);
  for (int i = 0; i < SEED_STEPS; ++i) value = value * RND_MULTIPLIER + RND_INCREMENT;
  zo_random_Seed = static_cast<int>(value);
  return 0;
}
