// The framework's data files as every game of the maker names and lays them
// out: images and sound effects by slot or number, the game's own in the
// folder named after its game number, the maker's shared ones in "common",
// tunes in the game's "sfx" folder, and the cells of a bitmap font. Names are
// relative to the data folder. Plain C++ needing no library, so that the data
// generator names and lays out the files exactly as the framework loads them.
#pragma once

#include <string>

// Image slots and effect numbers from this one up are the maker's shared files.
constexpr int KESH_SHARED_SLOT_FIRST = 70;
// Effect numbers below this one have a file.
constexpr int KESH_SFX_NUMBER_END = 100;
// A bitmap font: 128 cells of 64 x 64 pixels; cell n shows character 32 + n.
constexpr int KESH_FONT_CELL = 64;
constexpr int KESH_FONT_CELLS = 128;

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
