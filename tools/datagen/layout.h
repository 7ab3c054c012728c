// The layout of the game's data set: every file the program loads, the
// frame geometry the game cuts each image into, and the bitmap fonts' cell
// layout with the text renderer's advance table. Needs no image or sound
// library, so tests can check the files against it.
#pragma once

#include <string>
#include <vector>

namespace datagen {

// One image file. The picture is `columns` frames wide and as many rows
// tall as the frames need; the drawing module cuts frames left to right,
// then down, so every frame the game asks for lies inside it.
struct ImageFile {
    const char* path;   // relative to the data folder
    int frameW, frameH;
    int frames;         // the largest frame count the game loads it with
    int columns;
    int width() const { return frameW * columns; }
    int height() const { return frameH * ((frames + columns - 1) / columns); }
};

const std::vector<ImageFile>& imageFiles();

// The effect numbers the game loads, and their files (16-bit PCM WAV).
const std::vector<int>& effectNumbers();
std::string effectFile(int number);
// The tune, Ogg Vorbis.
const char* tuneFile();

// ---- The board's sheets: 36 x 36 frames, seven to a row ----

constexpr int kBoardFrame = 36;
constexpr int kBoardColumns = 7;
constexpr int kBoardFrames = 49;

// ---- "bandwidth", the framework's font ----
// 128 cells of 64 x 64, 16 to a row; cell n shows character 32 + n. The
// text renderer draws each cell centred on its pen position and then
// advances the pen, so every glyph's ink starts kGlyphInkLeft pixels into
// its cell and stays within its advance. With the renderer's leading space
// of 24 this places centred text (its most common use) on its centre.

constexpr int kGlyphCell = 64;
constexpr int kGlyphColumns = 16;
constexpr int kGlyphCells = 128;
constexpr int kGlyphInkLeft = 10;
constexpr int kButtonGlyphFirst = 96;   // pad-button and key-cap glyphs
constexpr int kButtonGlyphLast = 124;
constexpr int kButtonGlyphAdvance = 56;

// The text renderer's advance for a character code 32..143 (0 outside).
int fontAdvance(int code);
// The advance a cell's glyph gets: its character's, or the button glyphs'.
int cellAdvance(int cell);

// ---- "pavo_font.png", the drawing module's default font ----
// One row of 96 cells, characters 32..127, each cell with a transparent
// pixel column at its left and right edge.

constexpr int kDefaultFontCellW = 10;
constexpr int kDefaultFontH = 16;
constexpr int kDefaultFontCells = 96;

}  // namespace datagen
