// A small software painter for the generated pictures: a floating-point
// RGBA canvas, anti-aliased shapes given by signed distance functions,
// coverage masks (for text, glows and outlines) and deterministic noise.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/shaping.h"

namespace datagen {

// Colours are straight (not premultiplied), every channel 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

Rgba rgb(int r, int g, int b, float a = 1.0f);
Rgba mix(Rgba x, Rgba y, float t);
Rgba shade(Rgba c, float factor);  // scales r, g, b; keeps alpha
Rgba withAlpha(Rgba c, float a);

enum class Blend { Over, Add, Multiply };

// Coverage of one pixel, 0..1, with a float per pixel.
class Mask {
 public:
  Mask(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }
  float at(int x, int y) const;
  float& ref(int x, int y) { return v_[size_t(y) * w_ + x]; }
  void blur(float radius);  // three box passes: close to a gaussian
  Mask dilated(float radius) const;
  Mask shifted(int dx, int dy) const;
  void subtract(const Mask& other);

 private:
  int w_, h_;
  std::vector<float> v_;
};

class Canvas {
 public:
  Canvas(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }

  // Reads one pixel (premultiplied internally, returned straight).
  Rgba get(int x, int y) const;
  void blendPixel(int x, int y, Rgba c, float coverage, Blend mode = Blend::Over);
  void clear(Rgba c);

  // Paints a mask placed with its top-left corner at (ox, oy).
  template <class Paint>
  void paintMask(const Mask& m, int ox, int oy, Paint paint, Blend mode = Blend::Over);
  void paintMask(const Mask& m, int ox, int oy, Rgba c, Blend mode = Blend::Over);

  // Lays another canvas over this one with its top-left at (dx, dy).
  void composite(const Canvas& src, int dx, int dy, float opacity = 1.0f);
  // Scales every pixel's colour (not its opacity) by what `f(x, y)` gives.
  template <class F>
  void darken(F f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float k = f(float(x) + 0.5f, float(y) + 0.5f);
        float* p = &px_[(size_t(y) * w_ + x) * 4];
        p[0] *= k;
        p[1] *= k;
        p[2] *= k;
      }
  }

  // Copies a rectangle of another canvas (straight replacement).
  void copyFrom(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy);

  // A canvas `factor` times smaller, each pixel the mean of its block
  // (supersampled drawing for small sprites).
  Canvas downsampled(int factor) const;
  Canvas mirrored() const;  // left and right swapped
  // This picture with a rim of `col` around its solid parts, `radius`
  // pixels wide, laid under it (sprites read better on any floor).
  Canvas outlined(float radius, Rgba col) const;

  // The straight 8-bit RGBA bytes, rows top first.
  std::vector<uint8_t> toRgba8() const;

 private:
  int w_, h_;
  std::vector<float> px_;  // premultiplied r, g, b, a
};

template <class Paint>
void Canvas::paintMask(const Mask& m, int ox, int oy, Paint paint, Blend mode) {
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) {
      float cov = m.at(x, y);
      if (cov > 0) blendPixel(ox + x, oy + y, paint(float(ox + x) + 0.5f, float(oy + y) + 0.5f), cov, mode);
    }
}

// --- Shapes as signed distances (negative inside), in pixels -------------------------------------

struct Vec2 {
  float x = 0, y = 0;
};

float sdCircle(float px, float py, float cx, float cy, float r);
float sdEllipse(float px, float py, float cx, float cy, float rx, float ry);
float sdBox(float px, float py, float cx, float cy, float hw, float hh, float radius = 0);
float sdSegment(float px, float py, float ax, float ay, float bx, float by, float thickness);
float sdPolygon(float px, float py, const std::vector<Vec2>& pts);

// Paints every pixel of [x0, x1) x [y0, y1) with the coverage that the
// distance function gives it; softness widens the edge ramp (1 = crisp).
template <class Dist, class Paint>
void fillShape(Canvas& c, int x0, int y0, int x1, int y1, Dist dist, Paint paint, Blend mode = Blend::Over,
               float softness = 1.0f) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > c.width()) x1 = c.width();
  if (y1 > c.height()) y1 = c.height();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float px = float(x) + 0.5f, py = float(y) + 0.5f;
      float d = dist(px, py);
      float cov = clamp01(0.5f - d / softness);
      if (cov > 0) c.blendPixel(x, y, paint(px, py), cov, mode);
    }
}

// Convenience painters with a flat colour.
void fillCircle(Canvas& c, float cx, float cy, float r, Rgba col, Blend mode = Blend::Over);
void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgba col, Blend mode = Blend::Over);
void fillBox(Canvas& c, float cx, float cy, float hw, float hh, float radius, Rgba col, Blend mode = Blend::Over);
void fillRect(Canvas& c, int x, int y, int w, int h, Rgba col);
void strokeSegment(Canvas& c, float ax, float ay, float bx, float by, float thickness, Rgba col,
                   Blend mode = Blend::Over);
void fillPolygon(Canvas& c, const std::vector<Vec2>& pts, Rgba col, Blend mode = Blend::Over);
void strokeRing(Canvas& c, float cx, float cy, float r, float thickness, Rgba col, Blend mode = Blend::Over);
// A soft round light: alpha falls from `centre` at the middle to 0 at radius.
void glow(Canvas& c, float cx, float cy, float radius, Rgba col, float strength = 1.0f, Blend mode = Blend::Add);

// --- Deterministic noise -------------------------------------------------------------------------

uint32_t hash32(uint32_t x);
float hashUnit(int x, int y, int seed);              // 0..1
float valueNoise(float x, float y, int seed);        // smooth, 0..1
float fbm(float x, float y, int seed, int octaves);  // 0..1

// A fixed-seed generator for placing things.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 1u) {}
  uint32_t next();
  float unit();                   // [0, 1)
  float range(float a, float b);  // [a, b)
  int below(int n);               // 0..n-1

 private:
  uint32_t s_;
};

// Writes the canvas as an RGBA PNG; false if the file cannot be written.
bool writePng(const Canvas& c, const std::string& path);

}  // namespace datagen
