// The framework's data files as every game of the maker names and lays them
// out: images and sound effects by slot or number, the game's own in the
// folder named after its game number, the maker's shared ones in "common",
// tunes in the game's "sfx" folder, and the cells and advances of a bitmap font. Names are
// relative to the data folder. Plain C++ needing no library, so that the data
// generator names and lays out the files exactly as the framework loads them.
#pragma once

#include <string>

// Image slots and effect numbers from this one up are the maker's shared files.
constexpr int KESH_SHARED_SLOT_FIRST = 70;
// Effect numbers below this one have a file.
constexpr int KESH_SFX_NUMBER_END = 100;

// --- A bitmap font -------------------------------------------------------------------------------
// 128 cells of 64 x 64 pixels; cell n shows character 32 + n. The text
// renderer advances the pen by each character's entry in the advance table
// (zo_kesh_KESH_FontKern, which starts as KESH_FONT_KERN_START), so the
// generator draws every glyph within its advance.
constexpr int KESH_FONT_CELL = 64;
constexpr int KESH_FONT_CELLS = 128;
constexpr int KESH_KERN_FIRST = 32;  // the advance table covers 32..143
constexpr int KESH_KERN_LENGTH = 112;

// Advance of the characters 32..143: 22 unless listed, 0 beyond 126.
constexpr int KESH_FONT_KERN_START[KESH_KERN_LENGTH] = {
    24, 9,  17, 22, 22, 22, 22, 9,  15, 15, 23, 22, 9,  22, 9,  22,  //  !"#$%&'()*+,-./
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 9,  9,  22, 22, 22, 22,  // 0123456789:;<=>?
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,  // @ABCDEFGHIJKLMNO
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 15, 22, 15, 22, 22,  // PQRSTUVWXYZ[\]^_
    9,  22, 22, 22, 22, 22, 22, 22, 22, 11, 18, 22, 9,  22, 22, 22,  // `abcdefghijklmno
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 18, 9,  18, 22, 0,   // pqrstuvwxyz{|}~
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 128..143
};

// The button glyphs (pad buttons and key caps) that the escapes select lie in
// these cells; each advances the pen by KESH_BUTTON_ADVANCE.
constexpr int KESH_BUTTON_CELL_FIRST = 96;
constexpr int KESH_BUTTON_CELL_LAST = 124;
constexpr int KESH_BUTTON_ADVANCE = 56;

// --- File names ----------------------------------------------------------------------------------

// The image of a slot: "<game>/<name>.png", or "common/<name>.png" for a shared slot.
inline std::string zo_kesh_ImageFileName(int gameNumber, int slot, const std::string& name) {
  const std::string folder = slot >= KESH_SHARED_SLOT_FIRST ? "common" : std::to_string(gameNumber);
  return folder + "/" + name + ".png";
}

// The effect file of a number, its decimal text padded to three digits:
// "<game>/sfx/005.wav", "<game>/sfx/042.wav", "common/095.wav"; empty from
// KESH_SFX_NUMBER_END up.
inline std::string zo_kesh_EffectFileName(int gameNumber, int number) {
  if (number >= KESH_SFX_NUMBER_END) return std::string();
  if (number >= KESH_SHARED_SLOT_FIRST) return "common/0" + std::to_string(number) + ".wav";
  const char* const padding = number < 10 ? "/sfx/00" : "/sfx/0";
  return std::to_string(gameNumber) + padding + std::to_string(number) + ".wav";
}

// A tune: "<game>/sfx/<name>.ogg".
inline std::string zo_kesh_TuneFileName(int gameNumber, const std::string& name) {
  return std::to_string(gameNumber) + "/sfx/" + name + ".ogg";
}
