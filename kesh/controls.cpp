/*
 * Rebuilds the control table from the keyboard and the joysticks each update, and answers the
 * screens' queries over it and over the touch table. zo_kesh_DoControls walks the five records in
 * order. Each record has its held flags cleared, is filled from a SourceState read from its
 * source, and is zeroed through CTRL_RY if its joystick is disabled. With mixing on, the keyboard
 * record is then added into record 1. The analogue pair CTRL_AX/AY is never cleared per update and
 * is eased back toward centre when nothing pushes it. zoInit_kesh_controls must run first, because
 * it allocates the arrays that every function here indexes.
 */
#include "kesh/controls.h"

#include <cmath>

#include "host/input.h"
#include "kesh/settings.h"

Array<float> zo_kesh_KESH_Control;
Array<int> zo_kesh_kdis;
Array<int> zo_kesh_mdis;
Array<int> zo_kesh_Joy_Disable;
int zo_kesh_KeyPadMouse;
Array<float> zo_kesh_KESH_Touch;
int zo_kesh_mdAll;
int zo_kesh_mx, zo_kesh_my;
int zo_kesh_mPadcx, zo_kesh_mPadcy;
float zo_kesh_mPadx, zo_kesh_mPady;
int zo_kesh_mwx, zo_kesh_mwy;
int zo_kesh_msx, zo_kesh_msy;

namespace {

constexpr int CONTROL_LENGTH = CTRL_STRIDE * KESH_CONTROL_RECORDS;
constexpr int JOY_DISABLE_LENGTH = 10;
constexpr int TOUCH_LENGTH = 128;
constexpr int KEYBOARD_RECORD = 0;
constexpr int PLAYER_ONE_RECORD = 1;

constexpr float RECENTRE_STEP = 0.25f;
constexpr float DIGITAL_PUSH = 0.4f;
// This also zeroes the kept analogue pair, so a disabled pad starts again from centre.
constexpr int CLEARED_ON_DISABLE = CTRL_RY + 1;  // elements 0..32 of a disabled joystick

// Keyboard keys of each control (0 ends a list).
constexpr int MAX_KEYS = 5;
// Slots beyond the listed keys are zero-filled by aggregate initialisation, and AnyKeyDown skips
// them.
const int KEYS_UP[MAX_KEYS] = {KEY_UP, KeyOfLetter('W'), KeyOfNumpad(8)};
const int KEYS_DOWN[MAX_KEYS] = {KEY_DOWN, KeyOfLetter('S'), KeyOfNumpad(2), KeyOfNumpad(5)};
const int KEYS_LEFT[MAX_KEYS] = {KEY_LEFT, KeyOfLetter('A'), KeyOfNumpad(4)};
const int KEYS_RIGHT[MAX_KEYS] = {KEY_RIGHT, KeyOfLetter('D'), KeyOfNumpad(6)};
const int KEYS_BUTTON[CTRL_BUTTONS][MAX_KEYS] = {
    {KeyOfLetter('Z'), KeyOfLetter('J'), KEY_SPACE, KEY_ENTER},
    {KeyOfLetter('X'), KeyOfLetter('K'), KEY_CONTROL},
    {KeyOfLetter('C'), KeyOfLetter('L'), KEY_SHIFT},
    {KeyOfLetter('V'), KeyOfLetter('I')},
    {KeyOfLetter('B'), KeyOfLetter('U')},
    {KeyOfLetter('N'), KeyOfLetter('O')},
};
const int KEYS_BACK[MAX_KEYS] = {KEY_ESCAPE, KEY_TILDE, KEY_DELETE, KEY_BACKSPACE};

// Joystick buttons: 0..5 are buttons 1..6.
constexpr int JOY_UP = 9;
constexpr int JOY_DOWN = 11;
constexpr int JOY_LEFT = 8;
constexpr int JOY_RIGHT = 10;
const int JOY_BACK[] = {6, 7, 14};
constexpr int LEFT_STICK = 0;
constexpr int RIGHT_STICK = 1;

// What one source holds in this update.
struct SourceState {
  bool up = false, down = false, left = false, right = false;
  bool buttons[CTRL_BUTTONS] = {};
  bool back = false;
  float f = 0, g = 0;  // the left stick
};

// Registered with the collector in zoInit_kesh_controls, so the global arrays stay alive between
// collections.
void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_Control);
  gc_mark_q(zo_kesh_kdis);
  gc_mark_q(zo_kesh_mdis);
  gc_mark_q(zo_kesh_Joy_Disable);
  gc_mark_q(zo_kesh_KESH_Touch);
}

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

bool AnyKeyDown(const int (&keys)[MAX_KEYS]) {
  for (int key : keys) {
    if (key != 0 && zo_input_KeyDown(key)) return true;
  }
  return false;
}

SourceState ReadKeyboard() {
  SourceState s;
  s.up = AnyKeyDown(KEYS_UP);
  s.down = AnyKeyDown(KEYS_DOWN);
  s.left = AnyKeyDown(KEYS_LEFT);
  s.right = AnyKeyDown(KEYS_RIGHT);
  for (int b = 0; b < CTRL_BUTTONS; ++b) s.buttons[b] = AnyKeyDown(KEYS_BUTTON[b]);
  s.back = AnyKeyDown(KEYS_BACK);
  return s;
}

// Reads joystick `pad`; its right stick goes straight into the record.
SourceState ReadJoystick(int pad, float* record) {
  SourceState s;
  s.up = zo_input_JoyDown(JOY_UP, pad);
  s.down = zo_input_JoyDown(JOY_DOWN, pad);
  s.left = zo_input_JoyDown(JOY_LEFT, pad);
  s.right = zo_input_JoyDown(JOY_RIGHT, pad);
  for (int b = 0; b < CTRL_BUTTONS; ++b) s.buttons[b] = zo_input_JoyDown(b, pad);
  for (int button : JOY_BACK) s.back = s.back || zo_input_JoyDown(button, pad);
  s.f = zo_input_JoyX(LEFT_STICK, pad);
  s.g = zo_input_JoyY(LEFT_STICK, pad);
  // The invert settings flip y before any dead-zone test; only the exact value 1 turns them on.
  if (zo_kesh_KESH_Set[SET_INVERT_LEFT_Y] == 1) s.g = -s.g;
  const float rx = zo_input_JoyX(RIGHT_STICK, pad);
  float ry = zo_input_JoyY(RIGHT_STICK, pad);
  if (zo_kesh_KESH_Set[SET_INVERT_RIGHT_Y] == 1) ry = -ry;
  // The right stick is written only outside the dead zone; otherwise RX/RY keep the 0 that
  // ClearHeldFlags wrote. For example, rx 0.2 with ry -0.5 writes both values, the 0.2 included.
  if (std::fabs(rx) > CTRL_DEAD_ZONE || std::fabs(ry) > CTRL_DEAD_ZONE) {
    record[CTRL_RX] = rx;
    record[CTRL_RY] = ry;
  }
  // The left stick is zeroed only when both axes are inside the dead zone, so (0.1, 0.6) keeps f =
  // 0.1 alongside g.
  if (std::fabs(s.f) < CTRL_DEAD_ZONE && std::fabs(s.g) < CTRL_DEAD_ZONE) s.f = s.g = 0;
  return s;
}

void ClearHeldFlags(float* r) {
  // AX and AY are left alone: they carry the analogue position from one update to the next.
  r[CTRL_UP] = r[CTRL_LEFT] = r[CTRL_RIGHT] = r[CTRL_DOWN] = 0;
  for (int b = 0; b < CTRL_BUTTONS; ++b) r[CTRL_BUTTON1 + b] = 0;
  r[CTRL_BACK] = r[CTRL_RX] = r[CTRL_RY] = 0;
}

// One analogue axis moves 0.25 toward 0, stopping there.
float Recentre(float v) {
  // For example, 0.6 becomes 0.35, then 0.1, then 0 over three updates.
  if (v > 0) return v > RECENTRE_STEP ? v - RECENTRE_STEP : 0;
  if (v < 0) return v < -RECENTRE_STEP ? v + RECENTRE_STEP : 0;
  return 0;
}

// Buttons, the analogue pair (recentring, digital push, stick override) and
// the direction flags of one record.
void ApplySource(float* r, const SourceState& s) {
  for (int b = 0; b < CTRL_BUTTONS; ++b) {
    if (s.buttons[b]) r[CTRL_BUTTON1 + b] = 1;
  }
  if (s.back) r[CTRL_BACK] = 1;

  float& x = r[CTRL_AX];
  float& y = r[CTRL_AY];
  // An axis recentres only when no key pushes it and its stick value is exactly 0, which for a pad
  // means both stick axes were inside the dead zone.
  if (!s.left && !s.right && s.f == 0) x = Recentre(x);
  if (!s.up && !s.down && s.g == 0) y = Recentre(y);
  // Each held direction adds 0.4 per update, so holding right from 0 gives 0.4, 0.8, then 1 after
  // clamping.
  if (s.left) x -= DIGITAL_PUSH;
  if (s.right) x += DIGITAL_PUSH;
  if (s.up) y -= DIGITAL_PUSH;
  if (s.down) y += DIGITAL_PUSH;
  x = Clamp(x, -1, 1);
  y = Clamp(y, -1, 1);
  // A stick past the dead zone on either axis replaces both axes outright and discards the digital
  // push; with f 0.1 and g 0.6, x becomes 0.1.
  if (std::fabs(s.f) >= CTRL_DEAD_ZONE || std::fabs(s.g) >= CTRL_DEAD_ZONE) {
    x = s.f;
    y = s.g;
  }

  // A flag is set by a digital direction or by a stick axis beyond the dead zone; for example, g
  // -0.5 sets CTRL_UP.
  if (s.up || s.g < -CTRL_DEAD_ZONE) r[CTRL_UP] = 1;
  if (s.left || s.f < -CTRL_DEAD_ZONE) r[CTRL_LEFT] = 1;
  if (s.right || s.f > CTRL_DEAD_ZONE) r[CTRL_RIGHT] = 1;
  if (s.down || s.g > CTRL_DEAD_ZONE) r[CTRL_DOWN] = 1;
}

float* Record(int index) { return zo_kesh_KESH_Control.Data() + CTRL_STRIDE * index; }

void MixKeyboardIntoPlayerOne() {
  const float* keyboard = Record(KEYBOARD_RECORD);
  float* one = Record(PLAYER_ONE_RECORD);
  // Every element is added, flags included, so a button held on both sources reads 2 in record 1;
  // only the analogue pair is clamped back to -1..1.
  for (int i = 0; i < CTRL_STRIDE; ++i) one[i] += keyboard[i];
  one[CTRL_AX] = Clamp(one[CTRL_AX], -1, 1);
  one[CTRL_AY] = Clamp(one[CTRL_AY], -1, 1);
}

// The record a player number reads, or -1 for none (the sum is separate).
int PlayerRecord(int player) {
  if (player == PLAYER_ONE) return zo_kesh_KESH_MixControls == 1 ? PLAYER_ONE_RECORD : KEYBOARD_RECORD;
  if (player == PLAYER_KEYBOARD) return KEYBOARD_RECORD;
  // Players 0..3 give records 1..4; players 4 and 5, and negatives not handled above, fall outside
  // and read as none.
  const int record = player + 1;
  return record >= 0 && record < KESH_CONTROL_RECORDS ? record : -1;
}

bool TouchDown(int t) { return zo_kesh_KESH_Touch[TOUCH_STRIDE * t] != 0; }
float TouchX(int t) { return zo_kesh_KESH_Touch[TOUCH_STRIDE * t + 1]; }
float TouchY(int t) { return zo_kesh_KESH_Touch[TOUCH_STRIDE * t + 2]; }

}  // namespace

void zoInit_kesh_controls() {
  gc_assign(zo_kesh_KESH_Control, Array<float>(CONTROL_LENGTH));
  gc_assign(zo_kesh_kdis, Array<int>(KESH_LATCHES));
  gc_assign(zo_kesh_mdis, Array<int>(KESH_LATCHES));
  gc_assign(zo_kesh_Joy_Disable, Array<int>(JOY_DISABLE_LENGTH));
  zo_kesh_KeyPadMouse = KESH_METHOD_KEYBOARD;
  gc_assign(zo_kesh_KESH_Touch, Array<float>(TOUCH_LENGTH));
  zo_kesh_mdAll = 0;
  zo_kesh_mx = zo_kesh_my = 0;
  zo_kesh_mPadcx = zo_kesh_mPadcy = 0;
  zo_kesh_mPadx = zo_kesh_mPady = 0;
  zo_kesh_mwx = zo_kesh_mwy = 0;
  zo_kesh_msx = zo_kesh_msy = 0;
  gc_add_roots(MarkRoots);
}

int zo_kesh_DoControls() {
  for (int index = 0; index < KESH_CONTROL_RECORDS; ++index) {
    float* r = Record(index);
    ClearHeldFlags(r);
    const int pad = index - 1;
    const SourceState s = index == KEYBOARD_RECORD ? ReadKeyboard() : ReadJoystick(pad, r);
    ApplySource(r, s);
    // Checked after the source was applied, so the zeroing wins over anything read this update.
    if (index != KEYBOARD_RECORD && zo_kesh_Joy_Disable[pad] == 1) {
      for (int i = 0; i < CLEARED_ON_DISABLE; ++i) r[i] = 0;
    }
  }
  // Runs after every record is rebuilt, so record 1 receives this update's keyboard values.
  if (zo_kesh_KESH_MixControls == 1) MixKeyboardIntoPlayerOne();
  return 0;
}

float zo_kesh_PlayKey(int control, int player) {
  if (control == CTRL_BACK_ALIAS) control = CTRL_BACK;
  if (control < 0 || control >= CTRL_STRIDE) return 0;
  if (player == PLAYER_ANY) {
    float sum = 0;
    // With mixing on, the keyboard counts twice in this sum: once in record 0 and once inside
    // record 1.
    for (int i = 0; i < KESH_CONTROL_RECORDS; ++i) sum += Record(i)[control];
    return sum;
  }
  const int record = PlayerRecord(player);
  return record < 0 ? 0 : Record(record)[control];
}

float zo_kesh_ControlX(int player, int stick) {
  // While any pointer is down, every non-positive player gets the virtual pad's x, whichever stick
  // is asked for.
  if (zo_kesh_mdAll > 0 && player <= 0) return zo_kesh_mPadx;
  // Only player -1 goes through PlayerRecord; other players map straight to player + 1, so -3
  // gives -2 and reads 0 rather than the keyboard.
  const int record = player == PLAYER_ONE ? PlayerRecord(player) : player + 1;
  if (record < 0 || record >= KESH_CONTROL_RECORDS) return 0;
  return Record(record)[stick == 0 ? CTRL_AX : CTRL_RX];
}

int zo_kesh_GuessControlMethod() {
  zo_kesh_KeyPadMouse = KESH_METHOD_JOYPAD;
  const float* keyboard = Record(KEYBOARD_RECORD);
  // Only keyboard buttons 1..4 count as keyboard use; directions and buttons 5 and 6 do not. A
  // pointer that is down overrides both choices.
  for (int b = CTRL_BUTTON1; b <= CTRL_BUTTON4; ++b) {
    if (keyboard[b] != 0) zo_kesh_KeyPadMouse = KESH_METHOD_KEYBOARD;
  }
  if (zo_kesh_mdAll > 0) zo_kesh_KeyPadMouse = KESH_METHOD_POINTER;
  return 0;
}

int zo_kesh_LockKeys() {
  for (int i = 0; i < KESH_LATCHES; ++i) {
    // Every latch is set, so under the header's pattern a control acts only after PlayKey has read
    // 0 for it once.
    zo_kesh_kdis[i] = 1;
    zo_kesh_mdis[i] = 1;
  }
  return 0;
}

int zo_kesh_MouseIn(float x, float y, float w, float h) {
  for (int t = 0; t < KESH_TOUCHES; ++t) {
    if (!TouchDown(t)) continue;
    const float px = TouchX(t);
    const float py = TouchY(t);
    if (px >= x && px <= x + w && py >= y && py <= y + h) return 1;
  }
  return 0;
}

int zo_kesh_MouseIn_Centered(float cx, float cy, float w, float h) {
  // For example, centre (100, 50) with size 40 x 20 tests x 80..120 and y 40..60.
  return zo_kesh_MouseIn(cx - w * 0.5f, cy - h * 0.5f, w, h);
}

int zo_kesh_MouseIn_Radius(float x, float y, float r) {
  for (int t = 0; t < KESH_TOUCHES; ++t) {
    if (TouchDown(t) && zo_kesh_Dist(x, y, TouchX(t), TouchY(t)) <= r) return 1;
  }
  return 0;
}

float zo_kesh_Dist(float x1, float y1, float x2, float y2) {
  // The differences are taken in double before squaring, so large coordinates lose less precision.
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
