// Index of this file:
// - Colours
// - Mask
// - Canvas
// - Distances
// - Flat painters
// - Noise and the fixed-seed generator
// - PNG output

#include "datagen/canvas.h"

#include <algorithm>

#include "stb_image_write.h"

namespace datagen {

// --- Colours -------------------------------------------------------------------------------------

Rgba rgb(int r, int g, int b, float a) { return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, a}; }

// Interpolates every channel linearly, alpha included: t = 0 gives x and t = 1 gives y, and a t
// outside 0..1 extrapolates without clamping.
Rgba mix(Rgba x, Rgba y, float t) {
  return Rgba{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Each colour channel is clamped after scaling, so a factor above 1 brightens a channel only until
// it saturates at 1.
Rgba shade(Rgba c, float f) { return Rgba{clamp01(c.r * f), clamp01(c.g * f), clamp01(c.b * f), c.a}; }

Rgba withAlpha(Rgba c, float a) { return Rgba{c.r, c.g, c.b, a}; }

// --- Mask ----------------------------------------------------------------------------------------

Mask::Mask(int width, int height) : w_(width), h_(height), v_(size_t(width) * height, 0.0f) {}

// A read outside the mask returns zero coverage, so dilated, shifted and subtract may read past
// the border; ref has no such check and must stay in range.
float Mask::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
  return v_[size_t(y) * w_ + x];
}

namespace {

// One box-blur pass along rows (horizontal) or columns, radius r pixels.
void boxPass(std::vector<float>& v, int w, int h, int r, bool horizontal) {
  // A row pass walks h lines of w samples, and a column pass walks w lines of h samples. Each line
  // is copied out first, so the running sum reads unmodified values while results are written
  // back.
  int n = horizontal ? w : h, lines = horizontal ? h : w;
  std::vector<float> line(n), out(n);
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < n; ++i) line[i] = horizontal ? v[size_t(l) * w + i] : v[size_t(i) * w + l];
    float sum = 0;
    // Seeds the window for index 0 over -r..r, counting samples beyond either end as zero.
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[i] : 0;
    for (int i = 0; i < n; ++i) {
      // Always divides by the full window 2r+1, so the zero-padded ends fade towards empty: with r
      // = 1 the first output is (line[0] + line[1]) / 3.
      out[i] = sum / float(2 * r + 1);
      // Slides the window one step: the sample entering on the right is added and the one leaving
      // on the left is removed, so each output costs the same whatever r is.
      int add = i + r + 1, sub = i - r;
      sum += (add < n) ? line[add] : 0;
      sum -= (sub >= 0) ? line[sub] : 0;
    }
    for (int i = 0; i < n; ++i) (horizontal ? v[size_t(l) * w + i] : v[size_t(i) * w + l]) = out[i];
  }
}

}  // namespace

void Mask::blur(float radius) {
  // Turns the radius into a rounded box half-width of at least 1: radius 6 gives int(6 / 1.7 +
  // 0.5) = 4.
  int r = std::max(1, int(radius / 1.7f + 0.5f));
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(v_, w_, h_, r, true);
    boxPass(v_, w_, h_, r, false);
  }
}

Mask Mask::dilated(float radius) const {
  Mask out(w_, h_);
  // The scan window is the radius rounded up, so a radius of 2.3 scans a 7 x 7 block.
  int r = int(std::ceil(radius));
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float best = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          float d = std::sqrt(float(dx * dx + dy * dy));
          // The weight falls linearly over the last pixel of the disc, which softens the grown
          // edge. For radius 2 it is 1 up to distance 1.5, 0.5 at distance 2 and 0 from 2.5
          // outwards.
          float fall = clamp01(radius + 0.5f - d);
          if (fall <= 0) continue;
          // Takes the strongest weighted neighbour rather than a sum, so the result never exceeds
          // the mask's highest coverage.
          best = std::max(best, at(x + dx, y + dy) * fall);
        }
      out.ref(x, y) = best;
    }
  return out;
}

Mask Mask::shifted(int dx, int dy) const {
  Mask out(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) out.ref(x, y) = at(x - dx, y - dy);
  return out;
}

void Mask::subtract(const Mask& o) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) ref(x, y) = std::max(0.0f, at(x, y) - o.at(x, y));
}

// --- Canvas --------------------------------------------------------------------------------------

Canvas::Canvas(int width, int height) : w_(width), h_(height), px_(size_t(width) * height * 4, 0.0f) {}

Rgba Canvas::get(int x, int y) const {
  // Turns the stored premultiplied values back into straight colour. A zero-alpha pixel returns
  // transparent black instead of dividing by zero.
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return Rgba{0, 0, 0, 0};
  const float* p = &px_[(size_t(y) * w_ + x) * 4];
  if (p[3] <= 0) return Rgba{0, 0, 0, 0};
  return Rgba{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

void Canvas::blendPixel(int x, int y, Rgba c, float coverage, Blend mode) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float* p = &px_[(size_t(y) * w_ + x) * 4];
  // The colour's own alpha is scaled by coverage, so a half-covered edge pixel of a half-opaque
  // colour blends at 0.25.
  float a = clamp01(c.a * coverage);
  switch (mode) {
    case Blend::Over:
      // Source-over on premultiplied storage: the straight colour is multiplied by a, and the
      // existing value keeps the share 1 - a.
      p[0] = c.r * a + p[0] * (1 - a);
      p[1] = c.g * a + p[1] * (1 - a);
      p[2] = c.b * a + p[2] * (1 - a);
      p[3] = a + p[3] * (1 - a);
      break;
    case Blend::Add:
      // Light added onto what is there; on transparent pixels it also adds
      // opacity, so a glow drawn alone still shows.
      p[0] = std::min(1.0f, p[0] + c.r * a);
      p[1] = std::min(1.0f, p[1] + c.g * a);
      p[2] = std::min(1.0f, p[2] + c.b * a);
      // Alpha becomes the largest of the old alpha and the three new channels, capped at 1, so a
      // premultiplied channel never exceeds alpha.
      p[3] = std::min(1.0f, std::max(p[3], std::max(p[0], std::max(p[1], p[2]))));
      break;
    case Blend::Multiply:
      // Each channel ranges from unchanged at a = 0 to scaled by the colour's channel at a = 1;
      // alpha is left as it was.
      p[0] *= 1 - a + a * c.r;
      p[1] *= 1 - a + a * c.g;
      p[2] *= 1 - a + a * c.b;
      break;
  }
}

void Canvas::clear(Rgba c) {
  // Stores the colour premultiplied, four floats per pixel.
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = c.r * c.a;
    px_[i + 1] = c.g * c.a;
    px_[i + 2] = c.b * c.a;
    px_[i + 3] = c.a;
  }
}

void Canvas::paintMask(const Mask& m, int ox, int oy, Rgba c, Blend mode) {
  // Forwards to the template with a painter that ignores the position and returns the one colour.
  paintMask(
      m, ox, oy, [c](float, float) { return c; }, mode);
}

void Canvas::composite(const Canvas& src, int dx, int dy, float opacity) {
  for (int y = 0; y < src.h_; ++y)
    for (int x = 0; x < src.w_; ++x) {
      int tx = dx + x, ty = dy + y;
      if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
      const float* s = &src.px_[(size_t(y) * src.w_ + x) * 4];
      // Source pixels are already premultiplied, so opacity scales colour and alpha alike;
      // transparent source pixels are skipped.
      float a = s[3] * opacity;
      if (a <= 0) continue;
      float* p = &px_[(size_t(ty) * w_ + tx) * 4];
      for (int k = 0; k < 3; ++k) p[k] = s[k] * opacity + p[k] * (1 - a);
      p[3] = a + p[3] * (1 - a);
    }
}

void Canvas::copyFrom(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int tx = dx + x, ty = dy + y, fx = sx + x, fy = sy + y;
      if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
      if (fx < 0 || fy < 0 || fx >= src.w_ || fy >= src.h_) continue;
      // A raw copy of premultiplied floats with no blending. A pixel is skipped when either its
      // target or its source lies outside its canvas.
      for (int k = 0; k < 4; ++k) px_[(size_t(ty) * w_ + tx) * 4 + k] = src.px_[(size_t(fy) * src.w_ + fx) * 4 + k];
    }
}

Canvas Canvas::downsampled(int f) const {
  // Integer division drops any right or bottom remainder: a 70-pixel-wide canvas at factor 4 gives
  // 17 columns, and the last two source columns are ignored.
  Canvas out(w_ / f, h_ / f);
  float inv = 1.0f / float(f * f);
  for (int y = 0; y < out.h_; ++y)
    for (int x = 0; x < out.w_; ++x)
      for (int k = 0; k < 4; ++k) {
        float sum = 0;
        for (int j = 0; j < f; ++j)
          for (int i = 0; i < f; ++i) sum += px_[(size_t(y * f + j) * w_ + (x * f + i)) * 4 + k];
        out.px_[(size_t(y) * out.w_ + x) * 4 + k] = sum * inv;
      }
  return out;
}

Canvas Canvas::mirrored() const {
  Canvas out(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      for (int k = 0; k < 4; ++k) out.px_[(size_t(y) * w_ + x) * 4 + k] = px_[(size_t(y) * w_ + (w_ - 1 - x)) * 4 + k];
  return out;
}

Canvas Canvas::outlined(float radius, Rgba col) const {
  Mask solid(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) solid.ref(x, y) = smoothstep(0.35f, 0.7f, px_[(size_t(y) * w_ + x) * 4 + 3]);
  Canvas out(w_, h_);
  // The grown mask is painted in col first and the original is composited on top, so col shows
  // only outside the shape.
  out.paintMask(solid.dilated(radius), 0, 0, col);
  out.composite(*this, 0, 0);
  return out;
}

std::vector<uint8_t> Canvas::toRgba8() const {
  std::vector<uint8_t> out(size_t(w_) * h_ * 4);
  for (size_t i = 0; i < size_t(w_) * h_; ++i) {
    const float* p = &px_[i * 4];
    float a = clamp01(p[3]);
    // Alpha is rounded to 8 bits first, so anything below 0.5/255 becomes fully transparent.
    uint8_t a8 = uint8_t(a * 255.0f + 0.5f);
    if (a8 == 0) {
      // Fully transparent pixels carry no colour: this keeps the files
      // small and free of stray values.
      out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = out[i * 4 + 3] = 0;
      continue;
    }
    // Un-premultiplies with rounding: a channel of 0.25 at alpha 0.5 becomes 0.5 and is stored as
    // 128.
    for (int k = 0; k < 3; ++k) out[i * 4 + k] = uint8_t(clamp01(p[k] / a) * 255.0f + 0.5f);
    out[i * 4 + 3] = a8;
  }
  return out;
}

// --- Distances -----------------------------------------------------------------------------------

float sdCircle(float px, float py, float cx, float cy, float r) { return std::hypot(px - cx, py - cy) - r; }

float sdEllipse(float px, float py, float cx, float cy, float rx, float ry) {
  // Distance in the circle the ellipse is stretched from, scaled back by
  // the local stretch: exact enough for the one-pixel edge ramp.
  float dx = (px - cx) / rx, dy = (py - cy) / ry;
  // k is the distance from the centre in units of the radii, exactly 1 on the outline.
  float k = std::sqrt(dx * dx + dy * dy);
  // At the exact centre the gradient vanishes, so the smaller radius stands in as the depth.
  if (k == 0) return -std::min(rx, ry);
  float gx = dx / (rx), gy = dy / (ry);
  float g = std::sqrt(gx * gx + gy * gy);
  // (k - 1) is divided by the length of k's gradient, which is g / k. For rx = 10, ry = 5 and a
  // point 15 pixels right of centre, k = 1.5 and g = 0.15, giving 0.5 * 1.5 / 0.15 = 5, the exact
  // distance.
  return (k - 1) * k / g;
}

float sdBox(float px, float py, float cx, float cy, float hw, float hh, float radius) {
  // Corners are rounded by shrinking the box by radius and subtracting radius again at the end.
  // With hw = 10, hh = 6 and radius = 2, a point 13 pixels right of centre gives qx = 5, qy = -4
  // and a distance of 5 - 2 = 3.
  float qx = std::fabs(px - cx) - (hw - radius), qy = std::fabs(py - cy) - (hh - radius);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // The hypot term measures distance outside the shrunk box, and the min term gives negative depth
  // inside it.
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float sdSegment(float px, float py, float ax, float ay, float bx, float by, float thickness) {
  float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
  float len2 = bax * bax + bay * bay;
  // h is the clamped position of the nearest point along a-b. A zero-length segment measures from
  // a, which draws a round dot of the given thickness.
  float h = len2 > 0 ? clamp01((pax * bax + pay * bay) / len2) : 0;
  return std::hypot(pax - bax * h, pay - bay * h) - thickness * 0.5f;
}

float sdPolygon(float px, float py, const std::vector<Vec2>& v) {
  size_t n = v.size();
  // Needs at least one vertex: the running minimum of squared distance starts at vertex 0 and is
  // refined edge by edge.
  float d = (px - v[0].x) * (px - v[0].x) + (py - v[0].y) * (py - v[0].y);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    float wx = px - v[i].x, wy = py - v[i].y;
    float h = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    float bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    // Even-odd crossing test: the sign flips each time a horizontal line through the point crosses
    // an edge on one side of it, so inside points end negative.
    bool c1 = py >= v[i].y, c2 = py<v[j].y, c3 = ex * wy> ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  // A single square root, taken after the minimum over all edges.
  return s * std::sqrt(d);
}

// --- Flat painters -------------------------------------------------------------------------------

namespace {
auto flat(Rgba c) {
  return [c](float, float) { return c; };
}
}  // namespace

void fillCircle(Canvas& c, float cx, float cy, float r, Rgba col, Blend mode) {
  // The bounds reach two pixels past the shape on the low side and three on the high side. That
  // covers the one-pixel edge ramp and the truncation by int; fillShape clips them to the canvas.
  fillShape(
      c, int(cx - r - 2), int(cy - r - 2), int(cx + r + 3), int(cy + r + 3),
      [=](float x, float y) { return sdCircle(x, y, cx, cy, r); }, flat(col), mode);
}

void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgba col, Blend mode) {
  fillShape(
      c, int(cx - rx - 2), int(cy - ry - 2), int(cx + rx + 3), int(cy + ry + 3),
      [=](float x, float y) { return sdEllipse(x, y, cx, cy, rx, ry); }, flat(col), mode);
}

void fillBox(Canvas& c, float cx, float cy, float hw, float hh, float radius, Rgba col, Blend mode) {
  fillShape(
      c, int(cx - hw - 2), int(cy - hh - 2), int(cx + hw + 3), int(cy + hh + 3),
      [=](float x, float y) { return sdBox(x, y, cx, cy, hw, hh, radius); }, flat(col), mode);
}

// Hard-edged and always source-over at full coverage; blendPixel drops any pixel off the canvas.
void fillRect(Canvas& c, int x, int y, int w, int h, Rgba col) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) c.blendPixel(i, j, col, 1.0f);
}

void strokeSegment(Canvas& c, float ax, float ay, float bx, float by, float t, Rgba col, Blend mode) {
  fillShape(
      c, int(std::min(ax, bx) - t - 2), int(std::min(ay, by) - t - 2), int(std::max(ax, bx) + t + 3),
      int(std::max(ay, by) + t + 3), [=](float x, float y) { return sdSegment(x, y, ax, ay, bx, by, t); }, flat(col),
      mode);
}

void fillPolygon(Canvas& c, const std::vector<Vec2>& pts, Rgba col, Blend mode) {
  // Bounding box of the vertices. An empty list leaves it inverted, so fillShape loops over
  // nothing and sdPolygon is never called.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Vec2& p : pts) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  fillShape(
      c, int(x0 - 2), int(y0 - 2), int(x1 + 3), int(y1 + 3), [&pts](float x, float y) { return sdPolygon(x, y, pts); },
      flat(col), mode);
}

void strokeRing(Canvas& c, float cx, float cy, float r, float t, Rgba col, Blend mode) {
  fillShape(
      c, int(cx - r - t - 2), int(cy - r - t - 2), int(cx + r + t + 3), int(cy + r + t + 3),
      [=](float x, float y) { return std::fabs(sdCircle(x, y, cx, cy, r)) - t * 0.5f; }, flat(col), mode);
}

void glow(Canvas& c, float cx, float cy, float radius, Rgba col, float strength, Blend mode) {
  // Clipped to the canvas here, because this loop calls blendPixel directly rather than going
  // through fillShape.
  int x0 = std::max(0, int(cx - radius)), x1 = std::min(c.width(), int(cx + radius) + 1);
  int y0 = std::max(0, int(cy - radius)), y1 = std::min(c.height(), int(cy + radius) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
      if (d >= 1) continue;
      // Quadratic falloff from the pixel centre: at half the radius the coverage is 0.25 times
      // strength. blendPixel clamps any result above 1.
      float f = (1 - d) * (1 - d) * strength;
      c.blendPixel(x, y, col, f, mode);
    }
}

// --- Noise and the fixed-seed generator ----------------------------------------------------------

uint32_t hash32(uint32_t x) {
  // Alternating xor-shifts and multiplications spread every input bit over the whole word, so
  // neighbouring inputs give unrelated outputs.
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

float hashUnit(int x, int y, int seed) {
  // y and seed are hashed together first, and that result is xored into the scaled x before the
  // outer hash, so each (x, y, seed) triple gets its own value.
  uint32_t h = hash32(uint32_t(x) * 0x9E3779B1U ^ hash32(uint32_t(y) * 0x85EBCA77U ^ uint32_t(seed) * 0xC2B2AE3DU));
  // Keeps the top 24 bits, which a float holds exactly, giving a value in [0, 1).
  return float(h >> 8) / 16777216.0f;
}

float valueNoise(float x, float y, int seed) {
  // Uses floor rather than truncation, so negative coordinates pick the lattice cell below them.
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - float(xi), fy = y - float(yi);
  // Smoothstep weights flatten the surface at lattice points, which hides the grid.
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  float a = hashUnit(xi, yi, seed), b = hashUnit(xi + 1, yi, seed);
  float c = hashUnit(xi, yi + 1, seed), d = hashUnit(xi + 1, yi + 1, seed);
  // Bilinear blend: each of the two rows is interpolated along x, then the two rows along y.
  return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
}

float fbm(float x, float y, int seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave gets a seed 101 further on, so the layers differ. The 2.03 frequency step keeps
    // their lattice points from lining up.
    sum += valueNoise(x, y, seed + o * 101) * amp;
    norm += amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  // Dividing by the sum of amplitudes keeps the result in 0..1; three octaves give 0.5 + 0.25 +
  // 0.125 = 0.875. octaves must be at least 1.
  return sum / norm;
}

uint32_t Rng::next() {
  // xorshift32: fixed, portable and fast.
  s_ ^= s_ << 13;
  s_ ^= s_ >> 17;
  s_ ^= s_ << 5;
  return s_;
}

// The top 24 bits scaled to [0, 1).
float Rng::unit() { return float(next() >> 8) / 16777216.0f; }
float Rng::range(float a, float b) { return a + (b - a) * unit(); }
// n must be positive; the result is next() modulo n.
int Rng::below(int n) { return int(next() % uint32_t(n)); }

// --- PNG output ----------------------------------------------------------------------------------

bool writePng(const Canvas& c, const std::string& path) {
  std::vector<uint8_t> bytes = c.toRgba8();
  // The row stride is width * 4 bytes; stbi_write_png returns 0 on failure.
  return stbi_write_png(path.c_str(), c.width(), c.height(), 4, bytes.data(), c.width() * 4) != 0;
}

}  // namespace datagen
