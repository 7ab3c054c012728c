/*
 * Reads the scrambling key from the environment over built-in defaults, derives a 64-entry shift
 * table from a keyword and a game number, and shifts text forward or back within an alphabet of
 * consecutive codes. The order of use is ReadScoreKey, then FillScrambleTable, then ScrambleText
 * or UnscrambleText. Both sides must use the same key, game number and table, since each pass
 * walks the text with the same running shift.
 */
#include "scores/scramble.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The shared key's defaults. The game and the score server read the same ones.
constexpr char16_t KEYWORD_DEFAULT[] = u"Lou lifts her lantern high as the old crypt walls shift in the gloom.";
constexpr int ALPHABET_FIRST_DEFAULT = 32;  // the blank
constexpr int ALPHABET_SIZE_DEFAULT = 95;   // blank .. "~": every printable ASCII character
constexpr int CHAR_LIMIT = 0x10000;         // characters are 16-bit units
constexpr std::size_t COUNT_DIGITS_MAX = 6;

// A whole decimal number in 0..limit - 1, or -1.
long ParseCount(const std::string& text, long limit) {
  // The digit cap keeps the value small before the limit check; empty, signed or over-long text
  // gives -1.
  if (text.empty() || text.size() > COUNT_DIGITS_MAX) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value < limit ? value : -1;
}

// "B:M" with printable B (32 and up) and the whole alphabet within 16-bit codes.
void ReadAlphabet(ScoreKey& key) {
  const char* value = std::getenv(SCORE_ALPHABET_VARIABLE);
  if (!value) return;
  const std::string text(value);
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  const long first = ParseCount(text.substr(0, colon), CHAR_LIMIT);
  const long size = ParseCount(text.substr(colon + 1), CHAR_LIMIT + 1);
  // A rejected setting leaves both fields as they were: "40:95" sets 40 and 95, while "20:95" and
  // "65500:95" change nothing.
  if (first < ALPHABET_FIRST_DEFAULT || size < 1 || first + size > CHAR_LIMIT) return;
  key.first = static_cast<int>(first);
  key.size = static_cast<int>(size);
}

// The sentence is taken one byte per character, as the game's texts are.
void ReadKeyword(ScoreKey& key) {
  const char* value = std::getenv(SCORE_KEYWORD_VARIABLE);
  if (!value || !*value) return;
  key.keyword.clear();
  for (const char* p = value; *p; ++p) key.keyword.push_back(static_cast<char16_t>(static_cast<signed char>(*p)));
}

// Non-negative remainder.
int Mod(int64_t value, int modulus) {
  const int64_t r = value % modulus;
  // The remainder keeps the dividend's sign, so -3 mod 95 is -3 here before it becomes 92.
  return static_cast<int>(r < 0 ? r + modulus : r);
}

bool InAlphabet(int c, int first, int size) { return c >= first && c - first < size; }

}  // namespace

ScoreKey ReadScoreKey() {
  ScoreKey key;
  key.keyword = KEYWORD_DEFAULT;
  key.first = ALPHABET_FIRST_DEFAULT;
  key.size = ALPHABET_SIZE_DEFAULT;
  ReadKeyword(key);
  ReadAlphabet(key);
  return key;
}

bool FillScrambleTable(ScrambleTable& table, std::u16string_view keyword, int gameNumber, int alphabetSize) {
  if (keyword.empty() || gameNumber <= 0) return false;
  const std::size_t length = keyword.size();
  for (int i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) {
    // alphabetSize must be above 0. The keyword repeats every L entries: keyword code 100 at i =
    // 0, with game 523 and size 95, gives 623 mod 95 = 53.
    const int64_t sum = int64_t(i) + keyword[static_cast<std::size_t>(i) % length] + gameNumber;
    table[static_cast<std::size_t>(i)] = Mod(sum, alphabetSize);
  }
  return true;
}

std::u16string ScrambleText(std::u16string_view text, const ScrambleTable& table, int first, int size) {
  std::u16string out(text.size(), u' ');
  int shift = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The shift keeps accumulating past the table's end, so each output depends on every earlier
    // position. With first 32, size 95 and shift 53, "A" (65) becomes 32 + 53 + 33 = 118.
    shift = Mod(int64_t(shift) + table[i % SCRAMBLE_TABLE_SIZE], size);
    const int c = text[i];
    const int offset = InAlphabet(c, first, size) ? shift + (c - first) : shift;
    out[i] = static_cast<char16_t>(first + Mod(offset, size));
  }
  return out;
}

std::u16string UnscrambleText(std::u16string_view text, const ScrambleTable& table, int first, int size) {
  std::u16string out(text.size(), u' ');
  int shift = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    shift = Mod(int64_t(shift) + table[i % SCRAMBLE_TABLE_SIZE], size);
    // This repeats the scrambler's shift sequence exactly: 118 - 32 - 53 = 33 gives "A" back. A
    // character scrambled from outside the alphabet comes back as code `first`.
    out[i] = static_cast<char16_t>(first + Mod(int64_t(text[i]) - first - shift, size));
  }
  return out;
}
