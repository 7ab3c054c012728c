// The game's sound effects, synthesised: explosion, marker lit, block
// opened, hero caught, key taken, bomb dropped, six mummy groans, level
// complete, the maker's jingle and the two menu sounds.
#pragma once

#include <vector>

#include "datagen/layout.h"
#include "datagen/synth.h"

namespace datagen {

// The effect's samples (mono, kSampleRate); empty for an unknown number.
Wave makeEffect(int number);

// The tune "Temple": a seamless loop of seventy seconds, left and right.
void makeTemple(Wave& left, Wave& right);

}  // namespace datagen
