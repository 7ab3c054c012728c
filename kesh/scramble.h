// The framework's side of the report scrambler: the keyword and shift table
// the game sets up at start-up, and the scrambling of a report. The scrambling
// itself and the shared key (keyword sentence and alphabet, with their
// environment settings LL_SCORE_KEYWORD and LL_SCORE_ALPHABET) live in
// scores/scramble.h, which the score server uses too.
#pragma once

#include "runtime/array.h"
#include "runtime/string.h"
#include "scores/scramble.h"

// --- State ---------------------------------------------------------------------------------------
extern String zo_kesh_KESH_Keyword;       // the keyword in use; a placeholder word at start
extern Array<int> zo_kesh_KESH_Scramble;  // the shift table, SCRAMBLE_TABLE_SIZE entries

// --- Setting up ----------------------------------------------------------------------------------
// Stores |n| as the game's number and rebuilds the table.
int zo_kesh_SetGameNumber(int n);
// Stores the keyword and rebuilds the table.
int zo_kesh_SetKeyword(String s);
// Rebuilds the table from the keyword and the game's number; does nothing while
// the keyword is empty or the game's number is not above 0.
int zo_kesh_Rescramble();

// The shared keyword sentence the game hands to zo_kesh_SetKeyword at start-up.
String zo_kesh_ScrambleKeyword();
// The alphabet: first code B and size M.
int zo_kesh_ScrambleFirst();
int zo_kesh_ScrambleSize();

// --- Scrambling ----------------------------------------------------------------------------------
// The scrambled text, as long as s. Characters outside the alphabet are
// replaced by the alphabet character of the running shift.
String zo_kesh_Scramble(String s);

// --- Start values --------------------------------------------------------------------------------
// Reads the shared key's settings, sets the start values and registers the roots.
void zoInit_kesh_scramble();
