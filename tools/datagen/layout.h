// The layout of the game's data set: every file the program loads (from the
// game's own table, game/assets.h, with the frames the game cuts from each
// image), how the generator arranges each picture's frames, and the bitmap
// fonts' cell layout with the text renderer's advance table. Needs no image
// or sound library, so tests can check the files against it.
#pragma once

#include <string>
#include <vector>

#include "game/assets.h"
#include "graphics/default_font.h"

namespace datagen {

// One image file. The picture is `columns` frames wide and as many rows
// tall as the frames need; the drawing module cuts frames left to right,
// then down, so every frame the game asks for lies inside it. A file the
// game loads more than once is laid out for its finest cut (the most
// frames); the other loads fit inside it.
struct ImageFile {
  std::string path;  // relative to the data folder
  int frameW, frameH;
  int frames;
  int columns;
  int width() const { return frameW * columns; }
  int height() const { return frameH * ((frames + columns - 1) / columns); }
};

const std::vector<ImageFile>& imageFiles();

// The effect numbers the game loads, each once, and their files (16-bit PCM WAV).
const std::vector<int>& effectNumbers();
std::string effectFile(int number);
// The tune, Ogg Vorbis.
std::string tuneFile();

// --- The board's sheets: square frames, seven to a row -------------------------------------------

constexpr int kBoardFrame = GameImageInSlot(IMG_GFX).frameW;
constexpr int kBoardColumns = FRAMES_PER_ROW;
constexpr int kBoardFrames = GameImageInSlot(IMG_GFX).frames;

// --- "bandwidth", the framework's font -----------------------------------------------------------
// 128 cells of 64 x 64, 16 to a row; cell n shows character 32 + n. The
// text renderer draws each cell centred on its pen position and then
// advances the pen, so every glyph's ink starts kGlyphInkLeft pixels into
// its cell and stays within its advance. With the renderer's leading space
// of 24 this places centred text (its most common use) on its centre.

constexpr int kGlyphCell = KESH_FONT_CELL;
constexpr int kGlyphColumns = 16;
constexpr int kGlyphCells = KESH_FONT_CELLS;
constexpr int kGlyphInkLeft = 10;

// The text renderer's advance for a character code (kesh/data_files.h's
// table for 32..143, 0 outside).
int fontAdvance(int code);
// The advance a cell's glyph gets: its character's, or the button glyphs'.
int cellAdvance(int cell);

// --- The drawing module's default font (graphics/default_font.h) ---------------------------------
// One row of GRAPHICS_DEFAULT_FONT_CELLS cells, characters 32..127, each
// cell with a transparent pixel column at its left and right edge.

constexpr int kDefaultFontCellW = 10;
constexpr int kDefaultFontH = 16;

}  // namespace datagen
