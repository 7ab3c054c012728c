// The report scrambler: its table, the running shift, the alphabet and the
// shared-key settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/kesh/core_fixture.h"
#include "tests/support/score_reference.h"

namespace {

using keshtest::CoreTest;

// Copies a String's UTF-16 units into a std::u16string, so two texts are compared unit by unit
// rather than through String's own equality.
std::u16string Units(const String& s) { return std::u16string(s.Data(), s.Length()); }

class ScrambleTest : public CoreTest {
 protected:
  // Removes both shared-key variables so that the values set by one test do not reach the next
  // test's restart.
  void TearDown() override {
    unsetenv("LL_SCORE_KEYWORD");
    unsetenv("LL_SCORE_ALPHABET");
    CoreTest::TearDown();
  }
  // Re-reads the shared key's settings as a fresh start would.
  static void Restart() { zoInit_kesh_scramble(); }
  // Takes a copy of the scramble table, so it can be compared with a later state after further
  // settings calls.
  static std::vector<int> Table() {
    return std::vector<int>(zo_kesh_KESH_Scramble.begin(), zo_kesh_KESH_Scramble.end());
  }
};

TEST_F(ScrambleTest, StartsWithAPlaceholderWordAndAnAllZeroTable) {
  EXPECT_EQ(zo_kesh_KESH_Keyword.Length(), 7);
  ASSERT_EQ(zo_kesh_KESH_Scramble.Length(), SCRAMBLE_TABLE_SIZE);
  for (int v : zo_kesh_KESH_Scramble) EXPECT_EQ(v, 0);
  // With the table all 0 every alphabet character comes out unchanged.
  const String text("0123{Name Here{KESH{~ !");
  // An empty input gives an empty output, as the next line checks.
  EXPECT_EQ(zo_kesh_Scramble(text), text);
  EXPECT_EQ(zo_kesh_Scramble(String()).Length(), 0);
}

TEST_F(ScrambleTest, FixedReportScramblesToItsFixedText) {
  // A negative game number is stored as its magnitude: -523 becomes 523.
  zo_kesh_SetGameNumber(-523);
  EXPECT_EQ(zo_kesh_KESH_GameNum, 523);
  zo_kesh_SetKeyword(zo_kesh_ScrambleKeyword());
  const String scrambled = zo_kesh_Scramble(String(score_reference::REPORT));
  EXPECT_EQ(scrambled.ToUtf8(), score_reference::SCRAMBLED);
  const String twice = zo_kesh_Scramble(String("AA"));
  // Two equal characters scramble differently because each character adds to the running shift.
  EXPECT_NE(twice[0], twice[1]) << "the shift keeps accumulating";
}

// An empty keyword or a game number of 0 leaves the last table in place instead of rebuilding or
// clearing it.
TEST_F(ScrambleTest, TableKeepsItsContentsWithoutKeywordOrGameNumber) {
  zo_kesh_SetGameNumber(523);
  zo_kesh_SetKeyword(String("Abc."));
  const std::vector<int> abc = Table();
  zo_kesh_SetKeyword(String());
  EXPECT_EQ(Table(), abc);
  zo_kesh_SetKeyword(String("Zz."));
  const std::vector<int> zz = Table();
  EXPECT_NE(zz, abc);
  zo_kesh_SetGameNumber(0);
  EXPECT_EQ(Table(), zz);
}

TEST_F(ScrambleTest, CharactersOutsideTheAlphabetBecomeTheShiftAlone) {
  zo_kesh_SetGameNumber(523);
  zo_kesh_SetKeyword(String("Abc."));
  // Outside the alphabet, a character scrambles as the alphabet's first one would.
  const String first = String::FromChar(zo_kesh_ScrambleFirst());
  // Both é and the newline lie outside the alphabet, so each one matches the alphabet's first
  // character in the inside string.
  const String outside = zo_kesh_Scramble(String(u"a\u00e9\nb"));
  const String inside = zo_kesh_Scramble(String("a") + first + first + String("b"));
  EXPECT_EQ(Units(outside), Units(inside));
}

TEST_F(ScrambleTest, DefaultKeywordHasTheSentenceForm) {
  const String keyword = zo_kesh_ScrambleKeyword();
  ASSERT_EQ(keyword.Length(), 69);
  EXPECT_EQ(keyword[68], '.');
  for (int i = 0; i < 68; ++i) {
    const int c = keyword[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    EXPECT_TRUE(letter || (c == ' ' && keyword[i + 1] != ' ')) << i;
  }
  // The alphabet covers every printable ASCII character a report may hold.
  EXPECT_LE(zo_kesh_ScrambleFirst(), ' ');
  // With the defaults 32 and 95, the last character is 32 + 95 - 1 = 126, which is '~'.
  EXPECT_GE(zo_kesh_ScrambleFirst() + zo_kesh_ScrambleSize() - 1, '~');
}

TEST_F(ScrambleTest, SharedKeyComesFromTheEnvironmentWhenSet) {
  const String builtIn = zo_kesh_ScrambleKeyword();
  setenv("LL_SCORE_KEYWORD", "Another shared sentence.", 1);
  setenv("LL_SCORE_ALPHABET", "40:80", 1);
  Restart();
  EXPECT_EQ(zo_kesh_ScrambleKeyword(), String("Another shared sentence."));
  EXPECT_EQ(zo_kesh_ScrambleFirst(), 40);
  EXPECT_EQ(zo_kesh_ScrambleSize(), 80);
  zo_kesh_SetGameNumber(523);
  zo_kesh_SetKeyword(zo_kesh_ScrambleKeyword());
  // The first entry is the keyword's first letter plus the game number, wrapped to the alphabet
  // size: (65 + 523) % 80 = 28.
  EXPECT_EQ(zo_kesh_KESH_Scramble[0], ('A' + 523) % 80);

  // Unusable values leave the defaults in force.
  const struct {
    const char* keyword;
    const char* alphabet;
  } bad[] = {{"", "32"}, {"", "x:95"}, {"", "31:95"}, {"", "32:0"}, {"", "65000:1000"}, {"", "-5:10"}};
  for (const auto& c : bad) {
    setenv("LL_SCORE_KEYWORD", c.keyword, 1);
    setenv("LL_SCORE_ALPHABET", c.alphabet, 1);
    Restart();
    EXPECT_EQ(zo_kesh_ScrambleKeyword(), builtIn) << c.alphabet;
    EXPECT_EQ(zo_kesh_ScrambleFirst(), 32) << c.alphabet;
    EXPECT_EQ(zo_kesh_ScrambleSize(), 95) << c.alphabet;
  }
}

}  // namespace
