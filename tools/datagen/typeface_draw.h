// The template part of drawText, kept out of the table of contents.
#pragma once

namespace datagen {

template <class Paint>
void drawText(Canvas& c, const Typeface& tf, const std::string& text, float x, float y, float align,
              const TextStyle& st, Paint paint) {
  // The pad grows with each effect so that it fits inside the mask. For example, outline 2, shadow
  // 3 and no glow give a pad of 9.
  int pad = int(st.outline + st.shadow + st.glowRadius * 2) + 4;
  int baseline = 0;
  Mask m = tf.line(text, st.size, pad, &baseline, st.stretch, st.tracking);
  // Alignment uses the text width without the padding. The pad is then subtracted so that the
  // letters, not the mask edge, sit at x.
  int ox = int(std::lround(x - float(m.width() - 2 * pad) * align)) - pad;
  int oy = int(std::lround(y)) - baseline;
  // Layers are painted back to front: glow, then shadow, then outline, then the fill.
  if (st.glowRadius > 0) {
    Mask g = m.dilated(st.glowRadius * 0.5f);
    g.blur(st.glowRadius);
    c.paintMask(g, ox, oy, st.glowColour, Blend::Add);
  }
  if (st.shadow > 0) {
    Mask s = m.dilated(st.outline > 0 ? st.outline : 1).shifted(int(st.shadow), int(st.shadow));
    c.paintMask(s, ox, oy, Rgba{0, 0, 0, 0.6f});
  }
  if (st.outline > 0) c.paintMask(m.dilated(st.outline), ox, oy, st.outlineColour);
  c.paintMask(m, ox, oy, paint);
}

}  // namespace datagen
