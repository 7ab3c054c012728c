// The profile record: saving, the eleven loading steps with every failure
// rule, the identity and the name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/kesh/profile_fixture.h"

namespace {

using keshtest::ProfileTest;

// The record's parts, split at "|".
std::vector<std::string> Parts(const String& record) {
  // Starting with one empty part means an empty record gives one empty part and a trailing "|"
  // gives an empty last part, so "a|b|" splits into "a", "b" and "".
  std::vector<std::string> parts(1);
  for (char c : record.ToCString()) {
    if (c == '|') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

String Join(const std::vector<std::string>& parts) {
  std::string text;
  // Join undoes Parts: an empty last part brings the trailing "|" back, so Join(Parts(r)) gives r
  // again.
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "|" : "") + parts[i];
  return String(text.c_str());
}

// Each block of PROFILE_SCORE_BLOCK scores is followed by its check value, so score k moves one
// field further for every full block before it; with blocks of 32, score 32 sits at
// PROFILE_FIELD_SCORES + 33, past scores 0 to 31 and the first check value.
int ScoreField(int k) { return PROFILE_FIELD_SCORES + k + k / PROFILE_SCORE_BLOCK; }

class ProfileRecordTest : public ProfileTest {
 protected:
  // A profile with a value in every saved place.
  void FillProfile() {
    // Settings 0 to 200 get distinct values, most of them negative, such as -300 for setting 0 and
    // -265 for setting 5, so a setting read into the wrong place shows.
    for (int i = 0; i <= 200; ++i) zo_kesh_KESH_Set[i] = i * 7 - 300;
    zo_kesh_KESH_Set[SET_OVERSCAN] = 4;
    zo_kesh_KESH_Set[SET_DEBUG_MODE] = 1;
    zo_kesh_KESH_Set[SET_SCREENSHOT_MODE] = 1;
    const char name[] = "Lou the Brave";
    // Name codes are characters minus 32; codes 13 and 15 lie past the 13 shown characters and
    // check that every stored code is saved, not only the visible ones.
    for (int i = 0; i < 13; ++i) zo_kesh_KESH_Username[i] = name[i] - 32;
    zo_kesh_KESH_Username[13] = 7;
    zo_kesh_KESH_Username[15] = -2;
    zo_kesh_KESH_UserIDA = 20120229;
    zo_kesh_KESH_UserIDB = 235959999;
    // The scores spread over about a hundred thousand values, negatives included (score 0 is -50),
    // so each place holds its own number.
    for (int k = 0; k < PROFILE_SCORES; ++k) zo_kesh_KESH_Score[k] = (k * 7919) % 100003 - 50;
  }
  // Loading at a start-up: the profile's places hold their start values.
  void StartAndLoad(const String& record) {
    // A load at start-up reads the record through the host's LoadState; the settings and debug
    // mode are cleared first so nothing left by FillProfile can pass as loaded.
    zoInit_kesh_profile();
    for (int i = 0; i < 256; ++i) zo_kesh_KESH_Set[i] = 0;
    zo_kesh_KESH_DebugMode = 0;
    profileHost->state = record;
    zo_kesh_Load();
  }
};

TEST_F(ProfileRecordTest, RecordHasTheTagAndTenThousandFiveHundredThirtyFiveParts) {
  FillProfile();
  zo_kesh_Save();
  EXPECT_EQ(profileHost->saves, 1);
  const std::vector<std::string> parts = Parts(profileHost->state);
  // The record is the tag, the settings, the name and identity with their checks, and the scores
  // with one check value per block.
  ASSERT_EQ(parts.size(), static_cast<std::size_t>(PROFILE_RECORD_PARTS));
  EXPECT_EQ(parts[0], "KESH_v2.0");
  // Part 0 is the tag, so setting i is part 1 + i.
  EXPECT_EQ(parts[1 + 6], "523");  // setting 6 carries the game's number
  EXPECT_EQ(parts[1 + 5], std::to_string(5 * 7 - 300));
  EXPECT_EQ(parts[PROFILE_FIELD_NAME], std::to_string('L' - 32));
  EXPECT_EQ(parts[PROFILE_FIELD_ID_A], "20120229");
  EXPECT_EQ(parts[PROFILE_FIELD_ID_B], "235959999");
  EXPECT_EQ(parts[ScoreField(0)], std::to_string(zo_kesh_KESH_Score[0]));
  EXPECT_EQ(parts[ScoreField(32)], std::to_string(zo_kesh_KESH_Score[32]));
  EXPECT_EQ(parts[ScoreField(9999)], std::to_string(zo_kesh_KESH_Score[9999]));
  // The saved record ends with "|", so its last part is empty.
  EXPECT_TRUE(parts.back().empty());
  // Every check value is a non-negative 32-bit number.
  for (int field : {PROFILE_FIELD_SETTINGS_CHECK, PROFILE_FIELD_ID_CHECK, ScoreField(31) + 1, ScoreField(9983) + 1}) {
    // stoll is used so that a value beyond 32 bits is caught by the range check instead of
    // throwing.
    const long long v = std::stoll(parts[field]);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 2147483647LL);
  }
}

TEST_F(ProfileRecordTest, SaveThenLoadRestoresEverythingWithTheLoadAdjustments) {
  FillProfile();
  zo_kesh_Save();
  const String record = profileHost->state;
  // The values are copied before loading because StartAndLoad clears the settings.
  std::vector<int> settings(zo_kesh_KESH_Set.begin(), zo_kesh_KESH_Set.begin() + 201);
  std::vector<int> scores(zo_kesh_KESH_Score.begin(), zo_kesh_KESH_Score.end());
  std::vector<int> name(zo_kesh_KESH_Username.begin(), zo_kesh_KESH_Username.end());

  StartAndLoad(record);
  // Loading turns overscan and screenshot mode off but keeps debug mode, as the next checks show.
  settings[SET_OVERSCAN] = 0;
  settings[SET_SCREENSHOT_MODE] = 0;
  for (int i = 0; i <= 200; ++i) EXPECT_EQ(zo_kesh_KESH_Set[i], settings[i]) << "setting " << i;
  EXPECT_EQ(zo_kesh_KESH_DebugMode, 1);
  EXPECT_EQ(zo_kesh_KESH_ScreenshotMode, 0);
  for (int i = 0; i < PROFILE_NAME_CODES; ++i) EXPECT_EQ(zo_kesh_KESH_Username[i], name[i]);
  EXPECT_EQ(zo_kesh_KESH_UserIDA, 20120229);
  EXPECT_EQ(zo_kesh_KESH_UserIDB, 235959999);
  for (int k = 0; k < PROFILE_SCORES; ++k) ASSERT_EQ(zo_kesh_KESH_Score[k], scores[k]) << k;
  EXPECT_EQ(zo_kesh_MyName(), String("Lou the Brave"));
}

// The program's way out saves a profile changed since it was loaded (an
// option set on a screen that saves only when left), and writes nothing
// when nothing changed.
TEST_F(ProfileRecordTest, TheWayOutSavesOnlyAChangedProfile) {
  FillProfile();
  // These are zeroed before saving so that the saved record already holds what loading produces.
  zo_kesh_KESH_Set[SET_OVERSCAN] = 0;  // as loading leaves them
  zo_kesh_KESH_Set[SET_SCREENSHOT_MODE] = 0;
  zo_kesh_Save();
  StartAndLoad(profileHost->state);
  const int saves = profileHost->saves;
  zo_kesh_SaveIfChanged();
  EXPECT_EQ(profileHost->saves, saves) << "nothing changed";

  // Changing one setting is enough to make the way out save, and the record carries the new value.
  zo_kesh_KESH_Set[SET_SOUND_VOLUME] = 3;
  zo_kesh_SaveIfChanged();
  EXPECT_EQ(profileHost->saves, saves + 1);
  EXPECT_EQ(Parts(profileHost->state)[PROFILE_FIELD_SETTINGS + SET_SOUND_VOLUME], "3");
  // Once the changed profile has been saved, it counts as unchanged again.
  zo_kesh_SaveIfChanged();
  EXPECT_EQ(profileHost->saves, saves + 1) << "saved already";
}

TEST_F(ProfileRecordTest, ChangedScoreZeroesOnlyItsBlockExceptAmongTheLastSixteen) {
  FillProfile();
  zo_kesh_Save();
  const std::vector<std::string> saved = Parts(profileHost->state);
  std::vector<int> scores(zo_kesh_KESH_Score.begin(), zo_kesh_KESH_Score.end());
  // With 10000 scores in blocks of 32, 312 full blocks end at score 9983, so scores 9984 to 9999
  // have no check value; the cases take the ends of the first block, the start of the second, a
  // middle block, the last checked block and the unchecked tail.
  for (int k : {0, 31, 32, 5000, 9983, 9984, 9999}) {
    std::vector<std::string> parts = saved;
    parts[ScoreField(k)] = "123";
    StartAndLoad(Join(parts));
    const bool checked = k < 9984;
    const int first = k - k % PROFILE_SCORE_BLOCK;
    for (int j = 0; j < PROFILE_SCORES; ++j) {
      int expected = scores[j];
      if (j == k) expected = 123;
      // A failed check zeroes its whole block, the changed score included; other blocks and the
      // identity load as saved.
      if (checked && j >= first && j < first + PROFILE_SCORE_BLOCK) expected = 0;
      ASSERT_EQ(zo_kesh_KESH_Score[j], expected) << "changed " << k << ", score " << j;
    }
    EXPECT_EQ(zo_kesh_KESH_UserIDA, 20120229) << k;
  }
}

TEST_F(ProfileRecordTest, ScoreMovedToAnotherPlaceFailsItsBlock) {
  FillProfile();
  zo_kesh_KESH_Score[40] = 500;
  zo_kesh_KESH_Score[41] = 900;
  zo_kesh_Save();
  std::vector<std::string> parts = Parts(profileHost->state);
  // The values stay in the record, but their check no longer matches once they change places, so
  // the whole block fails.
  std::swap(parts[ScoreField(40)], parts[ScoreField(41)]);
  StartAndLoad(Join(parts));
  EXPECT_EQ(zo_kesh_KESH_Score[40], 0);
  EXPECT_EQ(zo_kesh_KESH_Score[41], 0);
}

TEST_F(ProfileRecordTest, RecordOfAnotherGameGivesDefaultsAndAFreshIdentity) {
  FillProfile();
  zo_kesh_Save();
  const String record = profileHost->state;
  // Setting 6 of the record holds 523, which no longer matches the game's number.
  zo_kesh_KESH_GameNum = 524;
  StartAndLoad(record);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_MUSIC_VOLUME], 7);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_SOUND_VOLUME], 7);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_INVERT_LEFT_Y], 1);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_OVERSCAN], 0);
  EXPECT_EQ(zo_kesh_KESH_Set[5], 5 * 7 - 300);  // settings without a default keep what was read
  EXPECT_EQ(zo_kesh_KESH_Set[SET_SCREENSHOT_MODE], 0);
  // The fresh identity is built from the host's date, 2014, 3, 7.
  EXPECT_EQ(zo_kesh_KESH_UserIDA, 20140307);
  EXPECT_EQ(zo_kesh_MyName(), String("Enter Name   "));
  for (int k = 0; k < PROFILE_SCORES; ++k) ASSERT_EQ(zo_kesh_KESH_Score[k], 0);
}

TEST_F(ProfileRecordTest, WrongSettingsCheckRestoresDefaultsAndGoesOn) {
  FillProfile();
  zo_kesh_Save();
  std::vector<std::string> parts = Parts(profileHost->state);
  // Changing setting 5 breaks the settings check: settings with a default get it back, the others
  // keep what was read, and the name, identity and scores still load.
  parts[1 + 5] = "41";
  StartAndLoad(Join(parts));
  EXPECT_EQ(zo_kesh_KESH_Set[5], 41);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_MUSIC_VOLUME], 7);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_INVERT_RIGHT_Y], 1);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_DEBUG_MODE], 0);
  EXPECT_EQ(zo_kesh_KESH_UserIDA, 20120229);
  EXPECT_EQ(zo_kesh_MyName(), String("Lou the Brave"));
  EXPECT_EQ(zo_kesh_KESH_Score[77], (77 * 7919) % 100003 - 50);
}

TEST_F(ProfileRecordTest, WrongNameCheckGivesAFreshIdAndTheDefaultFirstWord) {
  FillProfile();
  zo_kesh_Save();
  std::vector<std::string> parts = Parts(profileHost->state);
  // Replacing the eleventh name code breaks the name check.
  parts[PROFILE_FIELD_NAME + 10] = std::to_string('X' - 32);
  StartAndLoad(Join(parts));
  EXPECT_EQ(zo_kesh_KESH_UserIDA, 20140307);
  // The new id starts with the host's date and time: 2014 03 07 09 05 03.
  EXPECT_EQ(zo_kesh_MyUserID().Slice(0, 14), String("20140307090503"));
  // The first four codes become "Name" while the rest keep what was read, the changed X included.
  EXPECT_EQ(zo_kesh_MyName(), String("Namethe BrXve"));
  EXPECT_EQ(zo_kesh_KESH_Score[77], (77 * 7919) % 100003 - 50);
}

TEST_F(ProfileRecordTest, ShortenedRecordLeavesMissingTargetsUnchecked) {
  FillProfile();
  zo_kesh_Save();
  const std::vector<std::string> saved = Parts(profileHost->state);

  // Cut after the first id half: the name and half A load, the id check is not made.
  std::vector<std::string> parts(saved.begin(), saved.begin() + PROFILE_FIELD_ID_A + 1);
  // The empty part makes the shortened record end in "|" as a saved one does.
  parts.emplace_back();
  StartAndLoad(Join(parts));
  EXPECT_EQ(zo_kesh_KESH_UserIDA, 20120229);
  EXPECT_EQ(zo_kesh_MyName(), String("Lou the Brave"));
  EXPECT_EQ(zo_kesh_KESH_Set[5], 5 * 7 - 300);
  // The scores lie past the cut and keep their start value.
  EXPECT_EQ(zo_kesh_KESH_Score[0], 0);

  // Cut before the settings check: nothing is checked, the settings load as read.
  parts.assign(saved.begin(), saved.begin() + 150);
  StartAndLoad(Join(parts));
  EXPECT_EQ(zo_kesh_KESH_Set[100], 100 * 7 - 300);
  // With no settings check, even a setting that has a default keeps the value read.
  EXPECT_EQ(zo_kesh_KESH_Set[SET_MUSIC_VOLUME], -300);
  EXPECT_EQ(zo_kesh_KESH_Set[160], 0);
}

// A record cut inside a score block lacks that block's check value: the
// block is damaged, as if its check value were wrong. The blocks before it
// load; the scores the record does not reach keep their start values.
TEST_F(ProfileRecordTest, ARecordCutInsideAScoreBlockZeroesThatBlock) {
  FillProfile();
  zo_kesh_Save();
  const std::vector<std::string> saved = Parts(profileHost->state);
  const std::vector<int> scores(zo_kesh_KESH_Score.begin(), zo_kesh_KESH_Score.end());
  const struct {
    const char* cut;
    int wholeParts;    // the parts kept whole
    int partialChars;  // the characters kept of the next part, 0 for none
    int zeroFrom, zeroTo;
  } cases[] = {
      {"inside a score, mid-block", ScoreField(100), 2, 96, 128},
      {"after a block's last score", ScoreField(127) + 1, 0, 96, 128},
      {"after a block's check value", ScoreField(127) + 2, 0, 0, 0},
      {"inside a score of the last 16, which have no check", ScoreField(9990), 2, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> parts(saved.begin(), saved.begin() + c.wholeParts);
    // With partialChars 0 the substring is empty and is not pushed.
    const std::string partial = saved[c.wholeParts].substr(0, c.partialChars);
    if (c.partialChars > 0) parts.push_back(partial);
    StartAndLoad(Join(parts));
    for (int k = 0; k < PROFILE_SCORES; ++k) {
      const bool zeroed = k >= c.zeroFrom && k < c.zeroTo;
      int expected = 0;  // zeroed, or not reached
      if (!zeroed && ScoreField(k) < c.wholeParts) expected = scores[k];
      // A score cut inside its field loads as the number formed by the characters kept.
      if (!zeroed && ScoreField(k) == c.wholeParts && c.partialChars > 0) expected = std::stoi(partial);
      ASSERT_EQ(zo_kesh_KESH_Score[k], expected) << "cut " << c.cut << ", score " << k;
    }
    EXPECT_EQ(zo_kesh_MyName(), String("Lou the Brave")) << c.cut;
  }
}

TEST_F(ProfileRecordTest, BadStateFilesLoadIntoAValidProfile) {
  // Ten MiB of bars give millions of empty parts.
  const std::string bars(10 * 1024 * 1024, '|');
  std::string garbage;
  // (i * 37) % 255 is 0 to 254, so each byte is 1 to 255 and no zero byte cuts the string short in
  // c_str.
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>(1 + (i * 37) % 255));
  const std::string cases[] = {
      "",   "KESH_v2.0", "KESH_v1.0|7|7|",      "KESH_v2.0|99999999999|-99999999999|x|12abc|", "KESH_v2.0" + bars,
      bars, garbage,     "KESH_v2.0|" + garbage};
  for (const std::string& c : cases) {
    StartAndLoad(String(c.c_str()));
    EXPECT_NE(zo_kesh_KESH_UserIDA, 0);
    EXPECT_EQ(zo_kesh_KESH_Set[SET_SCREENSHOT_MODE], 0);
    EXPECT_EQ(zo_kesh_MyUserID().Length(), 17);
    EXPECT_EQ(zo_kesh_MyName().Length(), PROFILE_NAME_LENGTH);
  }
}

TEST_F(ProfileRecordTest, FirstStartHasDefaultsTheDateIdAndTheUnenteredName) {
  // A clock reading whose seeded first draw gives the random part 42.
  int clock = 0;
  for (; clock < 1000000; ++clock) {
    zo_kesh_SeedRnd(clock);
    if (zo_kesh_Rand(0, 999) == 42) break;
  }
  profileHost->clock = clock;
  StartAndLoad(String());
  // Seventeen digits: the date and time, 14 of them, then the draw 42 padded to "042".
  EXPECT_EQ(zo_kesh_MyUserID(), String("20140307090503042"));
  EXPECT_EQ(zo_kesh_MyName(), String("Enter Name   "));
  EXPECT_EQ(zo_kesh_KESH_Set[SET_MUSIC_VOLUME], 7);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_SOUND_VOLUME], 7);
}

TEST_F(ProfileRecordTest, UserIdKeepsTheLastDigitsAndNewUserAddsToTheSecondHalf) {
  zo_kesh_KESH_UserIDA = 123456789;
  zo_kesh_KESH_UserIDB = 1234567890;
  // The id keeps the last 8 digits of half A and the last 9 of half B: 123456789 gives 23456789,
  // and 1234567890 gives 234567890.
  EXPECT_EQ(zo_kesh_MyUserID(), String("23456789234567890"));
  zo_kesh_KESH_UserIDA = 7;
  zo_kesh_KESH_UserIDB = 42;
  // Short halves are padded with zeros to 8 and 9 digits.
  EXPECT_EQ(zo_kesh_MyUserID(), String("00000007000000042"));

  zo_kesh_KESH_UserIDB = 5;
  zo_kesh_NewUser();
  EXPECT_GE(zo_kesh_KESH_UserIDB, 90503005);
  // The bounds are 90503000, from the time 09:05:03, plus the old 5, plus a draw of 0 to 999.
  EXPECT_LE(zo_kesh_KESH_UserIDB, 90504004);
}

TEST_F(ProfileRecordTest, NameIsCutToThirteenAndTheDefaultReadsEnterName) {
  // Code 0 reads as a space, since shown characters are codes plus 32.
  for (int i = 0; i < PROFILE_NAME_CODES; ++i) zo_kesh_KESH_Username[i] = 0;
  const int lou[] = {'L' - 32, 'o' - 32, 'u' - 32};
  for (int i = 0; i < 3; ++i) zo_kesh_KESH_Username[i] = lou[i];
  zo_kesh_KESH_Username[14] = 'Z' - 32;
  // Code 14 lies past the 13 shown characters and is left out.
  EXPECT_EQ(zo_kesh_MyName(), String("Lou          "));
  zo_kesh_NewUser();
  EXPECT_EQ(zo_kesh_MyName(), String("Enter Name   "));
  zo_kesh_KESH_Username[12] = 'x' - 32;
  // After NewUser the stored codes read "Name" and spaces; only the untouched default shows as
  // "Enter Name   ", so changing one code shows the stored codes.
  EXPECT_EQ(zo_kesh_MyName(), String("Name        x"));
}

}  // namespace
