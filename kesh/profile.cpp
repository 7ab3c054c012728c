#include "kesh/profile.h"

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "host/input.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/screens.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "kesh/tables.h"
#include "kesh/world.h"
#include "runtime/containers.h"
#include "runtime/gc.h"

// --- Check values ------------------------------------------------------------------------------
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
constexpr int DATE_YEAR = 0, DATE_MONTH = 1, DATE_DAY = 2, DATE_HOUR = 3, DATE_MINUTE = 4,
              DATE_SECOND = 5;
constexpr int YEAR_FACTOR = 10000, MONTH_FACTOR = 100;
constexpr int HOUR_FACTOR = 10000000, MINUTE_FACTOR = 100000, SECOND_FACTOR = 1000;
constexpr int ID_RANDOM_MAX = 999;

// Wrap-around addition: a loaded id half can be any int.
int AddWrapping(int a, int64_t b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// --- Writing a record ------------------------------------------------------------------------------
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

// --- Reading a record ------------------------------------------------------------------------------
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
  if (n > PROFILE_FIELD_SETTINGS_CHECK &&
      parts.Number(PROFILE_FIELD_SETTINGS_CHECK) != check.Value()) {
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

// --- Name entry ------------------------------------------------------------------------------------
constexpr int NAME_LAST_BOX = PROFILE_NAME_LENGTH - 1;
constexpr int NAME_BOX_STEP = 32;
constexpr int NAME_BOX_SIZE = 30;
constexpr int NAME_ARROW_OFFSET = 60;
constexpr int NAME_ARROW_BOX_W = 64, NAME_ARROW_BOX_H = 40;
constexpr int LATCH_NAME_KEYS = 0;    // left, right, erase, advance and finish once per press
constexpr int LATCH_NAME_REPEAT = 1;  // updates until the held step repeats
constexpr int LATCH_NAME_DELAY = 2;   // the delay after the next step
constexpr int REPEAT_FIRST_DELAY = 30;
constexpr int REPEAT_SHORTENING = 15;
constexpr int REPEAT_FASTEST = 2;
constexpr int CODE_BLANK = 0, CODE_BANG = 1, CODE_NINE = 25, CODE_GREATER = 30, CODE_AT = 32,
              CODE_A = 33, CODE_TILDE = 94;
constexpr int FONT_GLYPHS = 128;
constexpr float FINISH_X = 48, FINISH_Y = 38;
constexpr float FULL = 255;

bool Held(int control) { return zo_kesh_PlayKey(control, PLAYER_ANY) != 0; }
void White(float a) { zo_kesh_SetCol(FULL, FULL, FULL, a); }
int& Latch(int index) { return zo_kesh_kdis[index]; }

int StepUp(int code) {
  if (code == CODE_BLANK) return CODE_A;
  if (code == CODE_GREATER) return CODE_BLANK;
  if (code == CODE_TILDE) return CODE_A;
  return static_cast<int>(static_cast<uint32_t>(code) + 1);
}

int StepDown(int code) {
  if (code == CODE_BLANK) return CODE_NINE;
  if (code == CODE_BANG) return CODE_TILDE;
  if (code == CODE_AT) return CODE_BLANK;
  return static_cast<int>(static_cast<uint32_t>(code) - 1);
}

bool TouchInBox(float x, float y) {
  for (int t = 0; t < KESH_TOUCHES; ++t) {
    const float tx = zo_kesh_KESH_Touch[TOUCH_STRIDE * t + 1];
    const float ty = zo_kesh_KESH_Touch[TOUCH_STRIDE * t + 2];
    if (zo_kesh_KESH_Touch[TOUCH_STRIDE * t] != 0 && tx >= x - 16 && tx <= x + 14 && ty >= y - 16 &&
        ty <= y + 14) {
      return true;
    }
  }
  return false;
}

struct ScreenArrows {
  bool up = false;
  bool down = false;
};

// The character boxes; a pointer may move the cursor and press the arrows.
ScreenArrows NameBoxes(int& c) {
  const int w = zo_kesh_jscrw, h = zo_kesh_jscrh;
  ScreenArrows arrows;
  for (int i = 0; i <= NAME_LAST_BOX; ++i) {
    const float x = w / 2 - 192 + NAME_BOX_STEP * i;
    const float y = i == c ? h / 2 - 8 : h / 2;
    zo_kesh_SetSize(1, 1);
    if (i == c) {
      zo_kesh_SetCol(100, 200, 100, 0.75f);
    } else {
      zo_kesh_SetCol(180, 100, 0, 0.5f);
    }
    zo_kesh_Rect(x - 16, y - 16, NAME_BOX_SIZE, NAME_BOX_SIZE, 0, 0);
    if (zo_kesh_mdAll > 0 && TouchInBox(x, y)) c = i;
    White(1);
    if (zo_kesh_KESH_Font >= 1 && zo_kesh_KESH_Font < KESH_DRAWABLE_SLOT_END) {
      const int code = zo_kesh_KESH_Username[i];
      zo_kesh_DrawImg(zo_kesh_KESH_Font, x + 8, y - 8, code < 0 || code > FONT_GLYPHS ? 0 : code);
    }
    if (i != c) continue;
    zo_kesh_SetRot(90);
    zo_kesh_Label(x, y - NAME_ARROW_OFFSET, u">", 1, 1);
    zo_kesh_Label(x, y + NAME_ARROW_OFFSET, u"<", 1, 1);
    zo_kesh_SetRot(0);
    if (Latch(LATCH_NAME_KEYS) == 0 && zo_kesh_mdAll > 0) {
      arrows.up = arrows.up || zo_kesh_MouseIn_Centered(x - 8, y - NAME_ARROW_OFFSET,
                                                        NAME_ARROW_BOX_W, NAME_ARROW_BOX_H);
      arrows.down = arrows.down || zo_kesh_MouseIn_Centered(x - 8, y + NAME_ARROW_OFFSET,
                                                            NAME_ARROW_BOX_W, NAME_ARROW_BOX_H);
    }
  }
  return arrows;
}

// Stepping the character under the cursor with auto-repeat (at once, after 30, after 15
// more, then every 2 updates).
void StepCharacter(int c, const ScreenArrows& arrows) {
  int& repeat = Latch(LATCH_NAME_REPEAT);
  int& delay = Latch(LATCH_NAME_DELAY);
  repeat = std::max(repeat - 1, 0);
  const bool down = Held(CTRL_DOWN) || arrows.down;
  const bool up = Held(CTRL_UP) || arrows.up;
  if (!down && !up) {
    repeat = 0;
    delay = REPEAT_FIRST_DELAY;
    return;
  }
  if (repeat != 0) return;
  int& code = zo_kesh_KESH_Username[c];
  code = down ? StepDown(code) : StepUp(code);
  zo_kesh_PlaySFX(KESH_SFX_MOVE);
  repeat = delay;
  delay -= REPEAT_SHORTENING;
  if (delay <= 1) delay = REPEAT_FASTEST;
}

// Moving, erasing and advancing the cursor, then wrapping it.
void MoveCursor(int& c) {
  int& keys = Latch(LATCH_NAME_KEYS);
  const bool right = Held(CTRL_RIGHT);
  if (Held(CTRL_LEFT) && keys == 0) {
    c -= 1;
    zo_kesh_PlaySFX(KESH_SFX_MOVE);
    keys = 1;
  }
  if (right && keys == 0) {
    c += 1;
    zo_kesh_PlaySFX(KESH_SFX_MOVE);
    keys = 1;
  }
  if (!right && Held(CTRL_BUTTON2) && keys == 0) {
    zo_kesh_KESH_Username[c] = CODE_BLANK;
    c = std::max(c - 1, 0);
    zo_kesh_PlaySFX(KESH_SFX_MOVE);
    keys = 1;
  }
  if (Held(CTRL_BUTTON1) && !zo_input_KeyDown(KEY_ENTER) && keys == 0) {
    const int copied = zo_kesh_KESH_Username[c];
    c += 1;
    zo_kesh_PlaySFX(KESH_SFX_MOVE);
    keys = 1;
    if (c > NAME_LAST_BOX) {
      c = NAME_LAST_BOX;
    } else if (zo_kesh_KESH_Username[c] == CODE_BLANK) {
      zo_kesh_KESH_Username[c] = copied;
    }
  }
  if (c < 0) c = NAME_LAST_BOX;
  if (c > NAME_LAST_BOX) c = 0;
}

// The finish button, with its glyph alternating between pictures.
bool FinishButton() {
  White(1);
  zo_kesh_SetSize(0.75f, 0.75f);
  zo_kesh_DrawImg(KESH_IMG_ICONS, FINISH_X, FINISH_Y, KESH_ICON_BACK);
  const float side = zo_kesh_KESH_ImgW[KESH_IMG_ICONS] * 0.75f;
  const bool pressed = zo_kesh_mdAll > 0 && zo_kesh_MouseIn_Centered(FINISH_X, FINISH_Y, side, side);
  zo_kesh_KeyPadMouse = zo_app_Millisecs() % 2000 < 1000 ? KESH_METHOD_JOYPAD : KESH_METHOD_KEYBOARD;
  zo_kesh_SetSize(0.5f, 0.5f);
  zo_kesh_Label(FINISH_X, 84, u"Finish", 1, 1);
  zo_kesh_Label(FINISH_X, 66, u"\u00acI", 1, 1);
  return pressed;
}

// --- Score line and panels ----------------------------------------------------------------------------
constexpr float SHOWN_EASE = 6;
// The next targets stand TARGET_OFFSET to either side of the score, where each
// has TARGET_HALF_WIDTH units to its left and right: half a name of thirteen
// characters at the targets' scale, and a margin. A screen too narrow for that
// (a tall window) gets them on a row of their own, TARGET_ROW_DROP units lower,
// under the lives, each centred in its half of the screen.
constexpr int TARGET_OFFSET = 128;
constexpr int TARGET_HALF_WIDTH = 56;
constexpr float TARGET_ROW_DROP = 48;
constexpr float TARGET_SCALE = 0.35f;
// The score line lies over the board's top wall, which may be of any colour:
// each text gets a dark outline this many units wide, at this share of its alpha.
constexpr float HUD_OUTLINE = 2;
constexpr float HUD_OUTLINE_ALPHA = 0.85f;

// Draws through draw(x, y) four times in dark around (x, y), then once in the
// current colour.
template <typename Draw>
void Outlined(float x, float y, Draw draw) {
  const Array<float>& style = zo_kesh_KESH_DrawStyle;
  const float r = style[DS_RED], g = style[DS_GREEN], b = style[DS_BLUE], a = style[DS_ALPHA];
  zo_kesh_SetCol(0, 0, 0, a * HUD_OUTLINE_ALPHA);
  for (float dx : {-HUD_OUTLINE, HUD_OUTLINE})
    for (float dy : {-HUD_OUTLINE, HUD_OUTLINE}) draw(x + dx, y + dy);
  zo_kesh_SetCol(r, g, b, a);
  draw(x, y);
}
constexpr int SCORE_FIELD = 8;  // characters of a panel score
constexpr std::u16string_view SCORE_PAD = u"            ";
// The table has room for difficulties 0 .. 499.
constexpr int LAST_DIFFICULTY = PROFILE_SCORES / SCORE_STRIDE - 1;

std::u16string_view PlaceName(int r) {
  static constexpr std::u16string_view names[] = {u"1st", u"2nd", u"3rd", u"4th", u"5th"};
  return names[r - 1];
}

// The place 1..5 of the next score above s in a best-five list at base.
int NextPlace(const Array<int>& table, int base, int s) {
  for (int r = SCORE_PLACES; r >= 2; --r) {
    const int score = table[base + r - 1];
    if (score != 0 && score >= s) return r;
  }
  return 1;
}

struct TargetPlaces {
  float onlineX, localX, dy;
};

TargetPlaces PlaceTargets(float x) {
  if (x - TARGET_OFFSET - TARGET_HALF_WIDTH >= 0) return {x - TARGET_OFFSET, x + TARGET_OFFSET, 0};
  const float quarter = zo_kesh_jscrw / 4.0f;
  return {quarter, 3 * quarter, TARGET_ROW_DROP};
}

void Targets(float x, int s) {
  const int t = zo_kesh_KESH_GameType;
  if (t < 0 || t > LAST_DIFFICULTY) return;
  const int base = SCORE_STRIDE * t;
  const float alpha = zo_kesh_KESH_DrawStyle[DS_ALPHA];
  const TargetPlaces at = PlaceTargets(x);
  const float scoreY = 24 + at.dy, labelY = 8 + at.dy;
  zo_kesh_SetSize(TARGET_SCALE, TARGET_SCALE);
  if (zo_kesh_KESH_OnScore[base] > 0) {
    const int r = NextPlace(zo_kesh_KESH_OnScore, base, s);
    const int score = zo_kesh_KESH_OnScore[base + r - 1];
    const bool leading = r == 1 && s > score;
    zo_kesh_SetCol(leading ? 100 : FULL, leading ? 180 : FULL, leading ? FULL : 100, alpha);
    const ScreenText online = ScreenText().Add(score);
    Outlined(at.onlineX, scoreY, [&](float tx, float ty) { online.Draw(tx, ty, 1, 1); });
    zo_kesh_SetCol(FULL, 180, 100, 0.75f);
    const String& name = zo_kesh_KESH_OnName[base + r - 1];
    Outlined(at.onlineX, labelY, [&](float tx, float ty) { zo_kesh_Text(tx, ty, name, 1, 1, 0, 0); });
  }
  const int r = NextPlace(zo_kesh_KESH_Score, base, s);
  const int best = zo_kesh_KESH_Score[base];
  const int score = zo_kesh_KESH_Score[base + r - 1];
  const bool leading = r == 1 && (s > best || best == 0);
  zo_kesh_SetCol(leading ? 100 : FULL, leading ? 180 : FULL, leading ? FULL : 100, alpha);
  const ScreenText local = ScreenText().Add(score);
  Outlined(at.localX, scoreY, [&](float tx, float ty) { local.Draw(tx, ty, 1, 1); });
  zo_kesh_SetCol(FULL, 180, 100, 0.75f);
  Outlined(at.localX, labelY, [&](float tx, float ty) { zo_kesh_Label(tx, ty, PlaceName(r), 1, 1); });
}

void Lives(float x, int column) {
  White(0.75f);
  zo_kesh_SetSize(0.15f, 0.15f);
  const int lives = static_cast<int>(zo_kesh_plr[PLR_STRIDE * column + PLR_LIVES]);
  for (int i = 0; i < 3 && i < lives; ++i) zo_kesh_DrawImg(KESH_IMG_ICONS, x - 16 + 16 * i, 36, KESH_ICON_LIFE);
}

// The shown score follows the score by a sixth of the gap per update.
int EaseShownScore(int column) {
  float& shown = zo_kesh_plr[PLR_STRIDE * column + PLR_SHOWN_SCORE];
  const float score = zo_kesh_plr[PLR_STRIDE * column + PLR_SCORE];
  shown = shown - (shown - score) / SHOWN_EASE;
  if (std::fabs(shown - score) < 1) shown = score;
  return static_cast<int>(shown);
}

// Twelve blanks and the number, of which the last 8 characters are shown.
ScreenText PanelScore(int score) {
  ScreenText text;
  text.Add(SCORE_PAD).Add(score).KeepLast(SCORE_FIELD);
  return text;
}

struct Wobble {
  float dx, dy;
};

Wobble WobbleNow() {
  const int u = zo_app_Millisecs();
  return {3 * zo_math_Sin(u / 3.0f), -zo_math_Cos(u / 4.5f)};
}

void LocalPanel(float x, float y, int Y, int t, bool listed) {
  zo_kesh_ResetDraw();
  zo_kesh_DrawImg(KESH_IMG_SCOREBOARD, x, y, 0);
  zo_kesh_SetSize(0.5f, 0.5f);
  zo_kesh_Label(x - 64, Y, u"Top 5", 1, 1);
  if (!listed) return;
  const Wobble wobble = WobbleNow();
  for (int i = 0; i < SCORE_PLACES; ++i) {
    const bool latest = t == zo_kesh_KESH_LastPlay && i == zo_kesh_KESH_LastRank;
    const float lx = x - 56 + (latest ? wobble.dx : 0);
    const float ly = Y + 40 + 28 * i + (latest ? wobble.dy : 0);
    PanelScore(zo_kesh_KESH_Score[SCORE_STRIDE * t + i]).Draw(lx, ly, 1, 1);
  }
}

void RecentStars(float x, int t) {
  static const float colours[SCORE_PLACES][3] = {{FULL, 25.5f, 25.5f},
                                                  {FULL, 127.5f, 25.5f},
                                                  {FULL, FULL, 25.5f},
                                                  {25.5f, FULL, 25.5f},
                                                  {25.5f, FULL, FULL}};
  const int base = SCORE_STRIDE * t;
  const float best = zo_kesh_KESH_Score[base] == 0 ? 1.0f : zo_kesh_KESH_Score[base];
  zo_kesh_SetSize(0.4f, 0.4f);
  for (int i = 0; i < SCORE_PLACES; ++i) {
    zo_kesh_SetRot(15 * i);
    zo_kesh_SetCol(colours[i][0], colours[i][1], colours[i][2], KESH_KEEP_ALPHA);
    const float height = zo_kesh_KESH_Score[base + SCORE_RECENT + i] / best * 40;
    zo_kesh_DrawImg(KESH_IMG_PARTS_STARS, x - 100 + 22 * i, zo_kesh_jscrh - 78 - height, 0);
  }
  zo_kesh_SetRot(0);
}

void OnlinePanel(float x, float y, int Y, int t, bool listed) {
  const float X = zo_kesh_jscrw - x;
  zo_kesh_ResetDraw();
  zo_kesh_SetSize(-1, 1);
  zo_kesh_DrawImg(KESH_IMG_SCOREBOARD, X, y, 0);
  zo_kesh_SetSize(0.45f, 0.45f);
  zo_kesh_Label(X + 64, Y, u"Online", 1, 1);
  if (!listed) return;
  const Wobble wobble = WobbleNow();
  const int base = SCORE_STRIDE * t;
  for (int i = 0; i < SCORE_PLACES; ++i) {
    const bool mine = zo_kesh_KESH_OnScore[base + i] == zo_kesh_KESH_Score[base];
    const float dx = mine ? wobble.dx : 0, dy = mine ? wobble.dy : 0;
    const float line = Y + 30 + 38 * i;
    zo_kesh_Text(X + 6 + dx, line + dy, zo_kesh_KESH_OnName[base + i], 0, 1, 0, 0);
    PanelScore(zo_kesh_KESH_OnScore[base + i]).Draw(X + 56 + dx, line + 16 + dy, 1, 1);
  }
}

void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_Username);
  gc_mark_q(zo_kesh_KESH_Score);
  gc_mark_q(zo_kesh_KESH_OnScore);
  gc_mark_q(zo_kesh_KESH_OnName);
}
}  // namespace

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

// --- Saving and loading ------------------------------------------------------------------------------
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

int zo_kesh_Save() {
  zo_app_SaveState(zo_kesh_ProfileRecord());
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

int zo_kesh_Load() { return zo_kesh_ReadProfile(zo_app_LoadState()); }

// --- Identity ----------------------------------------------------------------------------------------------
int zo_kesh_NewUser() {
  for (int i = 0; i < 4; ++i) zo_kesh_KESH_Username[i] = DEFAULT_NAME[i];
  zo_kesh_SeedRnd(KESH_SEED_FROM_CLOCK);
  const Array<int> date = zo_app_GetDate2();
  zo_kesh_KESH_UserIDA =
      date[DATE_YEAR] * YEAR_FACTOR + date[DATE_MONTH] * MONTH_FACTOR + date[DATE_DAY];
  const int64_t time = int64_t(date[DATE_HOUR]) * HOUR_FACTOR +
                       int64_t(date[DATE_MINUTE]) * MINUTE_FACTOR +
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
    units[i] = static_cast<char16_t>(static_cast<uint32_t>(zo_kesh_KESH_Username[i]) +
                                     NAME_CODE_OFFSET);
  }
  const String name(units, PROFILE_NAME_LENGTH);
  if (name != String(DEFAULT_NAME_TEXT)) return name;
  const String shown(UNNAMED_TEXT);
  return shown + String("   ").Slice(0, PROFILE_NAME_LENGTH - shown.Length());
}

// --- Name entry ---------------------------------------------------------------------------------------------
int zo_kesh_EnterName() {
  int c = zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET];
  // The cursor shares its element with the options list: start from box 0
  // rather than read outside the name.
  if (c < 0 || c > NAME_LAST_BOX) c = 0;
  zo_kesh_ResetDraw();
  zo_kesh_DriftBackground();
  zo_kesh_ResetDraw();
  const bool anyHeld = Held(CTRL_BUTTON1) || Held(CTRL_BUTTON2) || Held(CTRL_BUTTON3) ||
                       Held(CTRL_BUTTON4) || Held(CTRL_BACK) || Held(CTRL_UP) ||
                       Held(CTRL_LEFT) || Held(CTRL_RIGHT) || Held(CTRL_DOWN);
  if (!anyHeld) Latch(LATCH_NAME_KEYS) = 0;
  White(1);
  zo_kesh_SetSize(1.25f, 1.25f);
  zo_kesh_Label(zo_kesh_jscrw / 2, zo_kesh_jscrh / 2 - 128, u"Enter Your Name", 1, 1);
  const ScreenArrows arrows = NameBoxes(c);
  StepCharacter(c, arrows);
  MoveCursor(c);
  zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET] = c;
  const bool finish = FinishButton();
  zo_kesh_ResetDraw();
  if (Latch(LATCH_NAME_KEYS) != 0) return 0;
  if (Held(CTRL_BUTTON4) || Held(CTRL_BACK) || zo_input_KeyDown(KEY_ENTER) || finish) {
    zo_kesh_KESH_ForceSend = 1;
    zo_kesh_KESH_OptCred = OPTCRED_NONE;
    zo_kesh_PlaySFX(KESH_SFX_CHOOSE);
    zo_kesh_LockKeys();
    zo_kesh_Save();
  }
  return 0;
}

// --- Score line and panels -------------------------------------------------------------------------------------
int zo_kesh_ShowScores(int mode, int p1, int p2, int p3, int p4, int p5) {
  zo_kesh_ResetDraw();
  if (zo_kesh_KESH_ScreenshotMode == 1) return 0;
  int columns = 1;
  for (int p : {p2, p3, p4, p5}) columns += p > 0 ? 1 : 0;
  const int w = zo_kesh_jscrw / columns;
  for (int k = 0; k < columns; ++k) {
    const float x = w / 2 + k * w;
    if (mode == 1) Lives(x, k);
    const int shown = EaseShownScore(k);
    zo_kesh_SetCol(100, FULL, 100, 0.75f);
    const float scale = columns > 2 ? 0.5f : 0.75f;
    zo_kesh_SetSize(scale, scale);
    const ScreenText score = ScreenText().Add(shown);
    Outlined(x, 16, [&](float tx, float ty) { score.Draw(tx, ty, 1, 1); });
    if (columns == 1) Targets(x, shown);
  }
  zo_kesh_ResetDraw();
  return 0;
}

int zo_kesh_Draw_Scoreboard(float x, float y, int noOnline, int noLocal) {
  const int cursor = zo_kesh_KESH_MenuPos[MENUPOS_DIFFICULTY];
  const int t = cursor + 1;
  const bool listed = cursor >= 0 && cursor < zo_kesh_KESH_MenuPos[MENUPOS_DIFFICULTY_SHOWN] &&
                      t <= LAST_DIFFICULTY;
  const int Y = static_cast<int>(y - 96);
  if (noLocal == 0) LocalPanel(x, y, Y, t, listed);
  if (listed) RecentStars(x, t);
  if (zo_kesh_KESH_OnlineBoard == 1 && noOnline == 0) OnlinePanel(x, y, Y, t, listed);
  zo_kesh_ResetDraw();
  return 0;
}

// --- Start values --------------------------------------------------------------------------------------------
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
