// The scrambler of score reports, as the game and the score server share it.
//
// A report is shifted character by character, within an alphabet of M
// consecutive codes starting at B, by a running shift drawn from a 64-entry
// table. The table is derived from the game's number and a keyword sentence.
// The keyword and the alphabet are a key shared by the game and the server:
// their defaults live in one place (scramble.cpp), and the environment
// variables LL_SCORE_KEYWORD (the sentence) and LL_SCORE_ALPHABET ("B:M", two
// decimal numbers) replace them without rebuilding. They are never printed.
//
// Everything here is plain values and pure functions, safe on any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

// --- The shared key ------------------------------------------------------------------------------
constexpr int SCRAMBLE_TABLE_SIZE = 64;
constexpr const char* SCORE_KEYWORD_VARIABLE = "LL_SCORE_KEYWORD";
constexpr const char* SCORE_ALPHABET_VARIABLE = "LL_SCORE_ALPHABET";

struct ScoreKey {
  std::u16string keyword;  // the sentence the table is derived from
  int first = 0;           // B: the alphabet's first code
  int size = 1;            // M: the alphabet's size, the modulus of all shifts
};

// The key from the environment; an unset, empty or unusable setting keeps its
// default, silently, since the value must never be echoed.
ScoreKey ReadScoreKey();

// --- The shift table -----------------------------------------------------------------------------
using ScrambleTable = std::array<int, SCRAMBLE_TABLE_SIZE>;

// Entry i = (i + keyword[i mod L] + gameNumber) mod alphabetSize. Returns false,
// leaving `table` as it is, while the keyword is empty or gameNumber is not above 0.
bool FillScrambleTable(ScrambleTable& table, std::u16string_view keyword, int gameNumber, int alphabetSize);

// --- Scrambling ----------------------------------------------------------------------------------
// The scrambled text, as long as `text`: each character is shifted forward
// within the alphabet by the running sum of the table's entries. Characters
// outside the alphabet are replaced by the alphabet character of the shift alone.
std::u16string ScrambleText(std::u16string_view text, const ScrambleTable& table, int first, int size);
// The inverse for characters inside the alphabet: subtracts the same running
// shift. Characters outside the alphabet cannot have been sent; they come back
// as the alphabet character the subtraction gives.
std::u16string UnscrambleText(std::u16string_view text, const ScrambleTable& table, int first, int size);
