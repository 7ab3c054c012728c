#include "kesh/scramble.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kesh/draw.h"
#include "runtime/gc.h"

// The shared key's defaults. They must match the score server's; the
// environment variables named in the header replace them.
namespace {
constexpr char KEYWORD_DEFAULT[] =
    "Lou lifts her lantern high as the old crypt walls shift in the gloom.";
constexpr int ALPHABET_FIRST_DEFAULT = 32;  // the blank
constexpr int ALPHABET_SIZE_DEFAULT = 95;   // blank .. "~": every printable ASCII character
constexpr char KEYWORD_VARIABLE[] = "LL_SCORE_KEYWORD";
constexpr char ALPHABET_VARIABLE[] = "LL_SCORE_ALPHABET";
constexpr char KEYWORD_PLACEHOLDER[] = "Keyword";
constexpr int CHAR_LIMIT = 0x10000;  // characters are 16-bit units

String keyword_setting;
int alphabet_first = ALPHABET_FIRST_DEFAULT;
int alphabet_size = ALPHABET_SIZE_DEFAULT;

// A whole decimal number in 0..limit - 1, or -1.
long ParseCount(const std::string& text, long limit) {
  if (text.empty() || text.size() > 6) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value < limit ? value : -1;
}

// "B:M" with printable B (32 and up) and the whole alphabet within 16-bit codes;
// anything else keeps the default, silently, since the value must not be echoed.
void ReadAlphabetSetting() {
  alphabet_first = ALPHABET_FIRST_DEFAULT;
  alphabet_size = ALPHABET_SIZE_DEFAULT;
  const char* value = std::getenv(ALPHABET_VARIABLE);
  if (!value) return;
  const std::string text(value);
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  const long first = ParseCount(text.substr(0, colon), CHAR_LIMIT);
  const long size = ParseCount(text.substr(colon + 1), CHAR_LIMIT + 1);
  if (first < ALPHABET_FIRST_DEFAULT || size < 1 || first + size > CHAR_LIMIT) return;
  alphabet_first = static_cast<int>(first);
  alphabet_size = static_cast<int>(size);
}

void ReadKeywordSetting() {
  const char* value = std::getenv(KEYWORD_VARIABLE);
  keyword_setting = (value && *value) ? String(value) : String(KEYWORD_DEFAULT);
}

// Non-negative remainder.
int Mod(int64_t value, int modulus) {
  const int64_t r = value % modulus;
  return static_cast<int>(r < 0 ? r + modulus : r);
}

void MarkRoots() { gc_mark_q(zo_kesh_KESH_Scramble); }
}  // namespace

String zo_kesh_KESH_Keyword;
Array<int> zo_kesh_KESH_Scramble;

int zo_kesh_SetGameNumber(int n) {
  // |INT_MIN| does not fit: the largest int stands in for it.
  zo_kesh_KESH_GameNum = n == INT32_MIN ? INT32_MAX : std::abs(n);
  zo_kesh_Rescramble();
  return 0;
}

int zo_kesh_SetKeyword(String s) {
  zo_kesh_KESH_Keyword = s;
  zo_kesh_Rescramble();
  return 0;
}

int zo_kesh_Rescramble() {
  const String& keyword = zo_kesh_KESH_Keyword;
  if (keyword.IsEmpty() || zo_kesh_KESH_GameNum <= 0) return 0;
  const int length = keyword.Length();
  for (int i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) {
    const int64_t sum = int64_t(i) + keyword[i % length] + zo_kesh_KESH_GameNum;
    zo_kesh_KESH_Scramble[i] = Mod(sum, alphabet_size);
  }
  return 0;
}

String zo_kesh_ScrambleKeyword() { return keyword_setting; }
int zo_kesh_ScrambleFirst() { return alphabet_first; }
int zo_kesh_ScrambleSize() { return alphabet_size; }

String zo_kesh_Scramble(String s) {
  const int length = s.Length();
  if (length == 0) return s;
  std::u16string out(static_cast<std::size_t>(length), u' ');
  const int first = alphabet_first;
  const int size = alphabet_size;
  int shift = 0;
  for (int i = 0; i < length; ++i) {
    shift = Mod(int64_t(shift) + zo_kesh_KESH_Scramble[i % SCRAMBLE_TABLE_SIZE], size);
    const int c = s[i];
    const int offset = (c >= first && c - first < size) ? shift + (c - first) : shift;
    out[static_cast<std::size_t>(i)] = static_cast<char16_t>(first + Mod(offset, size));
  }
  return String(out.data(), length);
}

void zoInit_kesh_scramble() {
  ReadKeywordSetting();
  ReadAlphabetSetting();
  zo_kesh_KESH_Keyword = String(KEYWORD_PLACEHOLDER);
  gc_assign(zo_kesh_KESH_Scramble, Array<int>(SCRAMBLE_TABLE_SIZE));
  gc_add_roots(MarkRoots);
}
