// The two bitmap fonts: "bandwidth", the framework's 64 x 64 cell font
// with its pad-button and key-cap glyphs, and the drawing module's default
// font "pavo_font.png".
#pragma once

#include "datagen/canvas.h"
#include "datagen/typeface.h"

namespace datagen {

// The framework's font: 128 cells of 64 x 64, 16 to a row; cell n shows
// character 32 + n. The text renderer draws each cell centred on its pen
// position and then advances by the character's advance, so every glyph's
// ink starts kGlyphInkLeft pixels into its cell and stays within its advance.
constexpr int kGlyphCell = 64;
constexpr int kGlyphColumns = 16;
constexpr int kGlyphCells = 128;
constexpr int kGlyphInkLeft = 8;
constexpr int kButtonGlyphFirst = 96;   // pad-button and key-cap glyphs
constexpr int kButtonGlyphLast = 124;
constexpr int kButtonGlyphAdvance = 56;

// The text renderer's advance for a character code 32..143 (0 outside).
int fontAdvance(int code);
// The advance the text renderer gives a cell's glyph: the character's own,
// or the button glyphs' for cells 96..124.
int cellAdvance(int cell);

Canvas makeBandwidthFont(const Typeface& tf);

// The default font: one row of 96 cells, characters 32..127, each cell
// with a transparent pixel column at its left and right edge.
constexpr int kDefaultFontCellW = 10;
constexpr int kDefaultFontH = 16;
constexpr int kDefaultFontCells = 96;

Canvas makeDefaultFont(const Typeface& tf);

}  // namespace datagen
