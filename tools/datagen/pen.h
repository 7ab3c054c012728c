// Drawing in a frame's own units on a supersampled canvas: a sprite is
// described in the pixels of its frame (36 x 36 for the board) and drawn
// `scale` times larger, then shrunk, which smooths its edges.
#pragma once

#include <vector>

#include "datagen/canvas.h"

namespace datagen {

struct Pen {
  Canvas& c;
  float s;       // canvas pixels per frame unit
  float dx = 0;  // frame units added to every x and y (for walking bob)
  float dy = 0;

  float X(float x) const { return (x + dx) * s; }
  float Y(float y) const { return (y + dy) * s; }

  void circle(float x, float y, float r, Rgba col, Blend m = Blend::Over) const {
    fillCircle(c, X(x), Y(y), r * s, col, m);
  }
  void ellipse(float x, float y, float rx, float ry, Rgba col, Blend m = Blend::Over) const {
    fillEllipse(c, X(x), Y(y), rx * s, ry * s, col, m);
  }
  void box(float x, float y, float hw, float hh, float radius, Rgba col, Blend m = Blend::Over) const {
    fillBox(c, X(x), Y(y), hw * s, hh * s, radius * s, col, m);
  }
  void line(float ax, float ay, float bx, float by, float t, Rgba col, Blend m = Blend::Over) const {
    strokeSegment(c, X(ax), Y(ay), X(bx), Y(by), t * s, col, m);
  }
  void ring(float x, float y, float r, float t, Rgba col, Blend m = Blend::Over) const {
    strokeRing(c, X(x), Y(y), r * s, t * s, col, m);
  }
  void poly(std::vector<Vec2> pts, Rgba col, Blend m = Blend::Over) const {
    for (Vec2& p : pts) {
      p.x = X(p.x);
      p.y = Y(p.y);
    }
    fillPolygon(c, pts, col, m);
  }
  // A shape given by a distance in frame units, painted per point; the
  // bounds are in frame units too.
  template <class Dist, class Paint>
  void fill(float x0, float y0, float x1, float y1, Dist dist, Paint paint, Blend m = Blend::Over) const {
    float inv = 1.0f / s;
    fillShape(
        c, int(X(x0)) - 1, int(Y(y0)) - 1, int(X(x1)) + 2, int(Y(y1)) + 2,
        [&](float px, float py) { return dist(px * inv - dx, py * inv - dy) * s; },
        [&](float px, float py) { return paint(px * inv - dx, py * inv - dy); }, m);
  }
  void light(float x, float y, float r, Rgba col, float strength = 1.0f, Blend m = Blend::Add) const {
    glow(c, X(x), Y(y), r * s, col, strength, m);
  }
};

// Draws `frames` frames of w x h with `draw(pen, frame)` at `scale` times
// the size and places them left to right, then down, `columns` to a row;
// with `outline` (in frame units) each figure gets a dark rim.
template <class Draw>
void drawFrames(Canvas& sheet, int w, int h, int frames, int columns, int scale, Draw draw, float outline = 0) {
  for (int f = 0; f < frames; ++f) {
    Canvas big(w * scale, h * scale);
    Pen pen{big, float(scale)};
    draw(pen, f);
    if (outline > 0) big = big.outlined(outline * float(scale), Rgba{0.08f, 0.05f, 0.03f, 0.9f});
    Canvas small = big.downsampled(scale);
    sheet.copyFrom(small, 0, 0, w, h, (f % columns) * w, (f / columns) * h);
  }
}

}  // namespace datagen
