/*
 * Turns the game's asset tables into the generator's file list. `imageFiles` builds, once, one
 * entry per distinct path from GAME_IMAGES. It keeps the load with the most frames, looks up each
 * name's column count, and adds the default font strip. `effectNumbers` removes repeated effect
 * numbers. The two advance functions map character codes and font cells through the kern table.
 */
#include "datagen/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace datagen {

namespace {

// Frames to a row in each picture, by the game's name for it.
struct Columns {
  const char* name;
  int columns;
};
// Any name in GAME_IMAGES must appear here, or `columnsOf` ends the program.
constexpr Columns kColumns[] = {
    {"gfx", kBoardColumns},
    {"bob", kBoardColumns},
    {"mummy", kBoardColumns},
    {"floor", kBoardColumns},
    {"menu", 2},
    {"logo", 1},
    {"part-shapefull", 4},
    {"parts_shape", 4},
    {"parts_smoke", 4},
    {"parts_cluster", 4},
    {"parts_stars", 4},
    {"Buttons", 4},
    {"options", 7},
    {"scoreboard", 1},
    {"icons", 4},
    {"circle", 2},
    {"KESHLogo", 32},
    {"bandwidth", kGlyphColumns},
};

// Searches by exact name. A missing name prints a message and exits with status 1, so a new image
// in the game's table needs an entry here.
int columnsOf(const std::string& name) {
  for (const Columns& c : kColumns)
    if (name == c.name) return c.columns;
  std::fprintf(stderr, "datagen: no layout for the image \"%s\"\n", name.c_str());
  std::exit(1);
}

}  // namespace

const std::vector<ImageFile>& imageFiles() {
  // The function-local static is built on the first call only; every later call returns the same
  // vector.
  static const std::vector<ImageFile> files = [] {
    std::vector<ImageFile> list;
    for (const GameImage& image : GAME_IMAGES) {
      const ImageFile file{GameImageFile(image), image.frameW, image.frameH, image.frames, columnsOf(image.name)};
      // For a repeated path, the entry with more frames replaces the stored one. With equal frame
      // counts the first one stays.
      auto same = std::find_if(list.begin(), list.end(), [&](const ImageFile& f) { return f.path == file.path; });
      if (same == list.end()) {
        list.push_back(file);
      } else if (file.frames > same->frames) {
        *same = file;
      }
    }
    // Columns equal the cell count, so the default font is a single row.
    list.push_back({GRAPHICS_DEFAULT_FONT_FILE, kDefaultFontCellW, kDefaultFontH, GRAPHICS_DEFAULT_FONT_CELLS,
                    GRAPHICS_DEFAULT_FONT_CELLS});
    return list;
  }();
  return files;
}

const std::vector<int>& effectNumbers() {
  static const std::vector<int> numbers = [] {
    std::vector<int> list;
    for (const GameEffect& effect : GAME_EFFECTS)
      if (std::find(list.begin(), list.end(), effect.number) == list.end()) list.push_back(effect.number);
    return list;
  }();
  return numbers;
}

std::string effectFile(int number) { return GameEffectFile(number); }

std::string tuneFile() { return GameTuneFile(); }

int fontAdvance(int code) {
  // Codes outside the table give 0; for example, code KESH_KERN_FIRST − 1 gives 0.
  if (code < KESH_KERN_FIRST || code >= KESH_KERN_FIRST + KESH_KERN_LENGTH) return 0;
  return KESH_FONT_KERN_START[code - KESH_KERN_FIRST];
}

int cellAdvance(int cell) {
  // Every button cell shares one advance. Other cells map to code KESH_KERN_FIRST + cell.
  if (cell >= KESH_BUTTON_CELL_FIRST && cell <= KESH_BUTTON_CELL_LAST) return KESH_BUTTON_ADVANCE;
  return fontAdvance(KESH_KERN_FIRST + cell);
}

}  // namespace datagen
