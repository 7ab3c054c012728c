// Index of this file:
// - Themes
// - Floor tiles
// - Items and effects
// - Lou
// - Mummy
// - Single frames and whole sheets

#include "datagen/sprites.h"

#include <cmath>
#include <functional>
#include <vector>

#include "datagen/pen.h"

namespace datagen {

namespace {

constexpr int kSuper = 4;               // supersampling of the board frames
constexpr float kFigureOutline = 0.8f;  // frame units of dark rim round Lou and the mummies
constexpr float kPi = 3.14159265f;

Canvas boardSheet() {
  return Canvas(kBoardFrame * kBoardColumns, kBoardFrame * ((kBoardFrames + kBoardColumns - 1) / kBoardColumns));
}

// --- Themes --------------------------------------------------------------------------------------

struct Theme {
  Rgba floor, grout, wallTop, wallFront, accent;
  int seed;
};

const Theme& theme(int i) {
  static const Theme themes[THEMES] = {
      {rgb(156, 124, 84), rgb(62, 46, 30), rgb(196, 160, 108), rgb(112, 80, 50), rgb(255, 205, 90), 11},   // sandstone
      {rgb(112, 112, 118), rgb(40, 40, 46), rgb(158, 158, 166), rgb(78, 78, 88), rgb(120, 210, 255), 23},  // granite
      {rgb(146, 82, 60), rgb(58, 28, 20), rgb(186, 110, 78), rgb(104, 52, 36), rgb(255, 150, 70), 37},     // red clay
      {rgb(88, 114, 78), rgb(32, 44, 28), rgb(128, 152, 104), rgb(62, 82, 50), rgb(170, 255, 120), 41},    // moss
      {rgb(74, 90, 126), rgb(26, 32, 50), rgb(108, 128, 168), rgb(46, 56, 88), rgb(130, 190, 255), 53},    // slate
      {rgb(106, 80, 126), rgb(40, 28, 52), rgb(148, 116, 168), rgb(68, 48, 90), rgb(235, 150, 255), 67},   // amethyst
      {rgb(84, 72, 60), rgb(30, 24, 20), rgb(128, 108, 78), rgb(58, 48, 38), rgb(255, 175, 70), 79},       // basalt
  };
  return themes[i];
}

// Stone texture: the base colour varied by noise, with a warm cast as if
// lit by torches.
Rgba stone(Rgba base, float x, float y, int seed, float amount = 0.22f) {
  float n = fbm(x * 0.22f, y * 0.22f, seed, 3);
  float speck = hashUnit(int(x * 2), int(y * 2), seed + 5);
  float f = 1.0f + (n - 0.5f) * 2 * amount + (speck > 0.93f ? -0.08f : 0.0f);
  Rgba c = shade(base, f);
  c.r = clamp01(c.r * 1.04f);
  return c;
}

// --- Floor tiles ---------------------------------------------------------------------------------

constexpr float kFloorTop = 12;  // the cell's floor: frame rows 12..35
// Floors lie in the walls' shadow: darker than the walls' lit tops, so
// what can be walked on reads at a glance.
constexpr float kFloorDim = 0.66f;
// A raised tile in the row below covers a cell's frame rows 24 and down,
// so whatever marks a floor cell sits above that line.
constexpr float kMarkerY = 18.5f;
// Figures stand with their feet a little above that line too.
constexpr float kHeroLift = 2.5f, kMummyLift = 3.5f;

void floorBase(const Pen& p, const Theme& th) {
  p.box(18, 24, 18, 12, 0, th.grout);
  // One flagstone per cell, bevelled: lit from the upper left.
  p.fill(
      0, kFloorTop, 36, 36, [](float x, float y) { return sdBox(x, y, 18, 24.2f, 15.4f, 11.2f, 1.8f); },
      [&](float x, float y) {
        Rgba c = stone(shade(th.floor, kFloorDim), x, y, th.seed);
        float edge = std::min(std::min(x - 2.6f, 33.4f - x), std::min(y - 13.0f, 35.4f - y));
        if (edge < 1.2f) c = shade(c, (x - 2.6f < 1.2f || y - 13.0f < 1.2f) ? 1.18f : 0.78f);
        return c;
      });
}

void floorCracks(const Pen& p, const Theme& th, int seed) {
  Rng r{uint32_t(seed)};
  for (int i = 0; i < 2; ++i) {
    float x = r.range(7, 29), y = r.range(17, 31);
    float a = r.range(0, 2 * kPi);
    float len = r.range(3, 6);
    float x2 = x + std::cos(a) * len, y2 = y + std::sin(a) * len * 0.7f;
    p.line(x, y, x2, y2, 0.5f, withAlpha(th.grout, 0.55f));
    p.line(x2, y2, x2 + r.range(-3, 3), y2 + r.range(-2, 2), 0.4f, withAlpha(th.grout, 0.45f));
  }
}

void wallTile(const Pen& p, const Theme& th) {
  // Front face, rows 24..35: two courses of dressed blocks.
  p.fill(
      0, 24, 36, 36, [](float x, float y) { return sdBox(x, y, 18, 30, 18, 6, 0); },
      [&](float x, float y) {
        Rgba c = stone(th.wallFront, x, y, th.seed + 3, 0.18f);
        bool mortar = std::fabs(y - 30) < 0.55f || (y < 30 && std::fabs(x - 11) < 0.5f) ||
                      (y >= 30 && std::fabs(x - 25) < 0.5f) || y > 35.2f;
        if (mortar) c = shade(th.wallFront, 0.45f);
        return shade(c, 1.05f - (y - 24) * 0.03f);
      });
  // Top face, rows 0..23: big slabs, bevelled, lit at the front edge.
  p.fill(
      0, 0, 36, 24, [](float x, float y) { return sdBox(x, y, 18, 12, 18, 12, 0); },
      [&](float x, float y) {
        Rgba top = shade(th.wallTop, 1.08f);
        Rgba c = stone(top, x, y, th.seed + 7, 0.2f);
        bool joint = std::fabs(y - 11.5f) < 0.5f || (y < 11.5f && std::fabs(x - 20) < 0.5f) ||
                     (y > 11.5f && std::fabs(x - 7) < 0.5f);
        bool lowerEdge = (y > 10.5f && y < 11.0f) || (y < 11.5f && x > 20.5f && x < 21.2f) ||
                         (y > 11.5f && x > 7.5f && x < 8.2f) || (y > 22.5f && y < 23.0f);
        if (joint) return shade(top, 0.55f);
        if (lowerEdge) return shade(c, 1.18f);
        if (y > 23.0f) return shade(c, 1.32f);
        if (x < 0.8f || x > 35.2f) return shade(c, 0.75f);
        return c;
      });
}

void blockTile(const Pen& p, const Theme& th, int themeIndex) {
  // A carved slab raised 8 units: its top (rows 4..27) comes down to the
  // floor when it sinks, its front (rows 28..35) shows while it stands.
  Rgba slab = mix(rgb(214, 178, 112), th.accent, 0.18f);
  Rgba front = shade(slab, 0.55f);
  p.box(18, 32, 17.5f, 4, 0.5f, front);
  p.line(1, 31.5f, 35, 31.5f, 0.6f, shade(front, 0.75f));
  p.fill(
      0, 4, 36, 28, [](float x, float y) { return sdBox(x, y, 18, 16, 17.5f, 12, 1.2f); },
      [&](float x, float y) {
        Rgba c = stone(slab, x, y, 90 + themeIndex, 0.14f);
        float l = x - 0.5f, t = y - 4, r = 35.5f - x, b = 28 - y;
        if (std::min(l, t) < 1.6f && std::min(l, t) <= std::min(r, b))
          c = shade(c, 1.2f);
        else if (std::min(r, b) < 1.6f)
          c = shade(c, 0.8f);
        return c;
      });
  // The carving: a sunken border and an eye-and-sun glyph.
  Rgba cut = shade(slab, 0.45f), lit = shade(slab, 1.25f);
  auto groove = [&](float ax, float ay, float bx, float by, float t) {
    p.line(ax, ay + 0.5f, bx, by + 0.5f, t, withAlpha(lit, 0.8f));
    p.line(ax, ay, bx, by, t, cut);
  };
  groove(4.5f, 7.5f, 31.5f, 7.5f, 0.7f);
  groove(4.5f, 24.5f, 31.5f, 24.5f, 0.7f);
  groove(4.5f, 7.5f, 4.5f, 24.5f, 0.7f);
  groove(31.5f, 7.5f, 31.5f, 24.5f, 0.7f);
  p.ring(18, 16, 4.2f, 0.9f, cut);
  p.circle(18, 16, 1.6f, cut);
  for (int k = 0; k < 8; ++k) {
    float a = float(k) * kPi / 4;
    groove(18 + std::cos(a) * 5.8f, 16 + std::sin(a) * 5.8f, 18 + std::cos(a) * 7.6f, 16 + std::sin(a) * 7.6f, 0.7f);
  }
}

void rubbleTile(const Pen& p, const Theme& th, int seed) {
  floorBase(p, th);
  p.ellipse(18, 29, 16, 6.5f, withAlpha(rgb(0, 0, 0), 0.4f));
  Rng r{uint32_t(seed)};
  // Pale broken stone, lighter than any floor it lies on.
  Rgba rock = mix(th.wallTop, rgb(196, 188, 172), 0.6f);
  // Broken blocks heaped up, the farther ones first.
  struct Boulder {
    float x, y, rad;
  } boulders[] = {{28, 18, 4.8f}, {7.5f, 17.5f, 4.8f}, {17.5f, 18.5f, 7}, {10, 26, 7}, {26, 27, 7.5f}, {18, 31, 5.2f}};
  for (const Boulder& b : boulders) {
    std::vector<Vec2> pts;
    int n = 5 + r.below(3);
    float a0 = r.range(0, 1);
    for (int k = 0; k < n; ++k) {
      float a = a0 + float(k) * 2 * kPi / float(n) + r.range(-0.2f, 0.2f);
      float rr = b.rad * r.range(0.75f, 1.05f);
      pts.push_back({b.x + std::cos(a) * rr, b.y + std::sin(a) * rr * 0.8f});
    }
    Rgba base = shade(rock, r.range(0.8f, 1.1f));
    std::vector<Vec2> side = pts;
    for (Vec2& v : side) v.y += 2.2f;
    p.poly(side, shade(base, 0.45f));
    p.poly(pts, base);
    std::vector<Vec2> top = pts;
    for (Vec2& v : top) {
      v.x = b.x + (v.x - b.x) * 0.62f - b.rad * 0.12f;
      v.y = b.y + (v.y - b.y) * 0.55f - b.rad * 0.22f;
    }
    p.poly(top, shade(base, 1.22f));
    p.line(pts[0].x, pts[0].y, pts[1].x, pts[1].y, 0.5f, withAlpha(shade(base, 0.4f), 0.8f));
  }
  for (int k = 0; k < 12; ++k) {
    float x = r.range(4, 32), y = r.range(20, 35);
    p.circle(x, y + 0.6f, r.range(0.6f, 1.2f), shade(rock, 0.4f));
    p.circle(x, y, r.range(0.5f, 1.0f), shade(rock, 0.95f));
  }
}

void markerTile(const Pen& p, const Theme& th, bool lit) {
  floorBase(p, th);
  // A bronze plate set into the floor with a sun rune, high in the cell
  // so a wall in the row below never hides it. Unlit it is bronze gone
  // green, a colour no floor has; lit it glows gold in the theme's light.
  const float cy = kMarkerY;
  Rgba plate = lit ? rgb(178, 142, 70) : rgb(70, 150, 136);
  p.box(18, cy + 0.8f, 12.5f, 7.6f, 2.5f, rgb(16, 12, 8));
  p.box(18, cy, 12, 7, 2.2f, shade(plate, 1.25f));
  p.box(18, cy + 0.5f, 11, 6.2f, 2, plate);
  Rgba rune = lit ? mix(th.accent, rgb(255, 255, 255), 0.5f) : mix(rgb(40, 32, 24), th.accent, 0.22f);
  if (lit) {
    p.light(18, cy, 18, th.accent, 0.95f);
    p.light(18, cy, 8, rgb(255, 255, 230), 0.6f);
  }
  p.ring(18, cy, 3.4f, 1.1f, rune);
  p.circle(18, cy, 1.2f, rune);
  for (int k = 0; k < 4; ++k) {
    float a = float(k) * kPi / 2 + kPi / 4;
    p.line(18 + std::cos(a) * 4.8f, cy + std::sin(a) * 3.2f, 18 + std::cos(a) * 8.4f, cy + std::sin(a) * 4.6f, 1.0f,
           rune);
  }
  if (lit) p.light(18, cy, 6, rgb(255, 255, 255), 0.5f);
}

void drawTile(const Pen& p, int frame) {
  int t = frame / kBoardColumns, tile = frame % kBoardColumns;
  const Theme& th = theme(t);
  switch (tile) {
    case TILE_FLOOR: floorBase(p, th); break;
    case TILE_BLOCK: blockTile(p, th, t); break;
    case TILE_RUBBLE: rubbleTile(p, th, 500 + t); break;
    case TILE_MARKER: markerTile(p, th, false); break;
    case TILE_MARKER_LIT: markerTile(p, th, true); break;
    case TILE_WALL: wallTile(p, th); break;
    case TILE_CRACKED:
      floorBase(p, th);
      floorCracks(p, th, 700 + t);
      break;
  }
}

// --- Items and effects ---------------------------------------------------------------------------

void bomb(const Pen& p, int f) {
  p.ellipse(18, 31, 9, 2.6f, withAlpha(rgb(0, 0, 0), 0.4f));
  p.circle(18, 22, 9.5f, rgb(22, 22, 30));
  p.circle(18, 22, 8.6f, rgb(48, 48, 62));
  p.circle(15, 19, 3.2f, withAlpha(rgb(160, 170, 200), 0.55f));
  p.circle(14.2f, 18.2f, 1.2f, withAlpha(rgb(255, 255, 255), 0.8f));
  p.box(24.5f, 13.5f, 2.6f, 2.2f, 0.8f, rgb(120, 110, 90));
  // The fuse curls up and burns with a flickering spark.
  p.line(25.5f, 12, 27.5f, 8.5f, 1.2f, rgb(190, 160, 110));
  p.line(27.5f, 8.5f, 30, 7, 1.2f, rgb(190, 160, 110));
  Rng r(uint32_t(40 + f));
  float sx = 30.3f, sy = 6.6f;
  p.light(sx, sy, 7 + float(f % 3), rgb(255, 150, 40), 1.0f);
  for (int k = 0; k < 6; ++k) {
    float a = r.range(0, 2 * kPi), len = r.range(2, 5.5f);
    p.line(sx, sy, sx + std::cos(a) * len, sy + std::sin(a) * len, 0.6f, rgb(255, 230, 120), Blend::Add);
  }
  p.circle(sx, sy, 1.6f + 0.4f * float(f % 2), rgb(255, 255, 220));
}

void spark(const Pen& p, int k) {
  Rng r(uint32_t(1000 + k * 17));
  float cx = 18 + r.range(-2, 2), cy = 18 + r.range(-2, 2);
  Rgba outer = mix(rgb(255, 90, 20), rgb(255, 40, 10), r.unit());
  Rgba mid = rgb(255, 170, 40), core = rgb(255, 250, 200);
  int tongues = 7 + r.below(5);
  float rot = r.range(0, 2 * kPi);
  float size = r.range(12, 17);
  for (int layer = 0; layer < 3; ++layer) {
    float scale = 1.0f - float(layer) * 0.3f;
    Rgba col = layer == 0 ? outer : (layer == 1 ? mid : core);
    std::vector<Vec2> pts;
    for (int i = 0; i < tongues * 2; ++i) {
      float a = rot + float(i) * kPi / float(tongues);
      float rr = (i % 2 == 0 ? size * r.range(0.75f, 1.0f) : size * 0.42f) * scale;
      pts.push_back({cx + std::cos(a) * rr, cy + std::sin(a) * rr});
    }
    p.poly(pts, withAlpha(col, 0.9f));
  }
  p.light(cx, cy, size, rgb(255, 200, 80), 0.8f);
  for (int i = 0; i < 5; ++i) p.circle(r.range(4, 32), r.range(4, 32), r.range(0.6f, 1.4f), rgb(255, 240, 160));
}

// The key is what a player hunts for under a sinking block: drawn large,
// corner to corner of its frame, in a strong halo.
constexpr float kKeyScale = 1.3f;

void key(const Pen& p) {
  auto X = [](float x) { return 18 + (x - 18) * kKeyScale; };
  auto Y = [](float y) { return 18 + (y - 18) * kKeyScale; };
  auto W = [](float w) { return w * kKeyScale; };
  p.light(18, 18, 18, rgb(255, 210, 60), 1.0f);
  p.light(18, 18, 10, rgb(255, 240, 160), 0.7f);
  p.ellipse(18, Y(30), W(10), 2.5f, withAlpha(rgb(0, 0, 0), 0.35f));
  Rgba gold = rgb(246, 196, 58), dark = rgb(120, 76, 10), hi = rgb(255, 250, 200);
  // Shaft from the bow (upper left) to the bit (lower right).
  p.line(X(15), Y(15), X(28.5f), Y(26), W(3.4f), dark);
  p.line(X(15), Y(14.3f), X(28.5f), Y(25.3f), W(2.4f), gold);
  p.line(X(24), Y(22.5f), X(21.5f), Y(25.5f), W(2.4f), dark);
  p.line(X(27), Y(25), X(24.5f), Y(28.2f), W(2.4f), dark);
  p.line(X(24), Y(22), X(21.8f), Y(24.8f), W(1.6f), gold);
  p.line(X(27), Y(24.4f), X(24.8f), Y(27.4f), W(1.6f), gold);
  p.ring(X(11.5f), Y(11.5f), W(5.2f), W(3.6f), dark);
  p.ring(X(11.5f), Y(11), W(5.0f), W(2.6f), gold);
  p.line(X(8.5f), Y(8.5f), X(10.5f), Y(7.2f), W(1.0f), hi);
  p.line(X(17), Y(16), X(25), Y(22.5f), W(0.7f), hi);
  // Glints.
  auto glint = [&](float x, float y, float s) {
    p.line(x - s, y, x + s, y, 0.7f, rgb(255, 255, 240), Blend::Add);
    p.line(x, y - s, x, y + s, 0.7f, rgb(255, 255, 240), Blend::Add);
    p.light(x, y, s, rgb(255, 255, 200), 0.8f);
  };
  glint(X(8), Y(7), 4.5f);
  glint(X(28), Y(20), 3.5f);
}

void exitClosed(const Pen& p) {
  // A sealed gate in the bottom wall: stone jambs, a bronze door with a
  // keyhole and a carved lintel.
  Rgba jamb = rgb(150, 126, 92), door = rgb(120, 78, 36), band = rgb(70, 60, 56);
  p.box(18, 12, 18, 12, 0, shade(jamb, 1.1f));
  p.box(18, 30, 18, 6, 0, shade(jamb, 0.7f));
  p.box(18, 22, 12, 13.5f, 1, rgb(30, 20, 12));
  p.box(18, 22.5f, 11, 12.5f, 1, door);
  for (float y : {14.0f, 22.5f, 31.0f}) p.box(18, y, 11, 1.1f, 0.3f, band);
  p.line(18, 10, 18, 35, 0.8f, shade(door, 0.6f));
  p.circle(18, 22.5f, 3.6f, rgb(190, 150, 60));
  p.circle(18, 21.8f, 1.2f, rgb(20, 12, 8));
  p.box(18, 23.8f, 0.55f, 1.6f, 0.2f, rgb(20, 12, 8));
  p.box(18, 5, 16, 3, 0.5f, shade(jamb, 0.85f));
  for (int k = 0; k < 5; ++k) p.circle(8 + k * 5, 5, 0.9f, shade(jamb, 0.55f));
}

void exitOpen(const Pen& p) {
  Rgba jamb = rgb(170, 140, 96);
  p.box(18, 12, 18, 12, 0, shade(jamb, 1.1f));
  p.box(18, 30, 18, 6, 0, shade(jamb, 0.7f));
  // The doorway: steps lead down into light.
  p.box(18, 22, 12, 14, 1, rgb(40, 28, 16));
  for (int s = 0; s < 5; ++s) {
    float y = 12 + float(s) * 5;
    p.box(18, y + 2.5f, 11 - float(s) * 0.5f, 2.2f, 0.4f, mix(rgb(120, 90, 50), rgb(255, 230, 150), float(s) / 4));
  }
  p.light(18, 28, 16, rgb(255, 220, 120), 1.0f);
  p.light(18, 30, 8, rgb(255, 255, 230), 0.9f);
  for (int k = -2; k <= 2; ++k)
    p.line(18 + float(k) * 2.5f, 34, 18 + float(k) * 6, 4, 1.8f, withAlpha(rgb(255, 240, 170), 0.35f), Blend::Add);
  p.box(18, 5, 16, 3, 0.5f, shade(jamb, 0.85f));
  for (int k = 0; k < 5; ++k) p.circle(8 + k * 5, 5, 0.9f, rgb(255, 210, 90));
}

void protection(const Pen& p) {
  // A shimmering shield bubble: light rims, an almost clear inside.
  p.circle(18, 20, 14, withAlpha(rgb(170, 240, 255), 0.18f));
  p.ring(18, 20, 14, 1.8f, withAlpha(rgb(170, 240, 255), 0.9f));
  p.ring(18, 20, 11.2f, 0.8f, withAlpha(rgb(230, 255, 255), 0.55f));
  p.ellipse(13, 13.5f, 4, 2, withAlpha(rgb(255, 255, 255), 0.6f));
  for (int k = 0; k < 8; ++k) {
    float a = float(k) * kPi / 4;
    p.circle(18 + std::cos(a) * 14, 20 + std::sin(a) * 14, 1.3f, rgb(255, 255, 255));
  }
}

void drawGfx(Pen& p, int f) {
  if (f < FRAME_SPARKLE)
    bomb(p, f);
  else if (f < FRAME_KEY)
    spark(p, f - FRAME_SPARKLE);
  else if (f == FRAME_KEY)
    key(p);
  else if (f == FRAME_EXIT_CLOSED)
    exitClosed(p);
  else if (f == FRAME_EXIT_OPEN)
    exitOpen(p);
  else if (f == FRAME_GLOW)
    protection(p);
}

// --- Lou -----------------------------------------------------------------------------------------

struct Walk {
  float swing;  // -1..1: which leg is forward
  float bob;    // body lift in units
};

Walk walkPhase(int phase) {
  static const float swings[4] = {0, 1, 0, -1};
  float s = swings[phase % 4];
  return Walk{s, s == 0 ? -0.6f : 0.0f};
}

const Rgba kSkin = rgb(240, 192, 150), kHat = rgb(196, 150, 84), kHatBand = rgb(96, 60, 30);
const Rgba kTunic = rgb(40, 118, 150), kTrousers = rgb(110, 78, 50), kBoot = rgb(60, 38, 22);
const Rgba kScarf = rgb(206, 54, 42), kPack = rgb(130, 86, 46), kBrass = rgb(200, 150, 60);

void lantern(const Pen& p, float x, float y, float sway) {
  p.light(x, y, 13, rgb(255, 190, 80), 0.55f);
  p.line(x, y - 5, x + sway, y - 3.5f, 0.7f, kBrass);
  p.box(x, y - 2.8f, 2.4f, 0.8f, 0.3f, kBrass);
  p.box(x, y, 2.2f, 2.4f, 0.6f, rgb(255, 226, 120));
  p.box(x, y + 2.8f, 2.6f, 0.7f, 0.3f, kBrass);
  p.line(x - 2.2f, y - 2, x - 2.2f, y + 2.2f, 0.5f, kBrass);
  p.line(x + 2.2f, y - 2, x + 2.2f, y + 2.2f, 0.5f, kBrass);
  p.light(x, y, 5, rgb(255, 255, 210), 0.9f);
}

void louFront(const Pen& p, const Walk& w, bool back) {
  // Legs.
  float ly = 26.5f;
  p.line(15.5f, ly, 15.5f - 0.3f, 31.5f + w.swing * 1.4f, 3.0f, kTrousers);
  p.line(20.5f, ly, 20.5f + 0.3f, 31.5f - w.swing * 1.4f, 3.0f, kTrousers);
  p.ellipse(15.2f, 32.6f + w.swing * 1.4f, 2.2f, 1.4f, kBoot);
  p.ellipse(20.8f, 32.6f - w.swing * 1.4f, 2.2f, 1.4f, kBoot);
  Pen b = p;
  b.dy += w.bob;
  // Body and arms.
  b.box(18, 22.5f, 6, 5.2f, 2.5f, kTunic);
  b.line(12, 26.2f, 24, 26.2f, 1.3f, kHatBand);
  if (back) b.box(18, 21.5f, 4.6f, 4.4f, 1.5f, kPack);
  if (back) b.line(14, 19, 22, 19, 0.8f, shade(kPack, 0.7f));
  float lanternSide = back ? 26.5f : 9.5f, otherSide = back ? 9.5f : 26.5f;
  b.line(back ? 23.5f : 12.5f, 19.5f, lanternSide, 23.5f, 2.4f, kTunic);
  b.line(back ? 12.5f : 23.5f, 19.5f, otherSide, 24.5f + w.swing * 0.8f, 2.4f, kTunic);
  b.circle(otherSide, 25.2f + w.swing * 0.8f, 1.4f, kSkin);
  b.circle(lanternSide, 23.8f, 1.4f, kSkin);
  // Head, scarf and hat.
  b.box(18, 18, 5, 1.4f, 0.7f, kScarf);
  if (!back) b.line(20.5f, 18.5f, 22, 22, 1.3f, kScarf);
  b.circle(18, 13.5f, 5.8f, back ? rgb(110, 70, 40) : kSkin);
  if (!back) {
    b.circle(15.8f, 14.3f, 0.95f, rgb(30, 20, 20));
    b.circle(20.2f, 14.3f, 0.95f, rgb(30, 20, 20));
    b.circle(15.5f, 13.9f, 0.3f, rgb(255, 255, 255));
    b.circle(19.9f, 13.9f, 0.3f, rgb(255, 255, 255));
    b.ellipse(14.6f, 16.1f, 1.1f, 0.6f, withAlpha(rgb(240, 110, 100), 0.5f));
    b.ellipse(21.4f, 16.1f, 1.1f, 0.6f, withAlpha(rgb(240, 110, 100), 0.5f));
    b.line(17.1f, 17, 18.9f, 17, 0.6f, rgb(140, 60, 50));
  }
  b.ellipse(18, 10.6f, 9.2f, 3.0f, shade(kHat, 0.8f));
  b.ellipse(18, 10.2f, 8.8f, 2.6f, kHat);
  b.box(18, 7.6f, 5, 3.4f, 2.2f, kHat);
  b.box(18, 9.3f, 5.1f, 0.9f, 0.3f, kHatBand);
  b.ellipse(16.5f, 6.4f, 2, 0.9f, withAlpha(rgb(255, 240, 200), 0.4f));
  lantern(b, lanternSide, 27.5f + (back ? 0.0f : 0.0f), w.swing * 0.8f);
}

void louSide(const Pen& p, const Walk& w) {
  // Facing right; the left-facing frames draw this mirrored.
  float s = w.swing * 3.6f;
  p.line(17, 26.5f, 17 - s, 31.8f, 3.0f, shade(kTrousers, 0.8f));
  p.ellipse(17.8f - s, 32.8f, 2.4f, 1.3f, shade(kBoot, 0.8f));
  p.line(18, 26.5f, 18 + s, 31.8f, 3.0f, kTrousers);
  p.ellipse(18.8f + s, 32.8f, 2.4f, 1.3f, kBoot);
  Pen b = p;
  b.dy += w.bob;
  b.box(12.8f, 21.5f, 2.6f, 4.4f, 1.2f, kPack);
  b.box(18, 22.5f, 5, 5.2f, 2.4f, kTunic);
  b.line(13.5f, 26.2f, 22.5f, 26.2f, 1.3f, kHatBand);
  // The lantern arm reaches forward.
  b.line(18.5f, 19.5f, 25.5f, 22.5f, 2.4f, kTunic);
  b.circle(26, 22.8f, 1.4f, kSkin);
  b.box(18, 18, 4.2f, 1.4f, 0.7f, kScarf);
  b.line(14, 18, 11.5f, 21 + w.swing, 1.3f, kScarf);
  b.circle(18.5f, 13.5f, 5.6f, kSkin);
  b.box(15.2f, 13, 2.8f, 4.2f, 1.6f, rgb(110, 70, 40));
  b.circle(21.4f, 13.6f, 0.95f, rgb(30, 20, 20));
  b.circle(21.7f, 13.2f, 0.3f, rgb(255, 255, 255));
  b.circle(24, 15, 0.9f, shade(kSkin, 0.9f));
  b.ellipse(19, 10.6f, 9.2f, 3.0f, shade(kHat, 0.8f));
  b.ellipse(19, 10.2f, 8.8f, 2.6f, kHat);
  b.box(18, 7.6f, 5, 3.4f, 2.2f, kHat);
  b.box(18, 9.3f, 5.1f, 0.9f, 0.3f, kHatBand);
  lantern(b, 27.5f, 26.5f, w.swing);
}

void drawHero(Pen& p, int f) {
  int facing = f / FRAMES_PER_ROW, phase = f % FRAMES_PER_ROW;
  if (facing >= FACINGS) return;
  Walk w = walkPhase(phase);
  p.dy -= kHeroLift;
  p.ellipse(18, 33.4f, 8.5f, 2.4f, withAlpha(rgb(0, 0, 0), 0.33f));
  if (facing == 0) louFront(p, w, true);
  if (facing == 2) louFront(p, w, false);
  if (facing == 1 || facing == 3) {
    louSide(p, w);
    if (facing == 3) p.c = p.c.mirrored();
  }
}

// --- Mummy ---------------------------------------------------------------------------------------

const Rgba kWrap = rgb(212, 204, 168), kWrapGap = rgb(96, 92, 70), kWrapShade = rgb(150, 142, 110);

// Linen wound round and round: bands along a slant, each its own shade,
// with a dark gap between neighbours.
Rgba wrapped(float x, float y, float slant, float shadeBy) {
  float u = (y + x * slant) / 2.3f;
  float band = std::floor(u), f = u - band;
  if (f < 0.16f) return shade(kWrapGap, shadeBy);
  float tone = 0.86f + 0.22f * hashUnit(int(band), 7, 404);
  return shade(kWrap, shadeBy * tone * (0.9f + 0.14f * std::sin(f * kPi)));
}

struct MummyPose {
  float tilt;  // sideways lurch of head and body
  float step;  // -1..1: which leg is forward
  bool side;   // seen from the side (facing right)
  bool back;   // seen from behind
};

void wrappedShape(const Pen& p, float x0, float y0, float x1, float y1, float slant, float shadeBy,
                  std::function<float(float, float)> dist) {
  p.fill(
      x0, y0, x1, y1, [&](float x, float y) { return dist(x, y) - 0.7f; }, [](float, float) { return kWrapGap; });
  p.fill(x0, y0, x1, y1, dist, [=](float x, float y) { return wrapped(x, y, slant, shadeBy); });
}

void mummyLegs(const Pen& p, const MummyPose& m) {
  // One foot steps, the other drags behind it.
  float ax = m.side ? 18 + m.step * 3.0f : 15.3f, bx = m.side ? 18 - m.step * 1.5f : 20.7f;
  float ay = m.side ? 27.5f : 27.5f - std::max(0.0f, m.step) * 1.2f;
  float by = m.side ? 28.0f : 27.5f - std::max(0.0f, -m.step) * 0.6f;
  for (int k = 0; k < 2; ++k) {
    float x = k ? bx : ax, y = k ? by : ay;
    wrappedShape(p, x - 4, 19, x + 4, y + 3, 0.6f, 0.85f, [=](float px, float py) {
      return sdBox(px, py, x, (19.5f + y) / 2, 2.3f, (y - 19.5f) / 2 + 1, 1.2f);
    });
  }
}

void mummyTorso(const Pen& p, const MummyPose& m) {
  float t = m.tilt;
  wrappedShape(p, 9, 10, 27, 27, 0.35f, 1.0f,
               [=](float x, float y) { return sdBox(x, y, 18 + t * 0.6f, 18.5f, 6.2f, 6.3f, 2.8f); });
  // A loose end of linen hangs from the waist.
  p.line(21 + t, 22, 23 + t * 2, 28, 1.1f, kWrapShade);
}

void mummyHead(const Pen& p, const MummyPose& m) {
  float hx = 18 + m.tilt * 1.5f + (m.side ? 1.5f : 0.0f), hy = 9.8f;
  wrappedShape(p, hx - 8, hy - 8, hx + 8, hy + 8, -0.3f, 1.05f,
               [=](float x, float y) { return sdCircle(x, y, hx, hy, 5.9f); });
  if (m.back) return;
  // A dark gap in the wrappings and two ember eyes.
  float ex = m.side ? hx + 3.2f : hx;
  float half = m.side ? 2.0f : 4.3f;
  p.box(ex, hy + 0.3f, half, 1.4f, 0.7f, rgb(34, 22, 16));
  for (float dx : m.side ? std::vector<float>{0.6f} : std::vector<float>{-1.9f, 1.9f}) {
    p.light(ex + dx, hy + 0.3f, 3.2f, rgb(255, 90, 20), 0.9f);
    p.circle(ex + dx, hy + 0.3f, 0.95f, rgb(255, 190, 90));
  }
}

void mummyArm(const Pen& p, float sx, float sy, float ex, float ey) {
  p.line(sx, sy, ex, ey, 3.8f, kWrapGap);
  p.line(sx, sy, ex, ey, 2.8f, kWrap);
  for (float f : {0.3f, 0.62f}) {
    float x = sx + (ex - sx) * f, y = sy + (ey - sy) * f;
    p.line(x - 0.8f, y - 1.3f, x + 0.8f, y + 1.3f, 0.45f, kWrapShade);
  }
  p.circle(ex, ey, 1.9f, kWrapGap);
  p.circle(ex, ey, 1.4f, shade(kWrap, 0.9f));
}

void drawMummy(Pen& p, int f) {
  int facing = f / FRAMES_PER_ROW, phase = f % FRAMES_PER_ROW;
  if (facing >= FACINGS) return;
  static const float lurch[4] = {-0.8f, 0.0f, 0.8f, 0.0f};
  static const float steps[4] = {0.0f, 1.0f, 0.0f, -1.0f};
  MummyPose m{lurch[phase % 4], steps[phase % 4], facing == 1 || facing == 3, facing == 0};
  p.dy -= kMummyLift;
  p.ellipse(18, 29.8f, 8, 2.2f, withAlpha(rgb(0, 0, 0), 0.33f));
  Pen b = p;
  b.dy -= 0.5f * std::fabs(m.tilt);
  float t = m.tilt;
  if (facing == 2) {
    // Coming towards us: arms held out in front, hands at chest height.
    mummyLegs(b, m);
    mummyTorso(b, m);
    mummyHead(b, m);
    mummyArm(b, 12.2f + t, 15.2f, 13.2f + t * 1.5f, 21.5f);
    mummyArm(b, 23.8f + t, 15.2f, 22.8f + t * 1.5f, 21.5f);
  } else if (facing == 0) {
    // Walking away: the raised arms show above the shoulders.
    mummyArm(b, 12.5f + t, 15.5f, 12 + t * 1.5f, 10.5f);
    mummyArm(b, 23.5f + t, 15.5f, 24 + t * 1.5f, 10.5f);
    mummyLegs(b, m);
    mummyTorso(b, m);
    mummyHead(b, m);
  } else {
    // Facing right (left is the same picture mirrored): far arm, body,
    // near arm, both reaching ahead.
    mummyArm(b, 19, 15, 29.5f, 15.2f + t);
    mummyLegs(b, m);
    mummyTorso(b, m);
    mummyHead(b, m);
    mummyArm(b, 18, 16.5f, 30, 17.4f + t);
    if (facing == 3) p.c = p.c.mirrored();
  }
}

}  // namespace

// --- Single frames and whole sheets --------------------------------------------------------------

void drawGfxFrame(Pen& p, int frame) { drawGfx(p, frame); }
void drawHeroFrame(Pen& p, int frame) { drawHero(p, frame); }
void drawMummyFrame(Pen& p, int frame) { drawMummy(p, frame); }
void drawFloorFrame(Pen& p, int frame) { drawTile(p, frame); }

Canvas makeGfx() {
  Canvas c = boardSheet();
  drawFrames(c, kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns, kSuper, drawGfx);
  return c;
}

Canvas makeHero() {
  Canvas c = boardSheet();
  drawFrames(c, kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns, kSuper, drawHero, kFigureOutline);
  return c;
}

Canvas makeMummy() {
  Canvas c = boardSheet();
  drawFrames(c, kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns, kSuper, drawMummy, kFigureOutline);
  return c;
}

Canvas makeFloor() {
  Canvas c = boardSheet();
  drawFrames(c, kBoardFrame, kBoardFrame, kBoardFrames, kBoardColumns, kSuper, [](Pen& p, int f) { drawTile(p, f); });
  return c;
}

}  // namespace datagen
