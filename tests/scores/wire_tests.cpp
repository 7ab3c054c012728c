// The shared wire format: the fixed reference report travels both ways, and
// the escaping table round-trips every character.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scores/scramble.h"
#include "scores/wire.h"
#include "tests/support/score_reference.h"

namespace {

// Converts byte for unit between the narrow reference strings and the u16string API; Bytes keeps
// the low byte of each unit.
std::u16string Units(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Bytes(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Fills a table from the key's keyword and size for the game number. A failed fill is reported as
// a test failure, but the zeroed table is still returned.
ScrambleTable GameTable(const ScoreKey& key) {
  ScrambleTable table{};
  EXPECT_TRUE(FillScrambleTable(table, key.keyword, LANTERN_GAME_NUMBER, key.size));
  return table;
}

TEST(ScoreWire, ReferenceReportScramblesEscapesAndComesBack) {
  const ScoreKey key = ReadScoreKey();
  const ScrambleTable table = GameTable(key);
  // Checks each stage against the stored reference: scramble, then escape, then the reverse path
  // of unescape and unscramble, so a break points to a single stage.
  const std::u16string scrambled = ScrambleText(Units(score_reference::REPORT), table, key.first, key.size);
  EXPECT_EQ(Bytes(scrambled), score_reference::SCRAMBLED);
  EXPECT_EQ(Bytes(EscapeScoreText(scrambled)), score_reference::ESCAPED);

  const std::u16string unescaped = UnescapeScoreText(Units(score_reference::ESCAPED));
  EXPECT_EQ(Bytes(unescaped), score_reference::SCRAMBLED);
  EXPECT_EQ(Bytes(UnscrambleText(unescaped, table, key.first, key.size)), score_reference::REPORT);
}

TEST(ScoreWire, EscapingRoundTripsEveryPrintableCharacter) {
  std::u16string all;
  for (char16_t c = 32; c < 127; ++c) all.push_back(c);
  const std::u16string escaped = EscapeScoreText(all);
  // None of these characters may remain after escaping; the loop skips the NUL that ends the
  // literal.
  for (char16_t c : u"&\\'`\"/>#^{}<|%?+$, ") {
    if (c) {
      EXPECT_EQ(escaped.find(c), std::u16string::npos) << static_cast<char>(c);
    }
  }
  EXPECT_EQ(UnescapeScoreText(escaped), all);
  // Text that only looks like part of a token stays as it is.
  EXPECT_EQ(Bytes(UnescapeScoreText(u"*!A!*!Z!**!N!*!*")), "&!Z!**!N!*!*");
}

TEST(ScoreWire, TableNeedsAKeywordAndAGameNumber) {
  ScrambleTable table{};
  table[3] = 7;
  // Both calls fail, and the marker at index 3 shows that a failed fill leaves the table
  // untouched.
  EXPECT_FALSE(FillScrambleTable(table, u"", 523, 95));
  EXPECT_FALSE(FillScrambleTable(table, u"Key.", 0, 95));
  EXPECT_EQ(table[3], 7);
}

TEST(ScoreWire, NumbersTravelAsFourDigits) {
  // FourDigits pads with zeros to four digits and keeps only the last four digits of a larger
  // number.
  EXPECT_EQ(FourDigits(523), "0523");
  EXPECT_EQ(FourDigits(0), "0000");
  EXPECT_EQ(FourDigits(12345), "2345");
}

}  // namespace
