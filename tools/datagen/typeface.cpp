/*
 * Loads one TrueType font file into memory and uses stb_truetype to turn characters into coverage
 * masks with values from 0 to 1. The constructor reads the whole file into Impl::data, which must
 * outlive the stbtt_fontinfo that is set up from it. glyph rasterises one codepoint, width sums
 * advances and kerning, and line combines both to lay each glyph on a shared baseline inside one
 * padded mask. Each byte of a string is taken as its own codepoint from 0 to 255.
 */
#include "datagen/typeface.h"

#include <cstdio>
#include <stdexcept>

#include "stb_truetype.h"

namespace datagen {

struct Typeface::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info;
};

Typeface::Typeface(const std::string& path) : impl_(new Impl) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    delete impl_;
    throw std::runtime_error("cannot open font " + path);
  }
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) impl_->data.insert(impl_->data.end(), buf, buf + n);
  std::fclose(f);
  // Only the first font in the file (index 0) is used.
  if (!stbtt_InitFont(&impl_->info, impl_->data.data(), stbtt_GetFontOffsetForIndex(impl_->data.data(), 0))) {
    delete impl_;
    throw std::runtime_error("cannot read font " + path);
  }
}

Typeface::~Typeface() { delete impl_; }

GlyphMask Typeface::glyph(int cp, float pixelHeight, float xStretch) const {
  // xStretch scales the horizontal axis only, so the glyph height still follows pixelHeight.
  float sy = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight), sx = sy * xStretch;
  GlyphMask g;
  int adv, lsb;
  stbtt_GetCodepointHMetrics(&impl_->info, cp, &adv, &lsb);
  g.advance = float(adv) * sx;
  int x0, y0, x1, y1;
  stbtt_GetCodepointBitmapBox(&impl_->info, cp, sx, sy, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  // A glyph with an empty box, such as a space, keeps the default 1x1 mask but still returns its
  // advance.
  if (w <= 0 || h <= 0) return g;
  std::vector<unsigned char> bits(size_t(w) * h);
  stbtt_MakeCodepointBitmap(&impl_->info, bits.data(), w, h, w, sx, sy, cp);
  g.mask = Mask(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.mask.ref(x, y) = bits[size_t(y) * w + x] / 255.0f;
  g.x0 = x0;
  g.y0 = y0;
  return g;
}

float Typeface::ascent(float pixelHeight) const {
  int a, d, l;
  stbtt_GetFontVMetrics(&impl_->info, &a, &d, &l);
  return float(a) * stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight);
}

float Typeface::capHeight(float pixelHeight) const {
  int x0, y0, x1, y1;
  // The top of the 'H' outline, in font units, gives the cap height.
  stbtt_GetCodepointBox(&impl_->info, 'H', &x0, &y0, &x1, &y1);
  return float(y1) * stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight);
}

float Typeface::width(const std::string& text, float pixelHeight, float xStretch) const {
  float sx = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight) * xStretch, w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int adv, lsb;
    stbtt_GetCodepointHMetrics(&impl_->info, (unsigned char)text[i], &adv, &lsb);
    w += float(adv) * sx;
    if (i + 1 < text.size())
      w += float(stbtt_GetCodepointKernAdvance(&impl_->info, (unsigned char)text[i], (unsigned char)text[i + 1])) * sx;
  }
  return w;
}

Mask Typeface::line(const std::string& text, float pixelHeight, int pad, int* baseline, float xStretch,
                    float tracking) const {
  float sx = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight) * xStretch;
  // Tracking goes into the n-1 gaps between characters, so "abc" with tracking 2 adds 4 pixels.
  float w = width(text, pixelHeight, xStretch) + tracking * float(text.empty() ? 0 : text.size() - 1);
  int a, d, l;
  stbtt_GetFontVMetrics(&impl_->info, &a, &d, &l);
  float sy = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight);
  int base = int(std::ceil(float(a) * sy)) + pad;
  // The descent d is negative, so -d adds the space below the baseline, plus pad again at the
  // bottom.
  int h = base + int(std::ceil(float(-d) * sy)) + pad;
  // The two extra columns leave slack for rounding the pen position.
  Mask m(int(std::ceil(w)) + 2 * pad + 2, h);
  float pen = float(pad);
  for (size_t i = 0; i < text.size(); ++i) {
    int cp = (unsigned char)text[i];
    GlyphMask g = glyph(cp, pixelHeight, xStretch);
    int gx = int(std::lround(pen)) + g.x0, gy = base + g.y0;
    for (int y = 0; y < g.mask.height(); ++y)
      for (int x = 0; x < g.mask.width(); ++x) {
        int tx = gx + x, ty = gy + y;
        // Glyph pixels that fall outside the mask are dropped.
        if (tx < 0 || ty < 0 || tx >= m.width() || ty >= m.height()) continue;
        float v = g.mask.at(x, y);
        // Where glyphs overlap, their coverage adds up and is capped at 1.
        m.ref(tx, ty) = std::min(1.0f, m.at(tx, ty) + v);
      }
    pen += g.advance + tracking;
    if (i + 1 < text.size())
      pen += float(stbtt_GetCodepointKernAdvance(&impl_->info, cp, (unsigned char)text[i + 1])) * sx;
  }
  *baseline = base;
  return m;
}

}  // namespace datagen
