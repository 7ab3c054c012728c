// The start-up check of the data folder. Before the window opens, every file
// the game loads (game/assets.h) and the drawing module's default font must
// be there, intact, within the loaders' limits, and large enough for the
// frames the game cuts from it; every sound must be whole. The check reads
// headers, image chunks and their checksums, and decodes no picture; the
// tune, whose headers say nothing of a cut further on, is decoded to its end
// (about 0.1 s of processor time at every start).
#pragma once

// Checks the data folder and writes one line on standard error for each bad
// file, naming it and what is wrong (a missing data folder is one line that
// names the folder). Returns the number of lines written.
int zo_game_CheckData();
