// The game's sound effects, synthesised: explosion, marker lit, block
// opened, hero caught, key taken, bomb dropped, six mummy groans, level
// complete, the maker's jingle and the two menu sounds.
#pragma once

#include <vector>

#include "datagen/synth.h"

namespace datagen {

// The effect numbers the game loads (2..7, 10..15, 95, 96, 98, 99).
const std::vector<int>& effectNumbers();

// The effect's samples (mono, kSampleRate); empty for an unknown number.
Wave makeEffect(int number);

// The tune "Temple": a seamless loop of seventy seconds, left and right.
void makeTemple(Wave& left, Wave& right);

}  // namespace datagen
