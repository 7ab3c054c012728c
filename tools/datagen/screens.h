// The pictures of the screens: the title panels and logo, the maker's
// logo, the framework's icons, option icons, buttons, rings, score board
// and particle sheets.
#pragma once

#include "datagen/canvas.h"
#include "datagen/typeface.h"

namespace datagen {

// The maker's name as its logo shows it, and the engine's.
constexpr const char* kMakerName = "KESH";
constexpr const char* kMakerSubtitle = "GAMES";
constexpr const char* kEngineName = "VELK";
constexpr const char* kGameTitle = "Lantern Lou";
constexpr const char* kGameSubtitle = "in the Shifting Crypt";

// Frames of "icons" (128 x 128).
enum Icon {
  IconPause = 0,
  IconQuit = 1,
  IconPlay = 2,
  IconResume = 3,
  IconSelect = 6,
  IconLife = 8,
  IconEngine = 9,
  IconMaker = 10,
  IconBack = 11,
  IconCogMiddle = 12,
  IconCogOuter = 13,
  IconCogHub = 14
};

// Frames of "options" (68 x 68).
enum OptionIcon {
  OptionBack = 0,
  OptionSound = 1,
  OptionMusic = 2,
  OptionScreen = 3,
  OptionInvertLeft = 4,
  OptionInvertRight = 5,
  OptionFramerate = 47,
  OptionBackdrop = 48
};

Canvas makeMenuPanels(const Typeface& tf);   // 2 x 2 frames of 1024 x 1024
Canvas makeGameLogo(const Typeface& tf);     // 1024 x 512
Canvas makeMakerLogo(const Typeface& tf);    // 1024 x 1024
Canvas makeIcons(const Typeface& tf);        // 4 x 4 frames of 128 x 128
Canvas makeOptionIcons(const Typeface& tf);  // 7 x 7 frames of 68 x 68
Canvas makeButtons(const Typeface& tf);      // 4 x 4 frames of 64 x 64
Canvas makeRings();                          // 2 x 2 frames of 256 x 256
Canvas makeScoreboard();                     // 256 x 256
// The desktop's icon of the game: Lou's lantern on a round plaque, size x size.
Canvas makeDesktopIcon(int size);

enum class ParticleSheet { FilledShapes, OutlinedShapes, Smoke, Clusters, Stars };
Canvas makeParticles(ParticleSheet kind);  // 4 x 4 frames of 32 x 32

}  // namespace datagen
