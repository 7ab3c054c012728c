// The image slots, icon frames and sound effects every game of the maker
// shares: the framework's own screens, particles, stars and panels draw from
// these slots and play these effects, and each game loads the maker's shared
// files into them (kesh/data_files.h names the files). Plain C++ needing no
// library, so that the data generator reads it too.
#pragma once

// --- Image slots ---------------------------------------------------------------------------------

constexpr int KESH_IMG_PART_SHAPEFULL = 70;  // particle sheets
constexpr int KESH_IMG_PARTS_SHAPE = 71;
constexpr int KESH_IMG_PARTS_SMOKE = 72;
constexpr int KESH_IMG_PARTS_CLUSTER = 73;
constexpr int KESH_IMG_PARTS_STARS = 74;  // also the score panel's award stars
constexpr int KESH_IMG_BUTTONS = 80;
constexpr int KESH_IMG_OPTION_ICONS = 81;  // the options rows' icons and the background tile
constexpr int KESH_IMG_SCOREBOARD = 82;    // the score panels' backing
constexpr int KESH_IMG_ICONS = 90;         // the frames below
constexpr int KESH_IMG_RINGS = 91;         // the pause and banner rings
constexpr int KESH_IMG_LOGO_TILES = 95;    // the maker's logo cut into tiles
constexpr int KESH_IMG_LOGO_WHOLE = 96;
constexpr int KESH_IMG_FONT = 99;  // the maker's bitmap font

// --- Frames of KESH_IMG_ICONS --------------------------------------------------------------------

constexpr int KESH_ICON_PAUSE = 0;
constexpr int KESH_ICON_QUIT = 1;
constexpr int KESH_ICON_RESUME = 3;
constexpr int KESH_ICON_SELECTION = 6;
constexpr int KESH_ICON_LIFE = 8;
constexpr int KESH_ICON_ENGINE_LOGO = 9;
constexpr int KESH_ICON_MAKER_LOGO = 10;
constexpr int KESH_ICON_BACK = 11;  // also the name entry's finish button
constexpr int KESH_ICON_COG_A = 12;
constexpr int KESH_ICON_COG_B = 13;
constexpr int KESH_ICON_COG_C = 14;

// --- Sound effects -------------------------------------------------------------------------------

constexpr int KESH_SFX_LEVEL_DONE = 95;
constexpr int KESH_SFX_JINGLE = 96;  // the maker's jingle: loading screen, game-over banner
constexpr int KESH_SFX_MOVE = 98;    // a cursor moved between entries
constexpr int KESH_SFX_CHOOSE = 99;  // an entry chosen
