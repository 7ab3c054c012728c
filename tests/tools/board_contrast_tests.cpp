// A board a player can read at a glance: in every colour theme the floor,
// the unlit and the lit plates, the rubble and the key differ clearly in
// colour, measured on the generated pictures as the CIE 1976 colour
// difference (Delta E*ab) between the mean colours of the parts that tell
// them apart. A new theme or a new shade cannot bring back plates that melt
// into the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

#include "datagen/sprites.h"

namespace {

using namespace datagen;

// Delta E*ab of 2.3 is the smallest difference an eye can see side by side;
// 20 and above reads as a different colour at a glance, on a small tile.
constexpr double kMinDeltaE = 20;

const std::string kData = std::string(LL_BINARY_DIR) + "/data/523/";

struct Lab {
  double L = 0, a = 0, b = 0;
};

struct Sheet {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

Sheet load(const std::string& name) {
  Sheet s;
  int n = 0;
  unsigned char* px = stbi_load((kData + name).c_str(), &s.w, &s.h, &n, 4);
  if (px) s.rgba.assign(px, px + size_t(s.w) * s.h * 4);
  stbi_image_free(px);
  return s;
}

double linear(double c) {
  c /= 255;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB (D65) to CIE L*a*b*.
Lab toLab(double r, double g, double b) {
  const double R = linear(r), G = linear(g), B = linear(b);
  const double X = (0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047;
  const double Y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
  const double Z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

double deltaE(const Lab& p, const Lab& q) { return std::hypot(p.L - q.L, p.a - q.a, p.b - q.b); }

// Mean colour of the opaque pixels of a frame's area [x0, x1) x [y0, y1).
Lab meanColour(const Sheet& s, int frame, int x0, int y0, int x1, int y1) {
  const int fx = (frame % kBoardColumns) * kBoardFrame, fy = (frame / kBoardColumns) * kBoardFrame;
  double r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &s.rgba[(size_t(fy + y) * s.w + fx + x) * 4];
      if (p[3] < 128) continue;
      r += p[0];
      g += p[1];
      b += p[2];
      n += 1;
    }
  }
  return n > 0 ? toLab(r / n, g / n, b / n) : Lab{};
}

// What tells the parts apart: the flagstone of a floor cell, the plate set
// into a marker cell, the heap on a rubble cell, and the key itself.
struct Part {
  const char* name;
  int tile;  // -1: the key, from the "gfx" sheet
  int x0, y0, x1, y1;
};
constexpr Part kParts[] = {
    {"floor", TILE_FLOOR, 5, 15, 31, 34},
    {"unlit plate", TILE_MARKER, 9, 15, 27, 22},
    {"lit plate", TILE_MARKER_LIT, 9, 15, 27, 22},
    {"rubble", TILE_RUBBLE, 5, 15, 31, 34},
    {"key", -1, 6, 5, 31, 30},
};

TEST(BoardContrast, FloorPlatesRubbleAndKeyDifferAtAGlanceInEveryTheme) {
  const Sheet floor = load("floor.png"), gfx = load("gfx.png");
  ASSERT_FALSE(floor.rgba.empty());
  ASSERT_FALSE(gfx.rgba.empty());
  const Lab key = meanColour(gfx, FRAME_KEY, kParts[4].x0, kParts[4].y0, kParts[4].x1, kParts[4].y1);
  for (int theme = 0; theme < THEMES; ++theme) {
    Lab lab[5];
    for (int i = 0; i < 5; ++i) {
      const Part& p = kParts[i];
      lab[i] = p.tile < 0 ? key : meanColour(floor, theme * kBoardColumns + p.tile, p.x0, p.y0, p.x1, p.y1);
    }
    for (int i = 0; i < 5; ++i)
      for (int j = i + 1; j < 5; ++j)
        EXPECT_GE(deltaE(lab[i], lab[j]), kMinDeltaE)
            << "theme " << theme << ": " << kParts[i].name << " against " << kParts[j].name;
  }
}

}  // namespace
