// The name-entry screen: thirteen boxes, a character stepped up and down with
// auto-repeat, a cursor moved, erased and advanced, and the finish button.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/app.h"
#include "kesh/controls.h"
#include "kesh/data_files.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/profile.h"
#include "kesh/screen_kit.h"
#include "kesh/screens.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "kesh/tables.h"
#include "runtime/containers.h"

namespace {

using namespace screen_kit;

// --- Name entry ----------------------------------------------------------------------------------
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
constexpr int CODE_BLANK = 0, CODE_BANG = 1, CODE_NINE = 25, CODE_GREATER = 30, CODE_AT = 32, CODE_A = 33,
              CODE_TILDE = 94;
constexpr float FINISH_X = 48, FINISH_Y = 38;
// One line under the boxes telling the keys apart: letters are no keys here
// (they move and choose, as everywhere in the game).
constexpr std::u16string_view NAME_KEYS_HELP = u"Up/Down change a letter, Left/Right move, Enter finishes";
constexpr float NAME_HELP_Y = 112;  // below the centre line, clear of the cursor's arrows
constexpr float NAME_HELP_SCALE = 0.4f;
constexpr float NAME_HELP_EDGE = 8;  // units kept from the screen's sides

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
    if (zo_kesh_KESH_Touch[TOUCH_STRIDE * t] != 0 && tx >= x - 16 && tx <= x + 14 && ty >= y - 16 && ty <= y + 14) {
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
      zo_kesh_DrawImg(zo_kesh_KESH_Font, x + 8, y - 8, code < 0 || code > KESH_FONT_CELLS ? 0 : code);
    }
    if (i != c) continue;
    zo_kesh_SetRot(90);
    zo_kesh_Label(x, y - NAME_ARROW_OFFSET, u">", 1, 1);
    zo_kesh_Label(x, y + NAME_ARROW_OFFSET, u"<", 1, 1);
    zo_kesh_SetRot(0);
    if (Latch(LATCH_NAME_KEYS) == 0 && zo_kesh_mdAll > 0) {
      arrows.up =
          arrows.up || zo_kesh_MouseIn_Centered(x - 8, y - NAME_ARROW_OFFSET, NAME_ARROW_BOX_W, NAME_ARROW_BOX_H);
      arrows.down =
          arrows.down || zo_kesh_MouseIn_Centered(x - 8, y + NAME_ARROW_OFFSET, NAME_ARROW_BOX_W, NAME_ARROW_BOX_H);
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

// The help line, shrunk when the screen is too narrow for it.
void KeysHelp() {
  zo_kesh_SetSize(NAME_HELP_SCALE, NAME_HELP_SCALE);
  const float room = zo_kesh_jscrw - 2 * NAME_HELP_EDGE;
  const float width = zo_kesh_TextUnitsWidth(NAME_KEYS_HELP.data(), static_cast<int>(NAME_KEYS_HELP.size()));
  const float scale = NAME_HELP_SCALE * std::min(1.0f, room / width);
  zo_kesh_SetSize(scale, scale);
  White(0.8f);
  // Started where its own width centres it: centring by the font's rounded
  // advances would push a shrunk line off the right edge.
  const float x = (zo_kesh_jscrw - width * scale / NAME_HELP_SCALE) / 2;
  zo_kesh_Label(x, zo_kesh_jscrh / 2 + NAME_HELP_Y, NAME_KEYS_HELP, 0, 1);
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

}  // namespace

// --- Public functions ----------------------------------------------------------------------------
int zo_kesh_EnterName() {
  int c = zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET];
  // The cursor shares its element with the options list: start from box 0
  // rather than read outside the name.
  if (c < 0 || c > NAME_LAST_BOX) c = 0;
  zo_kesh_ResetDraw();
  zo_kesh_DriftBackground();
  zo_kesh_ResetDraw();
  const bool anyHeld = Held(CTRL_BUTTON1) || Held(CTRL_BUTTON2) || Held(CTRL_BUTTON3) || Held(CTRL_BUTTON4) ||
                       Held(CTRL_BACK) || Held(CTRL_UP) || Held(CTRL_LEFT) || Held(CTRL_RIGHT) || Held(CTRL_DOWN);
  if (!anyHeld) Latch(LATCH_NAME_KEYS) = 0;
  White(1);
  zo_kesh_SetSize(1.25f, 1.25f);
  zo_kesh_Label(zo_kesh_jscrw / 2, zo_kesh_jscrh / 2 - 128, u"Enter Your Name", 1, 1);
  const ScreenArrows arrows = NameBoxes(c);
  KeysHelp();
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
