// The two bitmap fonts: "bandwidth", the framework's 64 x 64 cell font
// with its pad-button and key-cap glyphs, and the drawing module's default
// font "pavo_font.png".
#pragma once

#include "datagen/canvas.h"
#include "datagen/layout.h"
#include "datagen/typeface.h"

namespace datagen {

// Layouts and advances are in layout.h.
Canvas makeBandwidthFont(const Typeface& tf);
Canvas makeDefaultFont(const Typeface& tf);

}  // namespace datagen
