// The drawing module's default font, which zo_graphics_SetFont uses when it
// is given no image: one row of cells, cell n showing character
// GRAPHICS_DEFAULT_FONT_FIRST_CHAR + n, each cut with x padding. Plain C++
// needing no library, so that the data generator makes the very file the
// module loads.
#pragma once

constexpr const char* GRAPHICS_DEFAULT_FONT_FILE = "pavo_font.png";  // in the data folder
constexpr int GRAPHICS_DEFAULT_FONT_CELLS = 96;
constexpr int GRAPHICS_DEFAULT_FONT_FIRST_CHAR = 32;
