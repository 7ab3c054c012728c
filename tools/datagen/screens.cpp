// Index of this file:
// - Title panels
// - Logos
// - Icons
// - Option icons
// - Buttons
// - Rings
// - Particles
// - Whole sheets and logos

#include "datagen/screens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "datagen/pen.h"
#include "datagen/sprites.h"
#include "game/assets.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;

// Draws one board frame `scale` times larger onto a canvas, its top-left
// corner at (x, y).
template <class Draw>
void bigFrame(Canvas& dst, float x, float y, float scale, int frame, Draw draw) {
  // Size is rounded up, so a 36-unit frame at scale 3.5 makes a 126-pixel canvas. It is composited
  // at the truncated position, so negative positions crop the frame.
  int size = int(std::ceil(kBoardFrame * scale));
  Canvas tmp(size, size);
  Pen p{tmp, scale};
  draw(p, frame);
  dst.composite(tmp, int(x), int(y));
}

// Scales the base colour by 0.8 + 0.4·n, where n is four-octave noise sampled at 1/20 of the pixel
// scale.
Rgba stone(Rgba base, float x, float y, int seed) {
  float n = fbm(x * 0.05f, y * 0.05f, seed, 4);
  return shade(base, 0.8f + 0.4f * n);
}

// t = 0 gives pale gold and t = 1 deep gold; values outside 0..1 are clamped.
Rgba gold(float t) { return mix(rgb(255, 236, 150), rgb(214, 130, 30), clamp01(t)); }

// --- Title panels --------------------------------------------------------------------------------

// Frame 0: the crypt itself, built from the board's own tiles enlarged,
// lit by torches on the wall and darkened towards the edges.
void crypt(Canvas& c, int ox, int oy) {
  // Cells are 112 x 84 pixels, while each enlarged 36-unit frame is 126 pixels wide, so
  // neighbouring tiles overlap.
  const float s = 3.5f;                  // tile scale
  const float cw = 32 * s, ch = 24 * s;  // cell size
  // A small temple: wall rows on top, pillars, markers, blocks, rubble.
  static const char* map[] = {
      "WWWWWWWWWWW", "W.........W", "W.W.W.W.W.W", "W..m.BB...W", "W.WmWBBMW.W", "W...r.m...W", "W.W.W.W.WrW",
      "W.M..r...MW", "W.W.WBW.W.W", "W...mBBM..W", "W.W.W.W.W.W", "W.r.......W", "WWWWWWWWWWW",
  };
  // The map has 13 rows of 11 characters, which `rows` and `cols` must match.
  Canvas layer(1024, 1024);
  layer.clear(rgb(14, 10, 8));
  const int rows = 13, cols = 11;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      // 'W', 'B', 'r', 'm' and 'M' pick tiles; '.' and any other character give floor.
      char k = map[row][col];
      int tile = TILE_FLOOR;
      if (k == 'W') tile = TILE_WALL;
      if (k == 'B') tile = TILE_BLOCK;
      if (k == 'r') tile = TILE_RUBBLE;
      if (k == 'm') tile = TILE_MARKER;
      if (k == 'M') tile = TILE_MARKER_LIT;
      // Subtracting 18·s moves from the cell position to the top-left of a 36-unit frame; the −70
      // and −40 shift the whole grid up and left.
      float x = float(col) * cw - 70 - 18 * s, y = float(row) * ch - 40 - 18 * s;
      bigFrame(layer, x, y, s, tile, drawFloorFrame);
    }
  // Torch light: everything darkens away from the flames.
  struct Torch {
    float x, y;
  } torches[] = {{150, 160}, {512, 160}, {874, 160}, {150, 840}, {874, 840}};
  // Each pixel is scaled by a light factor. It starts at 0.12 and adds a Gaussian of peak 0.9 and
  // spread 260 per torch, with y weighted by 1.1. The sum is capped at 1.15 and multiplied by a
  // vignette that dims up to 55% once the normalised squared distance from centre passes 0.2.
  layer.darken([&](float x, float y) {
    float light = 0.12f;
    for (const Torch& t : torches) {
      float d = std::hypot(x - t.x, (y - t.y) * 1.1f);
      light += 0.9f * std::exp(-d * d / (2 * 260.0f * 260.0f));
    }
    float vx = (x - 512) / 512, vy = (y - 512) / 512;
    float vignette = 1 - 0.55f * clamp01(vx * vx + vy * vy - 0.2f);
    return std::min(1.15f, light) * vignette;
  });
  // Torches are drawn after darkening, so flames and sconces keep full brightness.
  for (const Torch& t : torches) {
    glow(layer, t.x, t.y, 240, rgb(255, 140, 40), 0.35f);
    // Sconce and flame.
    fillBox(layer, t.x, t.y + 26, 14, 8, 3, rgb(70, 50, 30), Blend::Over);
    fillBox(layer, t.x, t.y + 14, 9, 10, 2, rgb(110, 80, 40), Blend::Over);
    std::vector<Vec2> flame = {
        {t.x, t.y - 46}, {t.x + 13, t.y - 12}, {t.x + 10, t.y + 4}, {t.x - 10, t.y + 4}, {t.x - 13, t.y - 12}};
    fillPolygon(layer, flame, rgb(255, 120, 30));
    std::vector<Vec2> inner = {
        {t.x, t.y - 30}, {t.x + 7, t.y - 8}, {t.x + 5, t.y + 2}, {t.x - 5, t.y + 2}, {t.x - 7, t.y - 8}};
    fillPolygon(layer, inner, rgb(255, 230, 120));
    glow(layer, t.x, t.y - 10, 70, rgb(255, 200, 90), 0.9f);
  }
  // Copies rather than composites, so this panel fully replaces its quarter of the sheet.
  c.copyFrom(layer, 0, 0, 1024, 1024, ox, oy);
}

// Frame 2: Lou, large, lantern raised, in his own pool of light.
void louPanel(Canvas& c, int ox, int oy) {
  Canvas layer(1024, 1024);
  // Drawn at ten times size, with frame unit (18, 20) landing on (690, 640) and the glow centred
  // 60 left and 40 below that point.
  const float scale = 10.0f, x = 690, y = 640;
  glow(layer, x - 60, y + 40, 400, rgb(255, 190, 90), 0.55f);
  glow(layer, x - 60, y + 40, 200, rgb(255, 220, 150), 0.35f);
  // 2 * FRAMES_PER_ROW + 1 is row 2, column 1 of the hero sheet.
  bigFrame(layer, x - 18 * scale, y - 20 * scale, scale, 2 * FRAMES_PER_ROW + 1, drawHeroFrame);
  c.composite(layer, ox, oy);
}

// Frame 1: mummies shuffling in from both sides.
void mummyPanel(Canvas& c, int ox, int oy) {
  Canvas layer(1024, 1024);
  // The frames are row 1, column 1 and row 3, column 3 of the mummy sheet; the first starts 110
  // pixels left of the panel and is cropped.
  bigFrame(layer, -110, 420, 10.0f, 1 * FRAMES_PER_ROW + 1, drawMummyFrame);
  bigFrame(layer, 1024 - 250, 470, 10.0f, 3 * FRAMES_PER_ROW + 3, drawMummyFrame);
  c.composite(layer, ox, oy);
}

// Frame 3: the title on a stone band, centred in its frame, so that the
// title screen places it whole wherever the screen leaves room for it.
void bannerPanel(Canvas& c, int ox, int oy, const Typeface& tf) {
  Canvas layer(1024, 1024);
  // Half-sizes come from the game's MENU_BANNER_HALF_W/H, so the band matches them. The inner face
  // is inset 4 pixels across and 3 down.
  const float hw = MENU_BANNER_HALF_W, hh = MENU_BANNER_HALF_H;
  fillBox(layer, 512, 512, hw, hh, 6, rgb(52, 38, 26, 0.92f));
  fillBox(layer, 512, 512, hw - 4, hh - 3, 5, rgb(96, 72, 46, 0.95f));
  TextStyle st;
  st.size = 27;
  st.outline = 2;
  st.outlineColour = rgb(30, 18, 8);
  drawText(layer, tf, "Lantern Lou in the Shifting Crypt", 512, 521, 0.5f, st,
           [](float, float y) { return gold((y - 501) / 22); });
  c.composite(layer, ox, oy);
}

// --- Logos ---------------------------------------------------------------------------------------

void lanternEmblem(Canvas& c, float x, float y, float size, float glowReach = 2.6f) {
  // All measures are multiples of `size`, so one drawing serves every scale; `glowReach` sets the
  // outer glow radius in units of `size`. Order: outer glow, handle ring, cap, glass, inner glow,
  // flame, side bars, base.
  glow(c, x, y, size * glowReach, rgb(255, 180, 60), 0.75f);
  Rgba brass = rgb(190, 130, 40), dark = rgb(60, 36, 12);
  strokeRing(c, x, y - size * 1.25f, size * 0.35f, size * 0.1f, dark);
  strokeRing(c, x, y - size * 1.25f, size * 0.35f, size * 0.06f, brass);
  fillBox(c, x, y - size * 0.85f, size * 0.62f, size * 0.16f, size * 0.06f, dark);
  fillBox(c, x, y - size * 0.85f, size * 0.56f, size * 0.11f, size * 0.05f, brass);
  fillBox(c, x, y, size * 0.5f, size * 0.7f, size * 0.12f, dark);
  fillBox(c, x, y, size * 0.44f, size * 0.64f, size * 0.1f, rgb(255, 222, 120));
  glow(c, x, y, size * 0.9f, rgb(255, 255, 220), 0.9f);
  std::vector<Vec2> flame = {{x, y - size * 0.45f},
                             {x + size * 0.18f, y + size * 0.1f},
                             {x, y + size * 0.3f},
                             {x - size * 0.18f, y + size * 0.1f}};
  fillPolygon(c, flame, rgb(255, 150, 40));
  // The two side bars at ±0.48·size are drawn over the glass and its glow.
  for (float k : {-1.0f, 1.0f})
    strokeSegment(c, x + k * size * 0.48f, y - size * 0.66f, x + k * size * 0.48f, y + size * 0.66f, size * 0.1f, dark);
  fillBox(c, x, y + size * 0.8f, size * 0.62f, size * 0.14f, size * 0.06f, dark);
  fillBox(c, x, y + size * 0.8f, size * 0.56f, size * 0.1f, size * 0.05f, brass);
}

// Outline, shadow and glow all scale with the text size.
void titleText(Canvas& c, const Typeface& tf, const std::string& s, float x, float y, float size, float stretch) {
  TextStyle st;
  st.size = size;
  st.stretch = stretch;
  st.outline = size * 0.06f;
  st.outlineColour = rgb(46, 22, 8);
  st.shadow = size * 0.07f;
  st.glowRadius = size * 0.18f;
  st.glowColour = rgb(255, 150, 40, 0.55f);
  float cap = tf.capHeight(size);
  drawText(c, tf, s, x, y, 0.5f, st, [=](float, float py) {
    // t is 0 at the cap top (y − cap) and 1 at the baseline y.
    float t = (py - (y - cap)) / cap;
    Rgba g = gold(t);
    // A bright band across the letters, like polished metal.
    if (t > 0.42f && t < 0.5f) g = mix(g, rgb(255, 255, 230), 0.5f);
    return g;
  });
}

// --- Icons ---------------------------------------------------------------------------------------

const Rgba kIconFill = rgb(250, 240, 220), kIconRim = rgb(40, 28, 18);

// Designed on a 128-unit frame: shadow 3 units lower, rim radius 54, face 49, then a highlight and
// an inner ring.
void iconDisc(const Pen& p, Rgba face) {
  p.circle(64, 67, 54, withAlpha(rgb(0, 0, 0), 0.45f));
  p.circle(64, 64, 54, kIconRim);
  p.circle(64, 64, 49, face);
  p.ellipse(52, 44, 26, 14, withAlpha(rgb(255, 255, 255), 0.22f));
  p.ring(64, 64, 46, 2.5f, withAlpha(rgb(255, 255, 255), 0.35f));
}

void gear(const Pen& p, float cx, float cy, float r, int teeth, float toothDepth, float hole, Rgba col, Rgba rim) {
  // Signed distance, negative inside. Teeth add `toothDepth` wherever cos(angle·teeth) exceeds
  // 0.2, giving flat-topped teeth. max(outer, inner) cuts out the hole of radius `hole`.
  auto dist = [=](float x, float y) {
    float a = std::atan2(y - cy, x - cx);
    float d = std::hypot(x - cx, y - cy);
    float wave = std::cos(a * float(teeth));
    float edge = r + (wave > 0.2f ? toothDepth : 0.0f);
    float outer = d - edge;
    float inner = hole - d;
    return std::max(outer, inner);
  };
  // The bounds leave 4 units of margin beyond the tooth tips for the rim and edge smoothing.
  float ext = r + toothDepth + 4;
  // The rim is the same shape grown by 2.5 units in the rim colour; the body is painted over it.
  p.fill(
      cx - ext, cy - ext, cx + ext, cy + ext, [&](float x, float y) { return dist(x, y) - 2.5f; },
      [=](float, float) { return rim; });
  p.fill(cx - ext, cy - ext, cx + ext, cy + ext, dist, [=](float x, float y) {
    // The body darkens to 70% from its top (cy − r) to its bottom (cy + r).
    float t = clamp01((y - (cy - r)) / (2 * r));
    return mix(col, shade(col, 0.7f), t);
  });
}

// Frames with no named case are left transparent.
void drawIcon(Pen& p, int f, const Typeface& tf) {
  switch (f) {
    case IconPause:
      iconDisc(p, rgb(80, 150, 210));
      p.box(48, 64, 9, 26, 3, kIconFill);
      p.box(80, 64, 9, 26, 3, kIconFill);
      break;
    case IconQuit:
      iconDisc(p, rgb(200, 60, 50));
      p.line(44, 44, 84, 84, 14, kIconFill);
      p.line(84, 44, 44, 84, 14, kIconFill);
      break;
    case IconPlay:
    case IconResume:
      iconDisc(p, rgb(70, 170, 90));
      p.poly({{50, 38}, {92, 64}, {50, 90}}, kIconFill);
      break;
    case IconSelect:
      p.ring(64, 64, 58, 6, rgb(255, 255, 255));
      p.ring(64, 64, 51, 2, withAlpha(rgb(255, 255, 255), 0.6f));
      for (int k = 0; k < 4; ++k) {
        float a = float(k) * kPi / 2 + kPi / 4;
        p.circle(64 + std::cos(a) * 58, 64 + std::sin(a) * 58, 6, rgb(255, 255, 255));
      }
      break;
    case IconLife: {
      // Lou's lantern: one life.
      Canvas& c = p.c;
      // Drawn straight on the canvas, so frame units are scaled by p.s by hand.
      lanternEmblem(c, 64 * p.s, 70 * p.s, 40 * p.s, 1.45f);
      break;
    }
    case IconEngine: {
      iconDisc(p, rgb(60, 70, 110));
      p.poly({{34, 36}, {50, 36}, {64, 78}, {78, 36}, {94, 36}, {72, 96}, {56, 96}}, kIconFill);
      TextStyle st;
      // Text sizes are in canvas pixels, hence the ×p.s.
      st.size = 24 * p.s;
      st.tracking = 2 * p.s;
      st.outline = 2 * p.s;
      drawText(p.c, tf, kEngineName, 64 * p.s, 122 * p.s, 0.5f, st, [](float, float) { return rgb(255, 255, 255); });
      break;
    }
    case IconMaker: {
      Canvas& c = p.c;
      float s = p.s;
      fillCircle(c, 64 * s, 64 * s, 56 * s, rgb(222, 170, 60));
      fillCircle(c, 64 * s, 64 * s, 51 * s, rgb(24, 72, 82));
      strokeRing(c, 64 * s, 64 * s, 46 * s, 2 * s, rgb(222, 170, 60));
      lanternEmblem(c, 64 * s, 50 * s, 17 * s);
      TextStyle st;
      st.size = 34 * s;
      st.outline = 2 * s;
      st.outlineColour = rgb(10, 30, 34);
      drawText(c, tf, kMakerName, 64 * s, 98 * s, 0.5f, st, [](float, float) { return rgb(255, 236, 180); });
      break;
    }
    case IconBack:
      iconDisc(p, rgb(220, 150, 50));
      p.poly({{30, 64}, {62, 36}, {62, 54}, {96, 54}, {96, 74}, {62, 74}, {62, 92}}, kIconFill);
      break;
    case IconCogOuter: gear(p, 64, 64, 50, 12, 9, 36, rgb(200, 200, 210), kIconRim); break;
    case IconCogMiddle: gear(p, 64, 64, 30, 8, 6, 17, rgb(230, 180, 80), kIconRim); break;
    case IconCogHub:
      // The hub gear's hole is 4 units, and the dark dot of the same radius fills it.
      gear(p, 64, 64, 12, 6, 4, 4, rgb(210, 90, 70), kIconRim);
      p.circle(64, 64, 4, kIconRim);
      break;
    default: break;
  }
}

// --- Option icons --------------------------------------------------------------------------------

void drawOptionIcon(Pen& p, int f, const Typeface& tf) {
  // Option icons use a 68-unit frame. `dim` is half-transparent white for secondary marks. Unnamed
  // frames stay blank.
  const Rgba w = rgb(255, 255, 255), dim = rgb(255, 255, 255, 0.55f);
  switch (f) {
    case OptionBack: p.poly({{14, 34}, {34, 16}, {34, 27}, {54, 27}, {54, 41}, {34, 41}, {34, 52}}, w); break;
    case OptionSound:
      p.poly({{14, 27}, {24, 27}, {36, 16}, {36, 52}, {24, 41}, {14, 41}}, w);
      for (int k = 0; k < 3; ++k) {
        float r = 8 + float(k) * 6;
        // Three arcs of radius 8, 14 and 20, each 3.2 units thick. The cone term limits each arc
        // to within 0.8 radians of the rightward direction; multiplying by r turns that angle into
        // an arc length so the cut edge stays sharp.
        p.fill(
            36, 10, 64, 58,
            [=](float x, float y) {
              float ring = std::fabs(std::hypot(x - 36, y - 34) - r) - 1.6f;
              float cone = std::fabs(std::atan2(y - 34, x - 36)) - 0.8f;
              return std::max(ring, cone * r);
            },
            [&](float, float) { return w; });
      }
      break;
    case OptionMusic:
      p.ellipse(22, 48, 7, 5.5f, w);
      p.ellipse(46, 42, 7, 5.5f, w);
      p.line(28.3f, 47, 28.3f, 18, 3, w);
      p.line(52.3f, 41, 52.3f, 12, 3, w);
      p.poly({{27, 16}, {54, 10}, {54, 18}, {27, 24}}, w);
      break;
    case OptionScreen:
      p.box(34, 30, 21, 15, 3, w);
      p.box(34, 30, 17, 11, 1.5f, rgb(40, 60, 90));
      p.box(34, 50, 4, 5, 0, w);
      p.box(34, 55, 12, 2.5f, 1, w);
      p.poly({{20, 36}, {30, 24}, {38, 32}, {44, 26}, {48, 36}}, dim);
      break;
    case OptionInvertLeft:
    case OptionInvertRight: {
      // A stick between up and down arrows: the axis that flips.
      p.circle(30, 34, 12, dim);
      p.circle(30, 34, 7, w);
      p.poly({{30, 3}, {38, 12}, {22, 12}}, w);
      p.line(30, 11, 30, 19, 3, w);
      p.poly({{30, 65}, {38, 56}, {22, 56}}, w);
      p.line(30, 49, 30, 57, 3, w);
      TextStyle st;
      st.size = 22 * p.s;
      st.outline = 1.5f * p.s;
      st.outlineColour = rgb(0, 0, 0, 0.8f);
      drawText(p.c, tf, f == OptionInvertLeft ? "L" : "R", 54 * p.s, 42 * p.s, 0.5f, st,
               [](float, float) { return rgb(255, 255, 255); });
      break;
    }
    case OptionFramerate:
      p.fill(
          6, 10, 62, 52,
          [](float x, float y) {
            // A ring of radius 22, 5 units thick, cut away below y = 44, leaving its upper half.
            float ring = std::fabs(std::hypot(x - 34, y - 42) - 22) - 2.5f;
            return std::max(ring, y - 44.0f);
          },
          [&](float, float) { return w; });
      // Seven ticks from angle π to 2π, every 30°; with y downwards, that sweeps left, over the
      // top, to right.
      for (int k = 0; k <= 6; ++k) {
        float a = kPi + float(k) * kPi / 6;
        p.line(34 + std::cos(a) * 14, 42 + std::sin(a) * 14, 34 + std::cos(a) * 18, 42 + std::sin(a) * 18, 1.6f, w);
      }
      p.line(34, 42, 48, 27, 3, w);
      p.circle(34, 42, 4, w);
      break;
    case OptionBackdrop:
      // A sun-eye motif; the screens tile it 64 units apart, faintly.
      p.ring(34, 34, 9, 2.4f, w);
      p.circle(34, 34, 3.5f, w);
      for (int k = 0; k < 8; ++k) {
        float a = float(k) * kPi / 4;
        p.line(34 + std::cos(a) * 13, 34 + std::sin(a) * 13, 34 + std::cos(a) * 18, 34 + std::sin(a) * 18, 2, w);
      }
      p.poly({{2, 2}, {8, 2}, {2, 8}}, dim);
      p.poly({{66, 66}, {60, 66}, {66, 60}}, dim);
      break;
    default: break;
  }
}

// --- Buttons -------------------------------------------------------------------------------------

void drawButton(Pen& p, int f, const Typeface& tf) {
  // Frames 0–3 are coloured numbered buttons and 4–7 are grey arrows. Frames from 8 up are bluish:
  // 8 pause bars, 9 back arrow, 10 tick, 11 cross, and any later frame a dot.
  static const Rgba faces[4] = {rgb(70, 190, 90), rgb(220, 70, 60), rgb(70, 130, 230), rgb(240, 200, 60)};
  Rgba face = f < 4 ? faces[f] : (f < 8 ? rgb(120, 110, 100) : rgb(90, 90, 110));
  p.circle(32, 34, 28, withAlpha(rgb(0, 0, 0), 0.45f));
  p.circle(32, 32, 28, rgb(30, 24, 20));
  p.circle(32, 32, 25, face);
  p.ellipse(26, 22, 13, 7, withAlpha(rgb(255, 255, 255), 0.3f));
  const Rgba w = rgb(255, 255, 255);
  if (f < 4) {
    TextStyle st;
    st.size = 30 * p.s;
    st.outline = 2 * p.s;
    st.outlineColour = rgb(0, 0, 0, 0.6f);
    drawText(p.c, tf, std::string(1, char('1' + f)), 32 * p.s, 43 * p.s, 0.5f, st, [w](float, float) { return w; });
  } else if (f < 8) {
    // f = 4 gives −π/2, which points up because y grows down. Each later frame turns a quarter
    // clockwise.
    float a = float(f - 4) * kPi / 2 - kPi / 2;  // up, right, down, left
    auto pt = [&](float r, float da) { return Vec2{32 + std::cos(a + da) * r, 32 + std::sin(a + da) * r}; };
    // The tip is 15 units out along the direction, and the two base corners are 13 units out at
    // ±2.3 radians from it.
    p.poly({pt(15, 0), pt(13, 2.3f), pt(13, -2.3f)}, w);
  } else if (f == 8) {
    p.box(25, 32, 4, 11, 1.5f, w);
    p.box(39, 32, 4, 11, 1.5f, w);
  } else if (f == 9) {
    p.poly({{17, 32}, {31, 19}, {31, 27}, {46, 27}, {46, 37}, {31, 37}, {31, 45}}, w);
  } else if (f == 10) {
    p.line(20, 33, 28, 41, 6, w);
    p.line(28, 41, 44, 23, 6, w);
  } else if (f == 11) {
    p.line(22, 22, 42, 42, 6, w);
    p.line(42, 22, 22, 42, 6, w);
  } else {
    p.circle(32, 32, 8, w);
  }
}

// --- Rings ---------------------------------------------------------------------------------------

void drawRing(Pen& p, int f) {
  const Rgba w = rgb(255, 255, 255);
  const float cx = 128, cy = 128;
  switch (f) {
    // 60 ticks every 6°; every fifth one (every 30°) is 16 units long and twice as thick.
    case 0:  // a fine ring with ticks
      p.ring(cx, cy, 110, 3, w);
      for (int k = 0; k < 60; ++k) {
        float a = float(k) * kPi / 30, len = (k % 5 == 0) ? 16.0f : 7.0f;
        p.line(cx + std::cos(a) * 112, cy + std::sin(a) * 112, cx + std::cos(a) * (112 - len),
               cy + std::sin(a) * (112 - len), k % 5 == 0 ? 3.0f : 1.5f, w);
      }
      break;
    case 1:  // a segmented ring
      p.fill(
          0, 0, 256, 256,
          [&](float x, float y) {
            // The band spans radius 91..109. `seg` is the angular distance to the nearest 30°
            // multiple, scaled by 100 to approximate arc length at radius 100, minus 22. Removing
            // where seg < 0 leaves 12 segments with gaps about 44 units wide.
            float d = std::fabs(std::hypot(x - cx, y - cy) - 100) - 9;
            float a = std::atan2(y - cy, x - cx);
            float seg = std::fabs(std::remainder(a, kPi / 6)) * 100 - 22;
            return std::max(d, -seg);
          },
          [&](float, float) { return w; });
      p.ring(cx, cy, 84, 2, withAlpha(w, 0.7f));
      break;
    case 2:  // a ring of dots
      for (int k = 0; k < 36; ++k) {
        float a = float(k) * kPi / 18;
        // 36 dots every 10°; every third dot, one per 30°, is larger.
        p.circle(cx + std::cos(a) * 108, cy + std::sin(a) * 108, k % 3 == 0 ? 7.0f : 4.0f, w);
      }
      p.ring(cx, cy, 92, 2, withAlpha(w, 0.6f));
      break;
    case 3:  // a soft halo
      // Over blending replaces the Pen's default Add here.
      p.light(cx, cy, 126, w, 1.0f, Blend::Over);
      p.ring(cx, cy, 118, 4, withAlpha(w, 0.8f));
      break;
    default: break;
  }
}

// --- Particles -----------------------------------------------------------------------------------

// Sixteen shapes, as distances around the frame's middle (16, 16).
float shapeDistance(int k, float x, float y) {
  // Distances are in frame units and negative inside; shapes 0..14 are listed, and any other k
  // gives two discs over a downward triangle.
  float px = x - 16, py = y - 16;
  float r = std::hypot(px, py), a = std::atan2(py, px);
  auto star = [&](int points, float inner, float outer) {
    float seg = kPi / float(points);
    // t is 0 at a point and 1 midway between points. The +π/2 puts a point straight up, since y
    // grows down. The 0.8 softens the inexact distance.
    float t = std::fabs(std::remainder(a + kPi / 2, 2 * seg)) / seg;  // 0 at a point
    float edge = outer + (inner - outer) * t;
    return (r - edge) * 0.8f;
  };
  switch (k) {
    case 0: return r - 12;
    case 1: return sdBox(x, y, 16, 16, 11, 11, 1);
    case 2: return sdPolygon(x, y, {{16, 3}, {29, 27}, {3, 27}});
    case 3: return sdPolygon(x, y, {{16, 2}, {29, 16}, {16, 30}, {3, 16}});
    case 4: return star(5, 5.5f, 14);
    case 5: {
      std::vector<Vec2> hex;
      for (int i = 0; i < 6; ++i)
        hex.push_back({16 + std::cos(float(i) * kPi / 3) * 13, 16 + std::sin(float(i) * kPi / 3) * 13});
      return sdPolygon(x, y, hex);
    }
    case 6: return std::fabs(r - 10) - 3.5f;
    case 7: return std::min(sdBox(x, y, 16, 16, 4, 13, 1), sdBox(x, y, 16, 16, 13, 4, 1));
    // A disc of radius 13 with an offset disc of radius 10 removed.
    case 8: return std::max(r - 13, -(std::hypot(px - 6, py - 3) - 10));             // crescent
    case 9: return sdPolygon(x, y, {{18, 2}, {25, 14}, {14, 30}, {8, 17}});          // shard
    case 10: return std::min(r - 9, sdPolygon(x, y, {{16, 1}, {24, 12}, {8, 12}}));  // drop
    case 11: return star(4, 4, 15);
    case 12: return star(8, 8, 14);
    case 13: return sdEllipse(x, y, 16, 16, 13, 7);
    case 14: return std::min(sdSegment(x, y, 6, 6, 26, 26, 6), sdSegment(x, y, 26, 6, 6, 26, 6));
    default:
      return std::min(std::hypot(px + 5, py + 3) - 7,
                      std::min(std::hypot(px - 5, py + 3) - 7, sdPolygon(x, y, {{4, 17}, {28, 17}, {16, 29}})));
  }
}

void drawParticle(Pen& p, int f, ParticleSheet kind) {
  const Rgba w = rgb(255, 255, 255);
  // The seed depends on frame and kind, so each frame repeats between runs. Example: f = 2 with
  // int(kind) 1 gives 300 + 14 + 101 = 415.
  Rng r(uint32_t(300 + f * 7 + int(kind) * 101));
  switch (kind) {
    case ParticleSheet::FilledShapes:
      p.fill(
          0, 0, 32, 32, [f](float x, float y) { return shapeDistance(f, x, y); },
          [](float x, float y) { return shade(rgb(255, 255, 255), 1.0f - clamp01((x + y - 20) / 60) * 0.35f); });
      break;
    case ParticleSheet::OutlinedShapes:
      // Keeps a band 2.4 units wide just inside the shape's edge, where the distance runs from
      // −2.4 to 0.
      p.fill(
          0, 0, 32, 32, [f](float x, float y) { return std::fabs(shapeDistance(f, x, y) + 1.2f) - 1.2f; },
          [w](float, float) { return w; });
      break;
    case ParticleSheet::Smoke: {
      int seed = 900 + f * 13;
      p.fill(
          0, 0, 32, 32, [](float x, float y) { return std::hypot(x - 16, y - 16) - 15; },
          [=](float x, float y) {
            float d = std::hypot(x - 16, y - 16) / 15;
            float n = fbm(x * 0.18f, y * 0.18f, seed, 4);
            // Opacity fades from the centre to radius 15, scaled by the noise above a threshold,
            // giving ragged puffs.
            float a = clamp01((1 - d * d) * 1.3f) * clamp01(n * 1.6f - 0.25f);
            return Rgba{0.92f, 0.9f, 0.88f, a};
          });
      break;
    }
    case ParticleSheet::Clusters:
      // Frame f scatters 5 + f % 5 dots, so 5 to 9, each with a faint glow twice its radius.
      for (int k = 0; k < 5 + f % 5; ++k) {
        float x = r.range(6, 26), y = r.range(6, 26), rad = r.range(1.5f, 4.5f);
        p.circle(x, y, rad, w);
        p.light(x, y, rad * 2.2f, w, 0.4f);
      }
      break;
    case ParticleSheet::Stars: {
      // Frame 0 is a fixed five-point star with inner radius 6. Other frames take 4..8 points and
      // a random inner radius of 3..6.
      int points = (f == 0) ? 5 : 4 + f % 5;
      float inner = (f == 0) ? 6 : r.range(3, 6);
      p.light(16, 16, 15, w, 0.5f);
      p.fill(
          0, 0, 32, 32,
          [=](float x, float y) {
            float px = x - 16, py = y - 16, rr = std::hypot(px, py), a = std::atan2(py, px);
            float seg = kPi / float(points);
            float t = std::fabs(std::remainder(a + kPi / 2, 2 * seg)) / seg;
            return (rr - (14 + (inner - 14) * t)) * 0.8f;
          },
          [w](float, float) { return w; });
      break;
    }
  }
}

}  // namespace

// --- Whole sheets and logos ----------------------------------------------------------------------

Canvas makeMenuPanels(const Typeface& tf) {
  // Four 1024-pixel panels in a 2x2 grid: crypt top-left, mummies top-right, Lou bottom-left,
  // banner bottom-right.
  Canvas c(2048, 2048);
  crypt(c, 0, 0);
  mummyPanel(c, 1024, 0);
  louPanel(c, 0, 1024);
  bannerPanel(c, 1024, 1024, tf);
  return c;
}

Canvas makeDesktopIcon(int size) {
  Canvas c(size, size);
  // The design is on a 128-unit square; for the 48-pixel size, s is 0.375.
  const float s = float(size) / 128;
  fillCircle(c, 64 * s, 64 * s, 62 * s, rgb(222, 170, 60));
  fillCircle(c, 64 * s, 64 * s, 57 * s, rgb(24, 72, 82));
  strokeRing(c, 64 * s, 64 * s, 51 * s, 2.5f * s, rgb(222, 170, 60));
  lanternEmblem(c, 64 * s, 74 * s, 30 * s, 1.6f);
  return c;
}

Canvas makeGameLogo(const Typeface& tf) {
  Canvas c(1024, 512);
  glow(c, 512, 250, 420, rgb(255, 150, 50), 0.35f);
  lanternEmblem(c, 118, 200, 60);
  // The title fills the width beside the lantern, the subtitle the band below.
  constexpr float kTitleRoom = 780, kSubtitleRoom = 820;
  // Shrinks the title so its width at stretch 0.92 fits 780 pixels, never above 230. Example: a
  // width of 1000 at 230 gives 179.4.
  float titleSize = std::min(230.0f, 230.0f * kTitleRoom / tf.width(kGameTitle, 230, 0.92f));
  titleText(c, tf, kGameTitle, 596, 270, titleSize, 0.92f);
  TextStyle st;
  // The same fit for the subtitle: 820 pixels of room, size at most 92.
  st.size = std::min(92.0f, 92.0f * kSubtitleRoom / tf.width(kGameSubtitle, 92));
  st.outline = 5;
  st.outlineColour = rgb(30, 16, 6);
  st.shadow = 6;
  st.glowRadius = 14;
  st.glowColour = rgb(120, 200, 255, 0.45f);
  drawText(c, tf, kGameSubtitle, 560, 410, 0.5f, st,
           [](float, float y) { return mix(rgb(230, 245, 255), rgb(120, 170, 210), clamp01((y - 345) / 70)); });
  return c;
}

Canvas makeMakerLogo(const Typeface& tf) {
  Canvas c(1024, 1024);
  const float cx = 512, cy = 480;
  fillCircle(c, cx, cy + 14, 420, rgb(0, 0, 0, 0.4f));
  fillCircle(c, cx, cy, 420, rgb(222, 170, 60));
  fillShape(
      c, 0, 0, 1024, 1024, [=](float x, float y) { return sdCircle(x, y, cx, cy, 396); },
      [=](float x, float y) {
        // The teal gradient is centred 120 pixels above the disc's centre and darkens outward over
        // 600 pixels.
        float d = std::hypot(x - cx, y - cy + 120) / 600;
        return mix(rgb(36, 104, 116), rgb(12, 40, 48), clamp01(d));
      });
  strokeRing(c, cx, cy, 372, 8, rgb(222, 170, 60));
  // 24 studs every 15° at radius 408, between the inner face's edge at 396 and the gold disc's
  // edge at 420.
  for (int k = 0; k < 24; ++k) {
    float a = float(k) * kPi / 12;
    fillCircle(c, cx + std::cos(a) * 408, cy + std::sin(a) * 408, 6, rgb(120, 80, 20));
  }
  lanternEmblem(c, cx, cy - 150, 110);
  TextStyle st;
  st.size = 300;
  st.outline = 10;
  st.outlineColour = rgb(10, 30, 34);
  st.shadow = 10;
  drawText(c, tf, kMakerName, cx, cy + 210, 0.5f, st,
           [](float, float y) { return mix(rgb(255, 244, 210), rgb(236, 190, 100), clamp01((y - 420) / 260)); });
  TextStyle sub;
  sub.size = 84;
  sub.tracking = 28;
  sub.outline = 4;
  sub.outlineColour = rgb(10, 30, 34);
  drawText(c, tf, kMakerSubtitle, cx, cy + 320, 0.5f, sub, [](float, float) { return rgb(222, 170, 60); });
  return c;
}

Canvas makeIcons(const Typeface& tf) {
  Canvas c(512, 512);
  // 16 frames of 128 at 4 per row exactly fill 512 x 512; each frame is drawn at twice size and
  // shrunk.
  drawFrames(c, 128, 128, 16, 4, 2, [&](Pen& p, int f) { drawIcon(p, f, tf); });
  return c;
}

Canvas makeOptionIcons(const Typeface& tf) {
  // A 7 x 7 grid of 68-pixel frames, 476 pixels square, drawn at three times size.
  Canvas c(68 * 7, 68 * 7);
  drawFrames(c, 68, 68, 49, 7, 3, [&](Pen& p, int f) { drawOptionIcon(p, f, tf); });
  return c;
}

Canvas makeButtons(const Typeface& tf) {
  Canvas c(256, 256);
  // 16 frames of 64 at 4 per row fill 256 x 256.
  drawFrames(c, 64, 64, 16, 4, 3, [&](Pen& p, int f) { drawButton(p, f, tf); });
  return c;
}

Canvas makeRings() {
  Canvas c(512, 512);
  // 4 frames of 256 in 2 rows of 2; drawRing's signature fits drawFrames directly.
  drawFrames(c, 256, 256, 4, 2, 2, drawRing);
  return c;
}

Canvas makeScoreboard() {
  Canvas c(256, 256);
  // Scale 1: the tablet is drawn straight onto the sheet, with no supersampling.
  Pen p{c, 1};
  // A stone tablet with a carved frame; the scores sit on its dark face.
  p.box(128, 132, 124, 120, 14, rgb(0, 0, 0, 0.45f));
  p.fill(
      0, 0, 256, 256, [](float x, float y) { return sdBox(x, y, 128, 128, 122, 118, 12); },
      [](float x, float y) { return stone(rgb(150, 124, 90), x, y, 77); });
  p.box(128, 128, 110, 106, 8, rgb(60, 44, 30));
  p.fill(
      0, 0, 256, 256, [](float x, float y) { return sdBox(x, y, 128, 128, 106, 102, 6); },
      [](float x, float y) { return mix(rgb(36, 28, 24, 0.92f), rgb(22, 16, 14, 0.92f), clamp01(y / 256)); });
  for (float x : {26.0f, 230.0f})
    for (float y : {26.0f, 230.0f}) {
      p.circle(x, y, 6, rgb(222, 170, 60));
      p.circle(x, y, 2.5f, rgb(120, 80, 20));
    }
  p.line(40, 52, 216, 52, 2, rgb(222, 170, 60, 0.7f));
  return c;
}

Canvas makeParticles(ParticleSheet kind) {
  Canvas c(128, 128);
  // 16 frames of 32 in a 4 x 4 grid, each drawn at four times size.
  drawFrames(c, 32, 32, 16, 4, 4, [kind](Pen& p, int f) { drawParticle(p, f, kind); });
  return c;
}

}  // namespace datagen
