/*
 * Builds the two bitmap font pictures. `makeBandwidthFont` walks a 16-column grid of cells. Cells
 * in the button range get pad or key-cap glyphs built from circles, boxes and labels. Cells below
 * 95 get a character from the typeface, narrowed step by step until its ink and rim fit the
 * advance from layout.h's table, then centred in that room. `makeDefaultFont` uses the same
 * narrowing at a small size for a one-row strip and clips each glyph to its inner columns. Letters
 * are painted white.
 */
#include "datagen/fonts.h"

#include <algorithm>
#include <string>

namespace datagen {

namespace {

// Letters: em box of about 34 pixels, capitals centred on the cell's middle
// row so the 44-unit text band the renderer aligns by holds every glyph.
constexpr float kLetterPixelHeight = 44.0f;
// Row inside the cell where each glyph's baseline lands, since the vertical offset is `cy + 45 -
// base`.
constexpr int kLetterBaseline = 45;
// Radius by which the body is dilated to form the dark rim; the rim's width counts toward the
// fitted width.
constexpr float kLetterOutline = 1.5f;
constexpr int kLetterGap = 1;  // blank columns kept between neighbours

// On a mask with no ink, x0 stays at the width and x1 at 0, so callers treat `x1 <= x0` as "no
// ink".
struct InkBox {
  int x0, x1;  // columns holding ink, [x0, x1)
};

InkBox inkColumns(const Mask& m) {
  // The bounds start inverted so the first inked pixel sets both; coverage above 0.002 counts as
  // ink.
  InkBox b{m.width(), 0};
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x)
      if (m.at(x, y) > 0.002f) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x + 1);
      }
  return b;
}

// A character's glyph with its rim, narrowed until it fits `room` columns.
Mask fittedLetter(const Typeface& tf, int code, int room, Mask* fill, int* baselineRow) {
  // Each attempt renders at full height with a horizontal stretch. When the rim is too wide, the
  // stretch shrinks by room/width and a further 2%, so rounding does not leave it one column over.
  // Example: room 20 and width 25 give 1.0 × 0.8 × 0.98 = 0.784. After 12 misses it falls back to
  // 1x1 masks and baseline 0.
  float stretch = 1.0f;
  for (int attempt = 0; attempt < 12; ++attempt) {
    int base = 0;
    std::string s(1, char(code));
    Mask body = tf.line(s, kLetterPixelHeight, 3, &base, stretch);
    Mask rim = body.dilated(kLetterOutline);
    InkBox box = inkColumns(rim);
    int w = box.x1 - box.x0;
    // An inkless result is accepted at once, because there is nothing to narrow.
    if (w <= room || box.x1 <= box.x0) {
      *fill = body;
      *baselineRow = base;
      return rim;
    }
    stretch *= float(room) / float(w) * 0.98f;
  }
  *fill = Mask(1, 1);
  *baselineRow = 0;
  return Mask(1, 1);
}

void drawLetter(Canvas& c, const Typeface& tf, int cell) {
  // Cell n is character 32 + n. Cell 0 and any code whose advance is 1 or less (0 outside the
  // table) draw nothing.
  int code = 32 + cell;
  int adv = fontAdvance(code);
  int room = adv - kLetterGap;
  if (cell == 0 || room <= 0) return;
  Mask fill(1, 1);
  int base = 0;
  Mask rim = fittedLetter(tf, code, room, &fill, &base);
  InkBox box = inkColumns(rim);
  if (box.x1 <= box.x0) return;
  // Top-left of the cell in the grid. Example with 64-pixel cells: cell 17 is column 1, row 1, so
  // it starts at (64, 64).
  int cx = (cell % kGlyphColumns) * kGlyphCell, cy = (cell / kGlyphColumns) * kGlyphCell;
  // The ink sits in the middle of the room its advance gives it.
  int left = kGlyphInkLeft + (room - (box.x1 - box.x0)) / 2;
  // These offsets shift the mask so its first ink column lands at `left` and its baseline row
  // lands on row 45 of the cell.
  int ox = cx + left - box.x0, oy = cy + kLetterBaseline - base;
  // Nothing may spill into the cells around this one.
  auto inCell = [cx, cy](float x, float y) {
    return x >= float(cx) && y >= float(cy) && x < float(cx + kGlyphCell) && y < float(cy + kGlyphCell);
  };
  // The rim goes down first in a dark colour, and the fill goes over it, so only the dilated
  // margin stays dark.
  c.paintMask(rim, ox, oy, [&](float x, float y) { return inCell(x, y) ? rgb(20, 14, 10) : Rgba{0, 0, 0, 0}; });
  // Letters are white so the renderer's colour tints them; a faint fall
  // towards the baseline gives them a carved look.
  c.paintMask(fill, ox, oy, [&](float x, float y) {
    // t runs from 0 at 26 rows above the baseline to 1 at the baseline, shading the lower part
    // towards the second colour.
    float t = clamp01((y - float(cy + kLetterBaseline - 26)) / 26.0f);
    return inCell(x, y) ? mix(rgb(255, 255, 255), rgb(222, 214, 200), t) : Rgba{0, 0, 0, 0};
  });
}

// --- Button glyphs -------------------------------------------------------------------------------

// Button glyphs are centred in what is left of the cell after the ink margin.
constexpr float kGlyphMidX = (kGlyphInkLeft + kGlyphCell) / 2.0f;
// With kGlyphInkLeft 10 and a 64-pixel cell, the centre is (37, 32) inside the cell.
constexpr float kGlyphMidY = kGlyphCell / 2.0f;

// Carries the canvas and the cell origin; mx/my give the glyph centre in canvas pixels.
struct Cell {
  Canvas& c;
  float x0, y0;  // top-left of the cell
  float mx() const { return x0 + kGlyphMidX; }
  float my() const { return y0 + kGlyphMidY; }
};

// Moves the baseline half a cap height below y, so capitals sit centred on (x, y).
void label(Cell k, const Typeface& tf, const std::string& s, float x, float y, float size, Rgba col) {
  TextStyle st;
  st.size = size;
  float cap = tf.capHeight(size);
  drawText(k.c, tf, s, x, y + cap * 0.5f, 0.5f, st, [col](float, float) { return col; });
}

// Face buttons in a diamond: bottom (1), right (2), left (3), top (4);
// lit = 0 draws them all alike (the blink picture).
void faceButtons(Cell k, const Typeface& tf, int lit) {
  // The four buttons sit 14.5 pixels from the centre. Each gets a shadow 1.5 lower, a body and a
  // highlight. Only the lit one gets its colour, a brighter highlight and its number.
  struct B {
    float dx, dy;
    Rgba col;
    const char* name;
  } bs[4] = {{0, 14.5f, rgb(70, 200, 90), "1"},
             {14.5f, 0, rgb(230, 70, 60), "2"},
             {-14.5f, 0, rgb(70, 130, 240), "3"},
             {0, -14.5f, rgb(245, 205, 60), "4"}};
  for (int i = 0; i < 4; ++i) {
    float x = k.mx() + bs[i].dx, y = k.my() + bs[i].dy;
    bool on = (lit == i + 1);
    // The order is shadow, body, highlight: each later circle covers part of the one before.
    fillCircle(k.c, x, y + 1.5f, 10.0f, rgb(15, 12, 10));
    fillCircle(k.c, x, y, 9.5f, on ? bs[i].col : rgb(70, 66, 62));
    fillCircle(k.c, x - 2.5f, y - 2.5f, 3.0f, withAlpha(rgb(255, 255, 255), on ? 0.45f : 0.15f));
    if (on) label(k, tf, bs[i].name, x, y, 15, rgb(255, 255, 255));
  }
}

// x is the bumper's centre; its shadow sits 2 pixels lower and slightly larger.
void bumper(Cell k, float x, bool on, const Typeface& tf, const char* name) {
  float y = k.my();
  fillBox(k.c, x, y + 2, 12.5f, 12, 5, rgb(15, 12, 10));
  fillBox(k.c, x, y, 12, 11.5f, 5, on ? rgb(240, 170, 60) : rgb(80, 76, 70));
  fillBox(k.c, x, y - 5, 10, 3.5f, 2, withAlpha(rgb(255, 255, 255), on ? 0.35f : 0.12f));
  label(k, tf, name, x, y, 20, on ? rgb(40, 20, 0) : rgb(180, 175, 165));
}

void stick(Cell k, const Typeface& tf, const char* name) {
  fillCircle(k.c, k.mx(), k.my() + 2, 21.5f, rgb(15, 12, 10));
  fillCircle(k.c, k.mx(), k.my(), 21, rgb(60, 58, 56));
  fillCircle(k.c, k.mx(), k.my(), 14, rgb(150, 200, 240));
  strokeRing(k.c, k.mx(), k.my(), 14, 1.5f, rgb(40, 60, 90));
  label(k, tf, name, k.mx(), k.my(), 20, rgb(20, 30, 50));
}

// The cross pad; arm 0 none, 1 up, 2 down, 3 left, 4 right lit.
void dpad(Cell k, int lit) {
  float x = k.mx(), y = k.my();
  fillBox(k.c, x, y + 2, 8.5f, 23.5f, 3, rgb(15, 12, 10));
  fillBox(k.c, x, y + 2, 23.5f, 8.5f, 3, rgb(15, 12, 10));
  Rgba body = rgb(70, 66, 62), on = rgb(245, 215, 90);
  fillBox(k.c, x, y, 8, 23, 3, body);
  fillBox(k.c, x, y, 23, 8, 3, body);
  struct A {
    float dx, dy;
  } arms[4] = {{0, -15}, {0, 15}, {-15, 0}, {15, 0}};
  if (lit >= 1) fillBox(k.c, x + arms[lit - 1].dx, y + arms[lit - 1].dy, 7, 7, 2, on);
  for (int i = 0; i < 4; ++i) {
    // Arrows sit 5% further out than the arm centres, and each triangle points outward along its
    // arm.
    float ax = x + arms[i].dx * 1.05f, ay = y + arms[i].dy * 1.05f;
    float s = 3.6f;
    std::vector<Vec2> tri;
    if (i == 0) tri = {{ax, ay - s}, {ax - s, ay + s * 0.6f}, {ax + s, ay + s * 0.6f}};
    if (i == 1) tri = {{ax, ay + s}, {ax - s, ay - s * 0.6f}, {ax + s, ay - s * 0.6f}};
    if (i == 2) tri = {{ax - s, ay}, {ax + s * 0.6f, ay - s}, {ax + s * 0.6f, ay + s}};
    if (i == 3) tri = {{ax + s, ay}, {ax - s * 0.6f, ay - s}, {ax - s * 0.6f, ay + s}};
    // The lit arm's arrow turns dark brown so it stays visible on the yellow square.
    fillPolygon(k.c, tri, lit == i + 1 ? rgb(60, 40, 0) : rgb(25, 22, 20));
  }
}

void keyCap(Cell k, const Typeface& tf, const char* letter) {
  float x = k.mx(), y = k.my();
  fillBox(k.c, x, y + 2, 21, 20, 6, rgb(15, 12, 10));
  fillBox(k.c, x, y + 1, 20, 19, 6, rgb(120, 112, 100));
  fillBox(k.c, x, y - 2, 16, 14.5f, 5, rgb(238, 232, 220));
  label(k, tf, letter, x, y - 2, 26, rgb(30, 24, 18));
}

// The cell origin is found the same way as for letters.
void drawButtonGlyph(Canvas& c, const Typeface& tf, int cell) {
  Cell k{c, float((cell % kGlyphColumns) * kGlyphCell), float((cell / kGlyphColumns) * kGlyphCell)};
  static const char* keys = "JKLIUOQEFWSAD";
  // `keys` holds 13 letters, one per cell 112..124 in order: cell 112 is J, cell 124 is D.
  if (cell >= 112 && cell <= 124) {
    char s[2] = {keys[cell - 112], 0};
    keyCap(k, tf, s);
    return;
  }
  // Cells 96..99 light one face button each, and 100/101 light one bumper. 109 and 110 show all
  // parts unlit. Other cells in the range stay blank.
  switch (cell) {
    case 96: faceButtons(k, tf, 1); break;
    case 97: faceButtons(k, tf, 2); break;
    case 98: faceButtons(k, tf, 3); break;
    case 99: faceButtons(k, tf, 4); break;
    case 100:
      bumper(k, k.mx() - 13, true, tf, "L");
      bumper(k, k.mx() + 13, false, tf, "R");
      break;
    case 101:
      bumper(k, k.mx() - 13, false, tf, "L");
      bumper(k, k.mx() + 13, true, tf, "R");
      break;
    case 102: stick(k, tf, "L"); break;
    case 103: stick(k, tf, "R"); break;
    case 104: dpad(k, 0); break;
    case 105: dpad(k, 1); break;
    case 106: dpad(k, 2); break;
    case 107: dpad(k, 3); break;
    case 108: dpad(k, 4); break;
    case 109: faceButtons(k, tf, 0); break;
    case 110:
      bumper(k, k.mx() - 13, false, tf, "L");
      bumper(k, k.mx() + 13, false, tf, "R");
      break;
    default: break;
  }
}

}  // namespace

// The picture is 16 cells wide and kGlyphCells / 16 rows tall; for example, 128 cells at 64 pixels
// make 1024 x 512. The button range is checked first. Cells past 94 and outside that range stay
// empty.
Canvas makeBandwidthFont(const Typeface& tf) {
  Canvas c(kGlyphColumns * kGlyphCell, (kGlyphCells / kGlyphColumns) * kGlyphCell);
  for (int cell = 0; cell < kGlyphCells; ++cell) {
    if (cell >= KESH_BUTTON_CELL_FIRST && cell <= KESH_BUTTON_CELL_LAST)
      drawButtonGlyph(c, tf, cell);
    else if (cell < 95)
      drawLetter(c, tf, cell);
  }
  return c;
}

Canvas makeDefaultFont(const Typeface& tf) {
  // Each 10-pixel cell leaves columns 0 and 9 clear, so 8 columns of room remain. The first cell
  // (space) and the last cell are not drawn.
  constexpr float kPixelHeight = 15.0f;
  constexpr int kBaseline = 12;
  constexpr int kRoom = kDefaultFontCellW - 2;
  Canvas c(GRAPHICS_DEFAULT_FONT_CELLS * kDefaultFontCellW, kDefaultFontH);
  for (int cell = 1; cell < GRAPHICS_DEFAULT_FONT_CELLS - 1; ++cell) {
    std::string s(1, char(32 + cell));
    float stretch = 1.0f;
    Mask m(1, 1);
    int base = 0;
    InkBox box{0, 0};
    // This is the same narrowing as for the large font, but with no rim. After 12 misses it keeps
    // the last rendering, and the clip below trims it.
    for (int attempt = 0; attempt < 12; ++attempt) {
      m = tf.line(s, kPixelHeight, 2, &base, stretch);
      box = inkColumns(m);
      if (box.x1 - box.x0 <= kRoom) break;
      stretch *= float(kRoom) / float(box.x1 - box.x0) * 0.98f;
    }
    // A glyph with no ink is skipped.
    if (box.x1 <= box.x0) continue;
    // Example: 6 inked columns give left = 1 + 1 = 2.
    int left = 1 + (kRoom - (box.x1 - box.x0)) / 2;
    int ox = cell * kDefaultFontCellW + left - box.x0, oy = kBaseline - base;
    // Clip to the glyph's own columns: the edge columns stay clear.
    Mask clipped(m.width(), m.height());
    for (int y = 0; y < m.height(); ++y)
      for (int x = 0; x < m.width(); ++x) {
        int tx = ox + x - cell * kDefaultFontCellW;
        if (tx >= 1 && tx <= kRoom) clipped.ref(x, y) = m.at(x, y);
      }
    c.paintMask(clipped, ox, oy, rgb(255, 255, 255));
  }
  return c;
}

}  // namespace datagen
