/*
 * Keeps the keyword and shift table for report scrambling and turns report text into scrambled
 * text with the shared score key. Start-up reads the key, sets a placeholder keyword, creates the
 * shift table and registers it as a collector root, so zoInit_kesh_scramble must run before any
 * other call. Setting the game number or the keyword rebuilds the table through FillScrambleTable.
 * zo_kesh_Scramble copies the current table and hands it, with the key's alphabet start and size,
 * to ScrambleText.
 */
#include "kesh/scramble.h"

#include <cstdint>
#include <cstdlib>

#include "kesh/draw.h"
#include "runtime/gc.h"

namespace {
constexpr char KEYWORD_PLACEHOLDER[] = "Keyword";

ScoreKey key;  // read from the environment at start-up

// Copies the global table into the fixed-size ScrambleTable that ScrambleText takes, on each call,
// so the latest rebuild is always used.
ScrambleTable TableInUse() {
  ScrambleTable table{};
  for (int i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) table[static_cast<std::size_t>(i)] = zo_kesh_KESH_Scramble[i];
  return table;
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
  ScrambleTable table{};
  // When FillScrambleTable reports failure, the previous table stays in place unchanged.
  if (!FillScrambleTable(table, std::u16string_view(keyword.Data(), static_cast<std::size_t>(keyword.Length())),
                         zo_kesh_KESH_GameNum, key.size)) {
    return 0;
  }
  for (int i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) zo_kesh_KESH_Scramble[i] = table[static_cast<std::size_t>(i)];
  return 0;
}

String zo_kesh_ScrambleKeyword() { return String(key.keyword.data(), static_cast<int>(key.keyword.size())); }
int zo_kesh_ScrambleFirst() { return key.first; }
int zo_kesh_ScrambleSize() { return key.size; }

String zo_kesh_Scramble(String s) {
  // An empty text comes back as it is, without building a table copy.
  if (s.Length() == 0) return s;
  const std::u16string out = ScrambleText(std::u16string_view(s.Data(), static_cast<std::size_t>(s.Length())),
                                          TableInUse(), key.first, key.size);
  return String(out.data(), static_cast<int>(out.size()));
}

void zoInit_kesh_scramble() {
  key = ReadScoreKey();
  zo_kesh_KESH_Keyword = String(KEYWORD_PLACEHOLDER);
  // Rescramble and TableInUse index this array, so it has to exist before either runs.
  gc_assign(zo_kesh_KESH_Scramble, Array<int>(SCRAMBLE_TABLE_SIZE));
  gc_add_roots(MarkRoots);
}
