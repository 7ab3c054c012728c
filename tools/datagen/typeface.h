// The one typeface of the generated text (DejaVu Sans Condensed Bold),
// rasterised with stb_truetype into coverage masks.
#pragma once

#include <string>
#include <vector>

#include "datagen/canvas.h"

namespace datagen {

struct GlyphMask {
  Mask mask{1, 1};
  int x0 = 0, y0 = 0;  // offset of the mask from the pen at the baseline
  float advance = 0;   // pen advance in pixels
};

class Typeface {
 public:
  // Loads the font file; throws std::runtime_error when it cannot.
  explicit Typeface(const std::string& path);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  // One character at a pixel height (em size), optionally narrowed.
  GlyphMask glyph(int codepoint, float pixelHeight, float xStretch = 1.0f) const;
  float ascent(float pixelHeight) const;  // baseline below the top of the em box
  float capHeight(float pixelHeight) const;
  float width(const std::string& text, float pixelHeight, float xStretch = 1.0f) const;

  // Renders a whole line into a mask sized to fit with `pad` pixels around.
  // The baseline of the line is at mask row `baseline` (returned).
  Mask line(const std::string& text, float pixelHeight, int pad, int* baseline, float xStretch = 1.0f,
            float tracking = 0.0f) const;

 private:
  struct Impl;
  Impl* impl_;
};

// Draws a line of text onto a canvas: centred on x when align is 0.5,
// starting at x for 0, ending at x for 1; y is the baseline.
struct TextStyle {
  float size = 32;
  float stretch = 1.0f;
  float tracking = 0.0f;
  float outline = 0;  // pixels of dark rim around the letters
  Rgba outlineColour = Rgba{0, 0, 0, 1};
  float shadow = 0;      // drop shadow offset in pixels
  float glowRadius = 0;  // soft light around the letters
  Rgba glowColour = Rgba{1, 0.8f, 0.4f, 0.8f};
};

template <class Paint>
void drawText(Canvas& c, const Typeface& tf, const std::string& text, float x, float y, float align,
              const TextStyle& st, Paint paint);

}  // namespace datagen

#include "datagen/typeface_draw.h"
