// The player profile: the saved record (written, and read back with its check
// values), the player's identity and the online board's state. The name entry
// and the score panels are in name_entry.cpp and score_panels.cpp.

// Index of this file:
// - Check values
// - Settings with load-time meaning
// - Identity arithmetic
// - Writing a record
// - Reading a record
// - Profile state and the online board
// - Saving and loading
// - Identity
// - Start values

#include "kesh/profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "host/input.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/screens.h"
#include "kesh/settings.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "kesh/tables.h"
#include "runtime/containers.h"
#include "runtime/gc.h"

// --- Check values --------------------------------------------------------------------------------
// Every check value is a running value that starts at 0 and takes in one number
// at a time, always kept as a non-negative remainder, so it fits a signed 32-bit
// int and prints as one "%i" field:
//   settings, and name with id:  v = (v * 31 + x) mod S,             S = 1 000 003 + 2 (g mod 1 000 000)
//   each block of 32 scores:     v = (v * 37 + x (k + 1) + k) mod B, B = 7 000 003 + 3 (g mod 1 000 000)
// where g is the game's number and k the score's position in the whole table.
// Both moduli move with the game's number, so a record of another game fails
// them; the position factor makes a score moved to another place fail too.
// The arithmetic is done in 64 bits: v is below 2^24 and x below 2^31.
namespace {
constexpr char PROFILE_TAG[] = "KESH_v2.0";
constexpr char FIELD_END[] = "|";  // ends every field, the last one included
constexpr int64_t SECTION_MODULUS_BASE = 1000003;
constexpr int64_t SECTION_MODULUS_STEP = 2;
constexpr int64_t SECTION_FACTOR = 31;
constexpr int64_t BLOCK_MODULUS_BASE = 7000003;
constexpr int64_t BLOCK_MODULUS_STEP = 3;
constexpr int64_t BLOCK_FACTOR = 37;
constexpr int64_t GAME_NUMBER_SPAN = 1000000;

int64_t GameNumberTerm() {
  const int64_t g = zo_kesh_KESH_GameNum % GAME_NUMBER_SPAN;
  return g < 0 ? -g : g;
}

int64_t Remainder(int64_t value, int64_t modulus) {
  const int64_t r = value % modulus;
  return r < 0 ? r + modulus : r;
}

class SectionCheck {
 public:
  SectionCheck() : modulus_(SECTION_MODULUS_BASE + SECTION_MODULUS_STEP * GameNumberTerm()) {}
  void TakeIn(int x) { value_ = Remainder(value_ * SECTION_FACTOR + x, modulus_); }
  int Value() const { return static_cast<int>(value_); }

 private:
  int64_t modulus_;
  int64_t value_ = 0;
};

class BlockCheck {
 public:
  BlockCheck() : modulus_(BLOCK_MODULUS_BASE + BLOCK_MODULUS_STEP * GameNumberTerm()) {}
  void TakeIn(int x, int position) {
    value_ = Remainder(value_ * BLOCK_FACTOR + int64_t(x) * (position + 1) + position, modulus_);
  }
  void Restart() { value_ = 0; }
  int Value() const { return static_cast<int>(value_); }

 private:
  int64_t modulus_;
  int64_t value_ = 0;
};

// --- Settings with load-time meaning -------------------------------------------------------------
constexpr int SET_GAME_NUMBER = 6;

// The default name "Name": codes of N, a, m, e.
constexpr int DEFAULT_NAME[] = {46, 65, 77, 69};
constexpr char DEFAULT_NAME_TEXT[] = "Name         ";
constexpr char UNNAMED_TEXT[] = "Enter Name";
constexpr int NAME_CODE_OFFSET = 32;
constexpr char ID_ZEROS[] = "00000000000000000";
constexpr int ID_A_DIGITS = 8;
constexpr int ID_B_DIGITS = 9;

// --- Identity arithmetic -------------------------------------------------------------------------
constexpr int DATE_YEAR = 0, DATE_MONTH = 1, DATE_DAY = 2, DATE_HOUR = 3, DATE_MINUTE = 4, DATE_SECOND = 5;
constexpr int YEAR_FACTOR = 10000, MONTH_FACTOR = 100;
constexpr int HOUR_FACTOR = 10000000, MINUTE_FACTOR = 100000, SECOND_FACTOR = 1000;
constexpr int ID_RANDOM_MAX = 999;

// Wrap-around addition: a loaded id half can be any int.
int AddWrapping(int a, int64_t b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// --- Writing a record ----------------------------------------------------------------------------
// The fields are formatted straight into one text: a save is about 21 000
// pieces, and gathering them as separate strings costs a frame's time.
class RecordWriter {
 public:
  RecordWriter() { text_.reserve(RECORD_SIZE_GUESS); }
  void Field(const char* text) {
    for (const char* c = text; *c; ++c) text_.push_back(static_cast<char16_t>(*c));
    text_.push_back(u'|');
  }
  void Field(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%i", value);
    Field(digits);
  }
  String Text() const { return String(text_.data(), static_cast<int>(text_.size())); }

 private:
  static constexpr std::size_t RECORD_SIZE_GUESS = 80000;
  std::u16string text_;
};

// --- Reading a record ----------------------------------------------------------------------------
// The record split at "|", keeping only the parts a complete record has: the
// loader looks at no part beyond them, and a count capped there compares the
// same way in every test it makes, so a huge state file costs no more than a
// record.
class RecordParts {
  static constexpr int TO_INT_UNITS = 63;

 public:
  explicit RecordParts(const String& record) : record_(record) {
    const String separator(FIELD_END);
    int start = 0;
    for (;;) {
      const int found = record_.Find(separator, start);
      starts_.push_back(start);
      ends_.push_back(found < 0 ? record_.Length() : found);
      if (found < 0 || Count() == PROFILE_RECORD_PARTS) break;
      start = found + 1;
    }
  }
  int Count() const { return static_cast<int>(starts_.size()); }
  String Text(int m) const { return record_.Slice(starts_[m], ends_[m]); }
  // The field read as String::ToInt reads a text (its first 63 units, low
  // 8 bits each, by atoi), without making a string of it.
  int Number(int m) const {
    char text[TO_INT_UNITS + 1];
    const int n = std::min(ends_[m] - starts_[m], TO_INT_UNITS);
    for (int i = 0; i < n; ++i) text[i] = static_cast<char>(record_[starts_[m] + i] & 0xFF);
    text[n] = 0;
    return std::atoi(text);
  }

 private:
  String record_;
  std::vector<int> starts_;
  std::vector<int> ends_;
};

// After loading: the modes that must not survive a restart.
void AdjustLoadedSettings() {
  if (zo_kesh_isOuya != 1 && zo_kesh_KESH_Set[SET_OVERSCAN] > 0) zo_kesh_KESH_Set[SET_OVERSCAN] = 0;
  zo_kesh_KESH_DebugMode = zo_kesh_KESH_Set[SET_DEBUG_MODE];
  zo_kesh_KESH_Set[SET_SCREENSHOT_MODE] = 0;
  zo_kesh_KESH_ScreenshotMode = 0;
}

// The settings and their check value (a failed check restores the defaults);
// false when the record belongs to another game, whose settings are then
// replaced by the defaults.
bool ReadSettings(const RecordParts& parts) {
  const int n = parts.Count();
  SectionCheck check;
  for (int m = PROFILE_FIELD_SETTINGS; m <= PROFILE_SAVED_SETTINGS && m < n; ++m) {
    zo_kesh_KESH_Set[m - PROFILE_FIELD_SETTINGS] = parts.Number(m);
    check.TakeIn(zo_kesh_KESH_Set[m - PROFILE_FIELD_SETTINGS]);
  }
  if (n > PROFILE_FIELD_SETTINGS_CHECK && parts.Number(PROFILE_FIELD_SETTINGS_CHECK) != check.Value()) {
    zo_kesh_SetDefaults();
  }
  if (zo_kesh_KESH_Set[SET_GAME_NUMBER] != zo_kesh_KESH_GameNum) {
    zo_kesh_SetDefaults();
    return false;
  }
  return true;
}

// The player's name and id with their check value; a failed check, or no id
// yet, gives the player a new id.
void ReadIdentity(const RecordParts& parts) {
  const int n = parts.Count();
  SectionCheck check;
  for (int m = PROFILE_FIELD_NAME; m < PROFILE_FIELD_NAME + PROFILE_NAME_CODES && m < n; ++m) {
    zo_kesh_KESH_Username[m - PROFILE_FIELD_NAME] = parts.Number(m);
    check.TakeIn(zo_kesh_KESH_Username[m - PROFILE_FIELD_NAME]);
  }
  if (n > PROFILE_FIELD_ID_A) {
    zo_kesh_KESH_UserIDA = parts.Number(PROFILE_FIELD_ID_A);
    check.TakeIn(zo_kesh_KESH_UserIDA);
  }
  bool replaced = false;
  if (n > PROFILE_FIELD_ID_B) {
    zo_kesh_KESH_UserIDB = parts.Number(PROFILE_FIELD_ID_B);
    check.TakeIn(zo_kesh_KESH_UserIDB);
    if (n > PROFILE_FIELD_ID_CHECK && parts.Number(PROFILE_FIELD_ID_CHECK) != check.Value()) {
      zo_kesh_KESH_UserIDA = 0;
      zo_kesh_KESH_UserIDB = 0;
      zo_kesh_NewUser();
      replaced = true;
    }
  }
  if (!replaced && zo_kesh_KESH_UserIDA == 0) zo_kesh_NewUser();
}

// The score blocks: a block whose check value fails reads as zeros. So does a block
// the record ends inside, before its check value: a score cut short there
// (1234 read as 12) must not load as if it were whole. Blocks the record does
// not reach at all keep their values, and the last scores, which have no check
// value, load as read.
void ReadScores(const RecordParts& parts) {
  const int n = parts.Count();
  BlockCheck check;
  int p = PROFILE_FIELD_SCORES;
  int blockStart = p;
  for (int k = 0; k < PROFILE_SCORES; ++k) {
    if (k % PROFILE_SCORE_BLOCK == 0) blockStart = p;
    if (p < n) zo_kesh_KESH_Score[k] = parts.Number(p);
    check.TakeIn(zo_kesh_KESH_Score[k], k);
    p += 1;
    if (k % PROFILE_SCORE_BLOCK != PROFILE_SCORE_BLOCK - 1) continue;
    const bool damaged = p < n ? parts.Number(p) != check.Value() : blockStart < n;
    if (damaged) {
      for (int j = k - (PROFILE_SCORE_BLOCK - 1); j <= k; ++j) zo_kesh_KESH_Score[j] = 0;
    }
    p += 1;
    check.Restart();
  }
}

void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_Username);
  gc_mark_q(zo_kesh_KESH_Score);
  gc_mark_q(zo_kesh_KESH_OnScore);
  gc_mark_q(zo_kesh_KESH_OnName);
}
}  // namespace

// --- Profile state and the online board ----------------------------------------------------------

Array<int> zo_kesh_KESH_Username;
int zo_kesh_KESH_UserIDA = 0;
int zo_kesh_KESH_UserIDB = 0;
Array<int> zo_kesh_KESH_Score;
int zo_kesh_KESH_LastPlay = 0;
int zo_kesh_KESH_LastRank = 0;

int zo_kesh_KESH_OnlineBoard = 0;
Array<int> zo_kesh_KESH_OnScore;
Array<String> zo_kesh_KESH_OnName;
int zo_kesh_KESH_CanSend = 1;
int zo_kesh_KESH_WebQueue = 0;
String zo_kesh_KESH_WebReceived;
int zo_kesh_KESH_GameVersion = 1;
int zo_kesh_KESH_Levels = 3;

// --- Saving and loading --------------------------------------------------------------------------
String zo_kesh_ProfileRecord() {
  zo_kesh_KESH_Set[SET_GAME_NUMBER] = zo_kesh_KESH_GameNum;
  RecordWriter record;
  record.Field(PROFILE_TAG);

  SectionCheck settings;
  for (int i = 0; i < PROFILE_SAVED_SETTINGS; ++i) {
    record.Field(zo_kesh_KESH_Set[i]);
    settings.TakeIn(zo_kesh_KESH_Set[i]);
  }
  record.Field(settings.Value());

  SectionCheck identity;
  for (int i = 0; i < PROFILE_NAME_CODES; ++i) {
    record.Field(zo_kesh_KESH_Username[i]);
    identity.TakeIn(zo_kesh_KESH_Username[i]);
  }
  for (int half : {zo_kesh_KESH_UserIDA, zo_kesh_KESH_UserIDB}) {
    record.Field(half);
    identity.TakeIn(half);
  }
  record.Field(identity.Value());

  BlockCheck block;
  for (int k = 0; k < PROFILE_SCORES; ++k) {
    record.Field(zo_kesh_KESH_Score[k]);
    block.TakeIn(zo_kesh_KESH_Score[k], k);
    if (k % PROFILE_SCORE_BLOCK == PROFILE_SCORE_BLOCK - 1) {
      record.Field(block.Value());
      block.Restart();
    }
  }
  return record.Text();
}

namespace {
// The record as the state file holds it since this program loaded or saved
// it: what a change is measured against.
bool g_stateKnown = false;
String g_stateRecord;

void SaveRecord(String record) {
  g_stateRecord = record;
  g_stateKnown = true;
  zo_app_SaveState(record);
}
}  // namespace

int zo_kesh_Save() {
  SaveRecord(zo_kesh_ProfileRecord());
  return 0;
}

int zo_kesh_SaveIfChanged() {
  if (!g_stateKnown) return 0;
  const String record = zo_kesh_ProfileRecord();
  if (record != g_stateRecord) SaveRecord(record);
  return 0;
}

int zo_kesh_ReadProfile(String record) {
  const RecordParts parts(record);
  zo_kesh_SetDefaults();
  zo_kesh_KESH_UserIDA = 0;
  zo_kesh_NewUser();
  if (parts.Text(0) != String(PROFILE_TAG)) return 0;
  // A record of another game keeps none of its name, id and scores.
  if (ReadSettings(parts)) {
    ReadIdentity(parts);
    AdjustLoadedSettings();
    ReadScores(parts);
  } else {
    AdjustLoadedSettings();
  }
  return 0;
}

int zo_kesh_Load() {
  g_stateRecord = zo_app_LoadState();
  g_stateKnown = true;
  // Anything that is not a profile record is kept for its owner to look at.
  if (!g_stateRecord.IsEmpty() && RecordParts(g_stateRecord).Text(0) != String(PROFILE_TAG)) zo_app_KeepStateAside();
  return zo_kesh_ReadProfile(g_stateRecord);
}

// --- Identity ------------------------------------------------------------------------------------
int zo_kesh_NewUser() {
  for (int i = 0; i < 4; ++i) zo_kesh_KESH_Username[i] = DEFAULT_NAME[i];
  zo_kesh_SeedRnd(KESH_SEED_FROM_CLOCK);
  const Array<int> date = zo_app_GetDate2();
  zo_kesh_KESH_UserIDA = date[DATE_YEAR] * YEAR_FACTOR + date[DATE_MONTH] * MONTH_FACTOR + date[DATE_DAY];
  const int64_t time = int64_t(date[DATE_HOUR]) * HOUR_FACTOR + int64_t(date[DATE_MINUTE]) * MINUTE_FACTOR +
                       int64_t(date[DATE_SECOND]) * SECOND_FACTOR + zo_kesh_Rand(0, ID_RANDOM_MAX);
  zo_kesh_KESH_UserIDB = AddWrapping(zo_kesh_KESH_UserIDB, time);
  return 0;
}

String zo_kesh_MyUserID() {
  const String zeros(ID_ZEROS);
  const String a = zeros + String(zo_kesh_KESH_UserIDA);
  const String b = zeros + String(zo_kesh_KESH_UserIDB);
  return a.Slice(a.Length() - ID_A_DIGITS) + b.Slice(b.Length() - ID_B_DIGITS);
}

String zo_kesh_MyName() {
  char16_t units[PROFILE_NAME_LENGTH];
  for (int i = 0; i < PROFILE_NAME_LENGTH; ++i) {
    units[i] = static_cast<char16_t>(static_cast<uint32_t>(zo_kesh_KESH_Username[i]) + NAME_CODE_OFFSET);
  }
  const String name(units, PROFILE_NAME_LENGTH);
  if (name != String(DEFAULT_NAME_TEXT)) return name;
  const String shown(UNNAMED_TEXT);
  return shown + String("   ").Slice(0, PROFILE_NAME_LENGTH - shown.Length());
}

// --- Start values --------------------------------------------------------------------------------
void zoInit_kesh_profile() {
  gc_assign(zo_kesh_KESH_Username, Array<int>(PROFILE_NAME_CODES));
  zo_kesh_KESH_UserIDA = 0;
  zo_kesh_KESH_UserIDB = 0;
  gc_assign(zo_kesh_KESH_Score, Array<int>(PROFILE_SCORES));
  zo_kesh_KESH_LastPlay = 0;
  zo_kesh_KESH_LastRank = 0;
  zo_kesh_KESH_OnlineBoard = 0;
  gc_assign(zo_kesh_KESH_OnScore, Array<int>(PROFILE_SCORES));
  gc_assign(zo_kesh_KESH_OnName, Array<String>(PROFILE_SCORES));
  zo_kesh_KESH_CanSend = 1;
  zo_kesh_KESH_WebQueue = 0;
  zo_kesh_KESH_WebReceived = String();
  zo_kesh_KESH_GameVersion = 1;
  zo_kesh_KESH_Levels = 3;
  gc_add_roots(MarkRoots);
}
