#include "kesh/screens.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/profile.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "kesh/world.h"
#include "runtime/containers.h"
#include "runtime/gc.h"

int zo_kesh_KESH_GameMode = 0;
int zo_kesh_KESH_OptCred = 0;
int zo_kesh_KESH_EndofGame = 0;
int zo_kesh_KESH_EndReason = END_NONE;
int zo_kesh_KESH_Loader = 1;
int zo_kesh_KESH_GameType = 0;
int zo_kesh_KESH_ForceSend = 0;
int zo_kesh_KESH_CredTickA = 0;
int zo_kesh_KESH_CredTickB = 0;
int zo_kesh_KESH_Creds = 0;
Array<int> zo_kesh_KESH_MenuPos;
Array<float> zo_kesh_paused;
Array<String> zo_kesh_KESH_Cred;

namespace {
// --- Shared look and sounds ------------------------------------------------------------
constexpr int FRAME_BACKGROUND_TILE = 48;
constexpr int TILE = 64;
constexpr float FULL = 255;

bool Held(int control) { return zo_kesh_PlayKey(control, PLAYER_ANY) != 0; }
void Sfx(int slot) { zo_kesh_PlaySFX(slot); }
void Colour(float r, float g, float b, float a) { zo_kesh_SetCol(r, g, b, a); }
void White(float a) { zo_kesh_SetCol(FULL, FULL, FULL, a); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int& Latch(int index) { return zo_kesh_kdis[index]; }
// A screen-owned latch is released once none of its inputs is held.
void Release(int latch, bool anyHeld) {
  if (!anyHeld) Latch(latch) = 0;
}
int& MenuPos(int index) { return zo_kesh_KESH_MenuPos[index]; }
float& Toy(int index) { return zo_kesh_paused[index]; }

// --- Option rows -------------------------------------------------------------------------
constexpr int ROW_HALF_WIDTH = 210;
constexpr int ROW_WIDTH = 420;
constexpr int ROW_HEIGHT = 68;
constexpr int ROW_SPACING = 116;
constexpr int ROW_EDGE = 64;           // a selected row this close to an edge scrolls in
constexpr int ROW_SCROLL_STEP = 16;
constexpr int ROW_CULL = 96;
constexpr int VALUE_X = 72;            // value column, right of the centre
constexpr int SLIDER_MAX = 10;
constexpr int SLIDER_STEP = 22;
constexpr int SWITCH_BOX_W = 220, SWITCH_BOX_H = 62;
constexpr int SLIDER_BOX_W = 22, SLIDER_BOX_H = 46;
constexpr int STYLE_ON_OFF = 0;
constexpr int STYLE_INVERTED = 2;
constexpr int SETTING_NONE = 99;       // the Back and Fullscreen rows' setting

bool Selected(int row) { return MenuPos(MENUPOS_OPTION_ROW) == row; }

void DrawSwitch(int cx, int y, int value, int style) {
  std::u16string_view word;
  if (style == STYLE_INVERTED) {
    word = value == 0 ? u"   Standard" : u"Inverted   ";
  } else {
    word = value == 0 ? u"Off   " : u"    On";
  }
  zo_kesh_Label(cx + VALUE_X, y - 8, word, 1, 1);
}

// A pointer on the value of a selected switch flips it.
void TouchSwitch(int cx, int y, int setting) {
  const int touch = Latch(LATCH_OPTION_TOUCH);
  if (Latch(LATCH_OPTION_POINTER) != 0 || (touch != 0 && touch != LATCH_SLIDER)) return;
  if (!zo_kesh_MouseIn_Centered(cx + VALUE_X, y, SWITCH_BOX_W, SWITCH_BOX_H)) return;
  zo_kesh_KESH_Set[setting] = zo_kesh_KESH_Set[setting] == 0 ? 1 : 0;
  Latch(LATCH_OPTION_POINTER) = 1;
  Latch(LATCH_OPTION_TOUCH) = 1;
  Sfx(KESH_SFX_MOVE);
}

void DrawSlider(int cx, int y, int setting, bool selected) {
  for (int i = 0; i <= SLIDER_MAX; ++i) {
    const int x = cx + SLIDER_STEP * i - 88;
    if (zo_kesh_KESH_Set[setting] == i) {
      zo_kesh_Label(x, y + 2, u"#", 1, 1);
    } else {
      zo_kesh_Label(x, y + 2 - 2 * i, u".", 1, 1);
    }
    if (selected && zo_kesh_MouseIn_Centered(x - 6, y, SLIDER_BOX_W, SLIDER_BOX_H)) {
      Latch(LATCH_OPTION_TOUCH) = LATCH_SLIDER;
      if (zo_kesh_KESH_Set[setting] != i) Sfx(KESH_SFX_MOVE);
      zo_kesh_KESH_Set[setting] = i;
    }
  }
}

// Left and right step the value; the first two buttons toggle it between its
// ends and activate the row.
bool OptionKeys(int setting, int min, int max) {
  const bool left = Held(CTRL_LEFT), right = Held(CTRL_RIGHT);
  Release(LATCH_OPTION_SIDE, left || right);
  if ((left || right) && Latch(LATCH_OPTION_SIDE) == 0) {
    zo_kesh_KESH_Set[setting] += left ? -1 : 1;
    Latch(LATCH_OPTION_SIDE) = 1;
    Sfx(KESH_SFX_MOVE);
  }
  zo_kesh_KESH_Set[setting] = std::clamp(zo_kesh_KESH_Set[setting], min, max);
  const bool fire = Held(CTRL_BUTTON1) || Held(CTRL_BUTTON2);
  Release(LATCH_OPTION_FIRE, fire);
  if (fire && Latch(LATCH_OPTION_FIRE) == 0) {
    zo_kesh_KESH_Set[setting] = zo_kesh_KESH_Set[setting] == min ? max : min;
    Sfx(KESH_SFX_CHOOSE);
    zo_kesh_LockKeys();
    return true;
  }
  return false;
}

// --- Options screen ----------------------------------------------------------------------
constexpr int LIST_REST = 128;        // the list cannot be pulled below this
constexpr int LIST_PUSH_LIMIT = 812;  // rows below the first before the list counts as pushed too far
constexpr int FLING_LIMIT = 8;
constexpr int FLING_DRAG = 3;         // a faster fling stops scrolling to the selection
constexpr float LIST_EASE = 0.125f;
constexpr int OUYA_CORNER_LONG = 64, OUYA_CORNER_SHORT = 24;

void ScrollList() {
  const int shown = MenuPos(MENUPOS_LIST_SHOWN);
  const int target = MenuPos(MENUPOS_LIST_TARGET);
  int next = static_cast<int>(shown - (shown - target) * LIST_EASE);
  // Truncation alone stalls up to 7 units short when the list moves down.
  if (next == shown && shown != target) next += target > shown ? 1 : -1;
  if (std::abs(next - target) < 1) next = target;
  MenuPos(MENUPOS_LIST_SHOWN) = next;
  MenuPos(MENUPOS_LIST_TARGET) = std::min(target, LIST_REST) + MenuPos(MENUPOS_FLING);
  int& fling = MenuPos(MENUPOS_FLING);
  fling = std::clamp(fling, -FLING_LIMIT, FLING_LIMIT);
  if (fling > 0) fling -= 1;
  if (fling < 0) fling += 1;
}

void DrawOverscanCorners() {
  const float w = zo_kesh_jscrw, h = zo_kesh_jscrh;
  const float l = OUYA_CORNER_LONG, s = OUYA_CORNER_SHORT;
  White(1);
  for (float x : {0.0f, w}) {
    for (float y : {0.0f, h}) {
      const float hx = x == 0 ? 0 : 2, hy = y == 0 ? 0 : 2;
      zo_kesh_Rect(x, y, l, s, hx, hy);
      zo_kesh_Rect(x, y, s, l, hx, hy);
    }
  }
}

void LeaveOptions() {
  zo_kesh_KESH_OptCred = OPTCRED_NONE;
  Sfx(KESH_SFX_CHOOSE);
  zo_kesh_Save();
}

// Frames of the option icons (KESH_IMG_OPTION_ICONS).
constexpr int ICON_BACK = 0, ICON_SFX = 1, ICON_MUSIC = 2, ICON_SCREEN = 3, ICON_LEFT_STICK = 4,
              ICON_RIGHT_STICK = 5, ICON_FRAMERATE = 47;

// The rows' labels, made once: the screen runs every update.
struct OptionLabels {
  String back{"Back"}, overscan{"Overscan"}, fullscreen{"Fullscreen [F11]"}, sfx{"SFX"},
      music{"Music"}, invertLeft{"Invert Y - Left Stick"}, invertRight{"Invert Y - Right Stick"},
      screenshot{"Screenshot Mode [F2]"}, framerate{"Framerate [F1]"};
};

// Returns the number of the last row.
int OptionRows() {
  static const OptionLabels labels;
  const int e = MenuPos(MENUPOS_LIST_SHOWN);
  const int o = zo_kesh_isOuya == 1 ? 2 : 1;
  const auto at = [e](int row) { return e + ROW_SPACING * row; };
  if (zo_kesh_Option(e, SETTING_NONE, 0, ICON_BACK, labels.back, 0, 0, 0)) {
    MenuPos(MENUPOS_OPTION_ROW) = 0;
    zo_kesh_LockKeys();
    LeaveOptions();
  }
  if (o == 2) {
    zo_kesh_Option(at(1), SET_OVERSCAN, 1, ICON_SCREEN, labels.overscan, 0, SLIDER_MAX, 0);
    if (Selected(1)) DrawOverscanCorners();
  }
  if (zo_kesh_Option(at(o), SETTING_NONE, o, ICON_SCREEN, labels.fullscreen, 0, 0, 0)) {
    zo_kesh_FullscreenFlip();
  }
  zo_kesh_Option(at(o + 1), SET_SOUND_VOLUME, o + 1, ICON_SFX, labels.sfx, 0, SLIDER_MAX, 0);
  zo_kesh_Option(at(o + 2), SET_MUSIC_VOLUME, o + 2, ICON_MUSIC, labels.music, 0, SLIDER_MAX, 0);
  zo_kesh_Option(at(o + 3), SET_INVERT_LEFT_Y, o + 3, ICON_LEFT_STICK, labels.invertLeft, 0, 1,
                 STYLE_INVERTED);
  zo_kesh_Option(at(o + 4), SET_INVERT_RIGHT_Y, o + 4, ICON_RIGHT_STICK, labels.invertRight, 0, 1,
                 STYLE_INVERTED);
  zo_kesh_Option(at(o + 5), SET_SCREENSHOT_MODE, o + 5, ICON_SCREEN, labels.screenshot, 0, 1,
                 STYLE_ON_OFF);
  zo_kesh_Option(at(o + 6), SET_DEBUG_MODE, o + 6, ICON_FRAMERATE, labels.framerate, 0, 1,
                 STYLE_ON_OFF);
  zo_kesh_KESH_ScreenshotMode = zo_kesh_KESH_Set[SET_SCREENSHOT_MODE];
  zo_kesh_KESH_DebugMode = zo_kesh_KESH_Set[SET_DEBUG_MODE];
  return o + 6;
}

void DragList() {
  const int touch = Latch(LATCH_OPTION_TOUCH);
  if (zo_kesh_mdAll <= 0 || (touch != 0 && touch != LATCH_DRAGGING)) return;
  Latch(LATCH_OPTION_TOUCH) = LATCH_DRAGGING;
  MenuPos(MENUPOS_FLING) += 2 * zo_kesh_msy;
  if (std::abs(MenuPos(MENUPOS_FLING)) > FLING_DRAG) Latch(LATCH_LIST_DRAGGED) = 1;
}

void OptionsKeys(int lastRow) {
  const bool up = Held(CTRL_UP), down = Held(CTRL_DOWN);
  Release(LATCH_OPTION_UPDOWN, up || down);
  if ((up || down) && Latch(LATCH_OPTION_UPDOWN) == 0) {
    int& row = MenuPos(MENUPOS_OPTION_ROW);
    row = std::clamp(row + (up ? -1 : 1), 0, lastRow);
    Latch(LATCH_OPTION_UPDOWN) = 1;
    // Keys bring the selected row back into view even after a fling.
    Latch(LATCH_LIST_DRAGGED) = 0;
    Sfx(KESH_SFX_MOVE);
  }
  const bool leave = Held(CTRL_BUTTON3) || Held(CTRL_BACK);
  Release(LATCH_LEAVE, leave);
  if (leave && Latch(LATCH_LEAVE) == 0 && zo_kesh_KESH_OptCred == OPTCRED_OPTIONS) {
    zo_kesh_LockKeys();
    LeaveOptions();
    Latch(LATCH_LIST_DRAGGED) = 0;
  }
}

// --- Pause ---------------------------------------------------------------------------------
constexpr int PAUSE_CORNER = 48;
constexpr int PAUSE_ICON_HIDDEN = -64;
constexpr int PAUSE_ICON_SHOWN = 64;
constexpr int PAUSE_ICON_GAP = 128;
constexpr float PAUSE_ICON_SCALE = 0.75f;
constexpr int PAUSE_ICON_BOX = 96;  // frame width 128 at scale 0.75
constexpr int PAUSE_IDLE_LIMIT = 600;
constexpr int PAUSE_IDLE_SLIDE_IN = 29;
constexpr int PAUSE_IDLE_SLIDE_OUT = 580;
constexpr int PAUSE_QUIT = 0, PAUSE_RESUME = 1, PAUSE_OPTIONS = 2;

constexpr float TOY_RADIUS = 196;
constexpr int TOY_SQUARES = 16;     // squares each side of the paddle's middle
constexpr float TOY_SQUARE = 9;
constexpr float TOY_BALL = 13;
constexpr float TOY_CONTACT = 10;
constexpr float TOY_MARGIN = 32;
constexpr float TOY_START_SPEED = 3;
constexpr float TOY_SPEED_UP = 0.1f;
constexpr float TOY_COOLDOWN_TIME = 20;
constexpr float TOY_SPIN_LIMIT = 4;
constexpr float TOY_SPIN_DECAY = 0.02f;

void PauseTuneIfPlaying() {
  if (zo_kesh_KESH_MusicPlaying == KESH_TUNE_PLAYING) zo_kesh_PauseTune();
}
void ResumeTuneIfPaused() {
  if (zo_kesh_KESH_MusicPlaying == KESH_TUNE_PAUSED) zo_kesh_ResumeTune();
}

float ToyHit(int h, int field) { return Toy(TOY_HIT_BASE + TOY_HIT_STRIDE * h + field); }
void SetToyHit(int h, int field, float v) { Toy(TOY_HIT_BASE + TOY_HIT_STRIDE * h + field) = v; }

void ToyPaddle() {
  const int record = zo_kesh_KESH_MixControls == 1 ? 1 : 0;
  const float v = zo_kesh_mdAll > 0 ? zo_kesh_mPadx
                                    : zo_kesh_KESH_Control[record * CTRL_STRIDE + CTRL_AX];
  float spin = Toy(TOY_PADDLE_SPIN) + v * 0.25f;
  if (spin > 0) spin = std::max(spin - TOY_SPIN_DECAY, 0.0f);
  if (spin < 0) spin = std::min(spin + TOY_SPIN_DECAY, 0.0f);
  Toy(TOY_PADDLE_SPIN) = Clamp(spin, -TOY_SPIN_LIMIT, TOY_SPIN_LIMIT);
  Toy(TOY_PADDLE_ANGLE) = std::fmod(Toy(TOY_PADDLE_ANGLE) + 4 * v, 360.0f);
}

void ToyServe(float cx, float cy) {
  const float x = Toy(TOY_BALL_X), y = Toy(TOY_BALL_Y);
  const bool away = x < -TOY_MARGIN || y < -TOY_MARGIN || x > zo_kesh_jscrw + TOY_MARGIN ||
                    y > zo_kesh_jscrh + TOY_MARGIN;
  if (!away && !(x == 0 && y == 0)) return;
  Toy(TOY_BALL_X) = cx;
  Toy(TOY_BALL_Y) = cy;
  Toy(TOY_BALL_SPEED) = TOY_START_SPEED;
  const float direction = zo_random_Rnd() * 360;
  const float magnitude = zo_random_Rnd() * 1.5f + 1;
  Toy(TOY_BALL_DX) = zo_math_Sin(direction) * magnitude;
  Toy(TOY_BALL_DY) = -zo_math_Cos(direction) * magnitude;
  if (Toy(TOY_RALLY) > Toy(TOY_BEST)) Toy(TOY_BEST) = Toy(TOY_RALLY);
  Toy(TOY_RALLY) = 0;
}

void ToyBounce(float cx, float cy) {
  const float r = zo_random_Rnd();
  if (Toy(TOY_COOLDOWN) < 1) {
    const float magnitude = Toy(TOY_BALL_SPEED) - 1.5f + 1.5f * r;
    const float direction = Toy(TOY_PADDLE_ANGLE) + 180;
    Toy(TOY_BALL_DX) = zo_math_Sin(direction) * magnitude;
    Toy(TOY_BALL_DY) = -zo_math_Cos(direction) * magnitude;
    Sfx(KESH_SFX_MOVE);
    Toy(TOY_BALL_SPEED) += TOY_SPEED_UP;
    Toy(TOY_RALLY) += 1;
    const int h = static_cast<int>(Toy(TOY_RALLY));
    if (h < TOY_HIT_LIMIT) {
      SetToyHit(h, 0, zo_math_ATan2(Toy(TOY_BALL_X) - cx, cy - Toy(TOY_BALL_Y)));
      SetToyHit(h, 1, zo_random_Rnd() + 0.5f);
      SetToyHit(h, 2, h * 20.0f);
    }
  }
  Toy(TOY_COOLDOWN) = TOY_COOLDOWN_TIME;
}

void ToyRing(float cx, float cy) {
  Colour(100, FULL, 100, -100);
  for (int i = -TOY_SQUARES; i <= TOY_SQUARES; ++i) {
    const float angle = i + Toy(TOY_PADDLE_ANGLE);
    const float x = cx + zo_math_Sin(angle) * TOY_RADIUS;
    const float y = cy - zo_math_Cos(angle) * TOY_RADIUS;
    zo_kesh_Rect(x, y, TOY_SQUARE, TOY_SQUARE, 1, 1);
    if (std::fabs(Toy(TOY_BALL_X) - x) < TOY_CONTACT && std::fabs(Toy(TOY_BALL_Y) - y) < TOY_CONTACT) {
      ToyBounce(cx, cy);
    }
  }
}

void ToyBall() {
  Toy(TOY_BALL_X) += Toy(TOY_BALL_DX);
  Toy(TOY_BALL_Y) += Toy(TOY_BALL_DY);
  Toy(TOY_COOLDOWN) = std::max(Toy(TOY_COOLDOWN) - 1, -1.0f);
  White(1);
  zo_kesh_Rect(Toy(TOY_BALL_X), Toy(TOY_BALL_Y), TOY_BALL, TOY_BALL, 1, 1);
}

void ToyRallyLines(float cx, float cy, int t) {
  const int hits = std::min(static_cast<int>(Toy(TOY_RALLY)), TOY_HIT_LIMIT - 1);
  float x = cx, y = cy;
  for (int k = 1; k <= hits; ++k) {
    const float angle = ToyHit(k, 0);
    const float ex = cx + zo_math_Sin(angle) * TOY_RADIUS;
    const float ey = cy - zo_math_Cos(angle) * TOY_RADIUS;
    zo_kesh_InkRot(t / 24 + ToyHit(k, 2), 1, 1);
    zo_kesh_Line(x, y, ex, ey);
    x = ex;
    y = ey;
    SetToyHit(k, 0, angle + ToyHit(k, 1) * Toy(TOY_PADDLE_SPIN) * 0.05f);
  }
}

void PauseTitle(float cx, float cy, int t) {
  White(1);
  zo_kesh_SetSize(1, 1);
  const float x = cx + zo_math_Sin(t / 40) * 64;
  const float y = cy - zo_math_Cos(t / 30) * 32;
  zo_kesh_Label(x, y, u"Paused", 1, 1, t * 0.25f, 16);
}

void PauseRings(float cx, float cy, int t) {
  White(0.2f);
  const struct {
    int frame;
    float scale;
    float turn;
  } rings[] = {{1, 1, t / 48.0f}, {2, 1.5f, -t / 51.0f}, {1, 2, t / 62.0f}};
  for (const auto& ring : rings) {
    zo_kesh_SetSize(ring.scale, ring.scale);
    zo_kesh_SetRot(ring.turn);
    zo_kesh_DrawImg(KESH_IMG_RINGS, cx, cy, ring.frame);
  }
  zo_kesh_SetRot(0);
}

// Draws the three icons; returns the icon a pointer presses (-1 for none).
int PauseIcons(float cy) {
  const float x = MenuPos(MENUPOS_PAUSE_ICONS_X);
  const int cog = MenuPos(MENUPOS_PAUSE_COG);
  White(1);
  zo_kesh_SetSize(PAUSE_ICON_SCALE, PAUSE_ICON_SCALE);
  zo_kesh_DrawImg(KESH_IMG_ICONS, x, cy - PAUSE_ICON_GAP, KESH_ICON_QUIT);
  zo_kesh_DrawImg(KESH_IMG_ICONS, x, cy, KESH_ICON_RESUME);
  const float cogY = cy + PAUSE_ICON_GAP;
  zo_kesh_SetRot(cog);
  zo_kesh_DrawImg(KESH_IMG_ICONS, x, cogY, KESH_ICON_COG_B);
  zo_kesh_SetRot(-2 * cog);
  zo_kesh_DrawImg(KESH_IMG_ICONS, x, cogY, KESH_ICON_COG_A);
  zo_kesh_SetRot(4 * cog);
  zo_kesh_DrawImg(KESH_IMG_ICONS, x, cogY, KESH_ICON_COG_C);
  zo_kesh_SetRot(0);
  const int selection = MenuPos(MENUPOS_PAUSE_SELECTION);
  if (selection == PAUSE_OPTIONS) MenuPos(MENUPOS_PAUSE_COG) = (cog + 1) % 360;
  int pressed = -1;
  for (int icon = PAUSE_QUIT; icon <= PAUSE_OPTIONS; ++icon) {
    const float iconY = cy + (icon - 1) * PAUSE_ICON_GAP;
    if (pressed < 0 && zo_kesh_MouseIn_Centered(x, iconY, PAUSE_ICON_BOX, PAUSE_ICON_BOX)) {
      pressed = icon;
    }
  }
  zo_kesh_SetSize(1.025f, 1.025f);
  White(0.5f);
  zo_kesh_DrawImg(KESH_IMG_ICONS, x, cy + (selection - 1) * PAUSE_ICON_GAP, KESH_ICON_SELECTION);
  return pressed;
}

// Returns the chosen entry (-1 for none).
int PauseKeys() {
  const bool up = Held(CTRL_UP), down = Held(CTRL_DOWN);
  const bool fire = Held(CTRL_BUTTON1) || Held(CTRL_BUTTON2);
  Release(LATCH_PAUSE_NAV, up || down || fire);
  if (Latch(LATCH_PAUSE_NAV) != 0) return -1;
  int& selection = MenuPos(MENUPOS_PAUSE_SELECTION);
  if (up || down) {
    selection = std::clamp(selection + (up ? -1 : 1), PAUSE_QUIT, PAUSE_OPTIONS);
    Latch(LATCH_PAUSE_NAV) = 1;
    MenuPos(MENUPOS_PAUSE_IDLE) = 0;
    Sfx(KESH_SFX_MOVE);
    return -1;
  }
  if (fire) {
    Latch(LATCH_PAUSE_NAV) = 1;
    return selection;
  }
  return -1;
}

void PauseAction(int choice) {
  zo_kesh_LockKeys();
  Sfx(KESH_SFX_CHOOSE);
  if (choice == PAUSE_QUIT) {
    zo_kesh_KESH_Paused = 0;
    if (zo_kesh_KESH_EndofGame == 0) {
      zo_kesh_KESH_EndofGame = 1;
      zo_kesh_KESH_EndReason = END_QUIT;
    }
  } else if (choice == PAUSE_RESUME) {
    zo_kesh_KESH_Paused = 0;
    ResumeTuneIfPaused();
  } else {
    // Opened from play the list starts where the title menu starts it, so
    // its first row is not left half above the screen.
    zo_kesh_KESH_OptCred = OPTCRED_OPTIONS;
    MenuPos(MENUPOS_LIST_TARGET) = OPTIONS_LIST_START;
  }
}

void SlidePauseIcons() {
  int& x = MenuPos(MENUPOS_PAUSE_ICONS_X);
  int& idle = MenuPos(MENUPOS_PAUSE_IDLE);
  if (zo_kesh_mdAll > 0) {
    idle = 0;
    x += 8;
  } else if (idle <= PAUSE_IDLE_SLIDE_IN) {
    x += 8;
  } else if (idle > PAUSE_IDLE_SLIDE_OUT) {
    x -= 4;
  }
  x = std::clamp(x, PAUSE_ICON_HIDDEN, PAUSE_ICON_SHOWN);
  idle = std::min(idle + 1, PAUSE_IDLE_LIMIT);
}

// --- Game-over banner --------------------------------------------------------------------------
constexpr int BANNER_TURN = 90;    // the banner holds, and the game is left, here
constexpr int BANNER_END = 160;
constexpr int BANNER_SETTLE = 40;
constexpr int BANNER_STOP_TUNE = 60;
constexpr int BANNER_SOUND = 70;
constexpr float BANNER_WORD_SCALE = 2;
constexpr float BANNER_EDGE = 16;  // a word's last glyph inks a little past its advance

struct BannerWords {
  std::u16string_view first;
  std::u16string_view second;
};

BannerWords WordsFor(int reason) {
  switch (reason) {
    case END_LEVEL_COMPLETE: return {u"Level", u"Complete"};
    case END_QUIT: return {u"Quit", u"Game"};
    case END_CAUGHT: return {u"You Got", u"Cuddled"};
    case END_OUT_OF_TIME: return {u"Out Of", u"Time"};
    case END_WELL_DONE: return {u"!Well", u"Done!"};
    default: return {u"Game", u"Over"};
  }
}

// The banner's words are centred at 35 % and 65 % of the width; on a narrow
// screen (a tall window in play) the longer one would run off an edge, so
// both shrink until it fits.
float BannerWordScale(const BannerWords& words, float w) {
  zo_kesh_SetSize(1, 1);
  const auto width = [](std::u16string_view t) {
    return zo_kesh_TextUnitsWidth(t.data(), static_cast<int>(t.size()));
  };
  const float widest = std::max(width(words.first), width(words.second));
  const float room = 0.7f * w - 2 * BANNER_EDGE;
  return widest * BANNER_WORD_SCALE > room ? room / widest : BANNER_WORD_SCALE;
}

void BannerTimeline(int n) {
  if (n == BANNER_STOP_TUNE) zo_kesh_StopTune();
  if (n == BANNER_SOUND) zo_kesh_PlaySFX(KESH_SFX_JINGLE, 1, 1, 0);
  if (n == BANNER_TURN) zo_kesh_KESH_GameMode = GAMEMODE_LEAVE;
}

// --- Credits -------------------------------------------------------------------------------------
// The corners name the game's makers, over the maker's logo, and its engine,
// around the engine's logo; no web address exists for either.
constexpr std::u16string_view MAKER_LINES[] = {u"A Game by", u"the Lantern Lou", u"project"};
constexpr std::u16string_view ENGINE_ABOVE = u"Created using";
constexpr std::u16string_view ENGINE_BELOW = u"our own engine";
// Each corner is centred CORNER_INSET units in from its side. Its lines are at
// scale 0.5, about 22 units tall; its logo, a 128-unit icon, is drawn at
// CORNER_LOGO_SCALE so that it fits between its lines.
constexpr float CORNER_INSET = 96;
constexpr float CORNER_TEXT_SCALE = 0.5f;
constexpr float CORNER_LOGO_SCALE = 0.625f;
constexpr float CORNER_LOGO_HALF = 40;   // half the logo as drawn
constexpr float MAKER_TOP = 24;          // the first maker line
constexpr float MAKER_LINE_STEP = 28;
constexpr float MAKER_LOGO_Y = 140;      // under the three lines
constexpr float MAKER_CORNER_BOTTOM = MAKER_LOGO_Y + CORNER_LOGO_HALF;
constexpr float ENGINE_LOGO_UP = 80;     // the engine's logo, this far above the bottom,
constexpr float ENGINE_LINE_GAP = 56;    // with its lines this far above and below it
constexpr int CRED_TURN = 270;
constexpr int CRED_PREVIEW = 17;
constexpr float CRED_PREVIEW_STEP = 12;
constexpr float CRED_PREVIEW_TOP = 192;  // the preview starts this far above the bottom
constexpr float CRED_ENTRY_SCALE = 0.75f;
constexpr float CRED_ENTRY_MARGIN = 16;  // an entry keeps this far from the sides

int CreditEntries() { return std::max(1, (zo_kesh_KESH_Creds - CREDIT_STRINGS) / CREDIT_STRINGS); }

void CreditsCorners(int w, int h) {
  White(1);
  zo_kesh_SetSize(CORNER_TEXT_SCALE, CORNER_TEXT_SCALE);
  float y = MAKER_TOP;
  for (std::u16string_view line : MAKER_LINES) {
    zo_kesh_Label(CORNER_INSET, y, line, 1, 1);
    y += MAKER_LINE_STEP;
  }
  const float engineX = w - CORNER_INSET, engineY = h - ENGINE_LOGO_UP;
  zo_kesh_Label(engineX, engineY - ENGINE_LINE_GAP, ENGINE_ABOVE, 1, 1);
  zo_kesh_Label(engineX, engineY + ENGINE_LINE_GAP, ENGINE_BELOW, 1, 1);
  zo_kesh_SetSize(CORNER_LOGO_SCALE, CORNER_LOGO_SCALE);
  zo_kesh_DrawImg(KESH_IMG_ICONS, CORNER_INSET, MAKER_LOGO_Y, KESH_ICON_MAKER_LOGO);
  zo_kesh_DrawImg(KESH_IMG_ICONS, engineX, engineY, KESH_ICON_ENGINE_LOGO);
}

void CreditsRings(float cx, float cy, float s, int t) {
  const auto grow = [s](float offset) { return Clamp(10 * s + offset, 0, 1); };
  Colour(FULL, FULL, FULL, 0.1f);
  zo_kesh_SetSize(1.9f * grow(9), 1.9f * grow(9));
  zo_kesh_DrawImg(KESH_IMG_RINGS, cx, cy, 3);
  Colour(FULL, FULL, 0, 0.4f);
  zo_kesh_SetSize(1.7f * grow(8.5f), 1.7f * grow(8.5f));
  zo_kesh_SetRot(t / 22.0f);
  zo_kesh_DrawImg(KESH_IMG_RINGS, cx, cy, 1);
  Colour(FULL, 128, 0, 0.4f);
  zo_kesh_SetSize(1.5f * zo_math_Sin(t / 27.5f) * grow(8), 1.5f * grow(8));
  zo_kesh_SetRot(t / 11.5f);
  zo_kesh_DrawImg(KESH_IMG_RINGS, cx, cy, 0);
  Colour(0, 128, FULL, 0.4f);
  zo_kesh_SetSize(1.3f * grow(7.5f), 1.3f * grow(7.5f));
  zo_kesh_SetRot(-t / 15.0f);
  zo_kesh_DrawImg(KESH_IMG_RINGS, cx, cy, 2);
  zo_kesh_SetRot(0);
}

// A screen narrower than the entry's widest line (a tall window) shrinks the
// entry to fit.
void CreditsEntry(float cx, float cy, float s, int w) {
  const float k = Clamp(10 * s + 6, 0, 1);
  zo_kesh_SetSize(CRED_ENTRY_SCALE, CRED_ENTRY_SCALE);
  float widest = 0;
  for (int line = 0; line < CREDIT_STRINGS; ++line) {
    const String& text = zo_kesh_KESH_Cred[zo_kesh_KESH_CredTickB + line];
    widest = std::max(widest, zo_kesh_TextUnitsWidth(text.Data(), text.Length()));
  }
  const float room = w - 2 * CRED_ENTRY_MARGIN;
  const float fit = widest > room ? room / widest : 1;
  White(1);
  zo_kesh_SetSize(CRED_ENTRY_SCALE * k * fit, CRED_ENTRY_SCALE * k * fit);
  for (int line = 0; line < CREDIT_STRINGS; ++line) {
    const float y = cy + (line - 2) * 32 * k;
    zo_kesh_Text(cx, y, zo_kesh_KESH_Cred[zo_kesh_KESH_CredTickB + line], 1, 1, 0, 0);
  }
}

// The headings of the coming entries, down the bottom left; on a short screen
// they start below the maker's corner.
void CreditsPreview(int h) {
  zo_kesh_SetSize(0.25f, 0.25f);
  const int entries = CreditEntries();
  const int current = zo_kesh_KESH_CredTickB / CREDIT_STRINGS;
  const float top = std::max(h - CRED_PREVIEW_TOP, MAKER_CORNER_BOTTOM + CRED_PREVIEW_STEP);
  for (int j = 0; j < CRED_PREVIEW; ++j) {
    White(0.8f - 0.05f * j);
    const int entry = (current + j) % entries;
    zo_kesh_Text(8, top + CRED_PREVIEW_STEP * j, zo_kesh_KESH_Cred[entry * CREDIT_STRINGS], 0, 1, 0, 0);
  }
}

void CreditsCounters(int w) {
  White(1);
  zo_kesh_SetSize(0.5f, 0.5f);
  ScreenText().Add(u"Plays : ").Add(zo_kesh_KESH_Set[SET_GAMES_PLAYED]).Draw(w - 4, 4, 2, 0);
  ScreenText().Add(zo_kesh_RealW).Add(u":").Add(zo_kesh_RealH).Draw(w - 4, 26, 2, 0);
}

void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_MenuPos);
  gc_mark_q(zo_kesh_paused);
  gc_mark_q(zo_kesh_KESH_Cred);
}
}  // namespace

// --- Text without allocation ----------------------------------------------------------------------
int zo_kesh_Label(float x, float y, std::u16string_view text, float alignX, float alignY,
                  float wavePhase, float waveAmp) {
  return zo_kesh_TextUnits(x, y, text.data(), static_cast<int>(text.size()), alignX, alignY,
                           wavePhase, waveAmp);
}

ScreenText& ScreenText::Add(std::u16string_view words) {
  for (char16_t c : words) {
    if (length_ < SCREEN_TEXT_MAX) units_[length_++] = c;
  }
  return *this;
}

ScreenText& ScreenText::Add(int number) {
  char16_t digits[KESH_INT_TEXT_MAX];
  const int n = zo_kesh_IntUnits(number, digits);
  return Add(std::u16string_view(digits, static_cast<std::size_t>(n)));
}

ScreenText& ScreenText::KeepLast(int n) {
  if (n < length_) {
    std::copy(units_ + (length_ - n), units_ + length_, units_);
    length_ = n;
  }
  return *this;
}

int ScreenText::Draw(float x, float y, float alignX, float alignY) const {
  return zo_kesh_TextUnits(x, y, units_, length_, alignX, alignY, 0, 0);
}

// --- Shared background -----------------------------------------------------------------------------
int zo_kesh_DriftBackground() {
  const int t = zo_app_Millisecs();
  zo_kesh_BGRot(t / 64, 1, 0.4f);
  int c = (t / 64) % TILE;
  if (c < 0) c += TILE;
  White(0.2f);
  for (int i = -1; i <= 14; ++i) {
    for (int j = 0; j <= 14; ++j) {
      zo_kesh_DrawImg(KESH_IMG_OPTION_ICONS, TILE * i + c, TILE * j - c, FRAME_BACKGROUND_TILE);
    }
  }
  return 0;
}

// --- Helpers ---------------------------------------------------------------------------------------
int zo_kesh_Goto(int mode, int type) {
  zo_kesh_KESH_GameMode = mode;
  if (type >= 0) zo_kesh_KESH_GameType = type;
  return 0;
}

int zo_kesh_EndGame(int reason) {
  if (zo_kesh_KESH_EndofGame != 0) return 0;
  zo_kesh_KESH_EndofGame = 1;
  zo_kesh_KESH_EndReason = reason;
  return 0;
}

int zo_kesh_Button(int slot, float x, float y, int frame) {
  if (slot < 1 || slot >= KESH_DRAWABLE_SLOT_END) return 0;
  zo_kesh_DrawImg(slot, x, y, frame);
  const float w = zo_kesh_KESH_ImgW[slot];
  return zo_kesh_MouseIn_Centered(x, y, w * zo_kesh_KESH_DrawStyle[DS_SCALE_X],
                                  w * zo_kesh_KESH_DrawStyle[DS_SCALE_Y]);
}

// --- Options ---------------------------------------------------------------------------------------
int zo_kesh_Option(int y, int setting, int row, int icon, String label, int min, int max, int style) {
  const int cx = zo_kesh_jscrw / 2;
  const int x0 = cx - ROW_HALF_WIDTH;
  if (setting < 0 || setting >= KESH_SET_LENGTH) return 0;
  if (Selected(row) && Latch(LATCH_LIST_DRAGGED) == 0) {
    if (y < ROW_EDGE) MenuPos(MENUPOS_LIST_TARGET) += ROW_SCROLL_STEP;
    if (y > zo_kesh_jscrh - ROW_EDGE) MenuPos(MENUPOS_LIST_TARGET) -= ROW_SCROLL_STEP;
  }
  if (y < -ROW_CULL || y > zo_kesh_jscrh + ROW_CULL) return 0;

  const int colour = row % 9 + 1;
  const bool highlighted = Selected(row);
  zo_kesh_Ink(colour, highlighted ? 1.25f : 0.6f);
  zo_kesh_Alpha(highlighted ? 0.75f : 0.5f);
  zo_kesh_SetSize(1, 1);
  zo_kesh_Rect(x0, y - ROW_HEIGHT / 2, ROW_WIDTH, ROW_HEIGHT, 0, 0);
  if (zo_kesh_MouseIn(x0, y - ROW_HEIGHT / 2, ROW_WIDTH, ROW_HEIGHT) &&
      Latch(LATCH_OPTION_TOUCH) == 0) {
    Latch(LATCH_LIST_DRAGGED) = 0;
    if (!Selected(row)) {
      MenuPos(MENUPOS_OPTION_ROW) = row;
      Latch(LATCH_OPTION_POINTER) = 1;
      Latch(LATCH_OPTION_TOUCH) = 1;
      Sfx(KESH_SFX_MOVE);
    }
  }

  Colour(0, 0, 0, 0.5f);
  zo_kesh_Rect(x0 + 1, y - 33, 66, 66, 0, 0);
  White(1);
  zo_kesh_DrawImg(KESH_IMG_OPTION_ICONS, x0 + 33, y, icon);
  zo_kesh_SetSize(0.5f, 0.5f);
  zo_kesh_Text(x0 + 4, y - 44, label, 0, 1, 0, 0);

  const bool selected = Selected(row);
  if (min == 0 && max == 1) {
    DrawSwitch(cx, y, zo_kesh_KESH_Set[setting], style);
    if (selected) TouchSwitch(cx, y, setting);
  } else if (min == 0 && max == SLIDER_MAX) {
    DrawSlider(cx, y, setting, selected);
  }
  if (selected && OptionKeys(setting, min, max)) return 1;
  return row == 0 && selected && Latch(LATCH_OPTION_TOUCH) == 0 &&
                 zo_kesh_MouseIn(ROW_EDGE, y - ROW_HEIGHT / 2, zo_kesh_jscrw - 2 * ROW_EDGE,
                                 ROW_HEIGHT)
             ? 1
             : 0;
}

int zo_kesh_Options() {
  if (zo_kesh_mdAll <= 0) {
    Latch(LATCH_OPTION_POINTER) = 0;
    Latch(LATCH_OPTION_TOUCH) = 0;
  }
  zo_kesh_ResetDraw();
  zo_kesh_DriftBackground();
  ScrollList();
  const int lastRow = OptionRows();
  if (zo_kesh_KESH_OptCred != OPTCRED_OPTIONS) {
    zo_kesh_ResetDraw();
    return 0;
  }
  const int o = lastRow - 6;
  if (MenuPos(MENUPOS_LIST_SHOWN) + ROW_SPACING * o + LIST_PUSH_LIMIT < zo_kesh_jscrh / 2) {
    MenuPos(MENUPOS_LIST_TARGET) += 8;
  }
  DragList();
  OptionsKeys(lastRow);
  zo_kesh_ResetDraw();
  return 0;
}

// --- Pause -------------------------------------------------------------------------------------------
int zo_kesh_InGame() {
  if (!Held(CTRL_BACK_ALIAS)) {
    Latch(LATCH_PAUSE_TOGGLE) = 0;
  } else if (Latch(LATCH_PAUSE_TOGGLE) == 0) {
    Latch(LATCH_PAUSE_TOGGLE) = 1;
    zo_kesh_KESH_Paused = 1 - zo_kesh_KESH_Paused;
    if (zo_kesh_KESH_Paused == 1) {
      PauseTuneIfPlaying();
    } else {
      ResumeTuneIfPaused();
    }
    zo_kesh_LockKeys();
  }
  if (zo_kesh_KESH_EndofGame > 0) {
    zo_kesh_KESH_Paused = 0;
  } else if (zo_kesh_KESH_Paused == 1) {
    zo_kesh_Pause_Menu();
    if (zo_kesh_KESH_Paused == 1) return 0;
  }
  MenuPos(MENUPOS_PAUSE_ICONS_X) = PAUSE_ICON_HIDDEN;
  MenuPos(MENUPOS_PAUSE_IDLE) = 0;
  for (int e : {TOY_PADDLE_ANGLE, TOY_BALL_X, TOY_BALL_Y, TOY_RALLY, TOY_BEST}) Toy(e) = 0;

  zo_kesh_ResetDraw();
  zo_kesh_SetSize(0.4f, 0.4f);
  zo_kesh_Alpha(zo_kesh_KeyPadMouse == KESH_METHOD_POINTER ? 0.5f : 0.1f);
  if (zo_kesh_KESH_ScreenshotMode != 1) zo_kesh_DrawImg(KESH_IMG_ICONS, 24, 24, KESH_ICON_PAUSE);
  zo_kesh_ResetDraw();
  if (zo_kesh_MouseIn_Radius(0, 0, PAUSE_CORNER) && zo_kesh_mdis[MDIS_POINTER] == 0) {
    zo_kesh_KESH_Paused = 1;
    zo_kesh_mdis[MDIS_POINTER] = 1;
    zo_kesh_LockKeys();
    PauseTuneIfPlaying();
  }
  return 0;
}

int zo_kesh_Pause_Menu() {
  const float cx = zo_kesh_jscrw - 256;
  const float cy = zo_kesh_jscrh / 2;
  const int t = zo_app_Millisecs();
  zo_kesh_ResetDraw();
  PauseRings(cx, cy, t);
  PauseTitle(cx, cy, t);
  ToyPaddle();
  ToyServe(cx, cy);
  ToyRing(cx, cy);
  ToyBall();
  ToyRallyLines(cx, cy, t);
  White(1);
  zo_kesh_SetSize(0.5f, 0.5f);
  ScreenText()
      .Add(static_cast<int>(Toy(TOY_RALLY)))
      .Add(u":")
      .Add(static_cast<int>(Toy(TOY_BEST)))
      .Draw(zo_kesh_jscrw - 8, zo_kesh_jscrh - 8, 2, 2);

  const int pressed = PauseIcons(cy);
  const int chosen = PauseKeys();
  if (pressed >= 0 && zo_kesh_mdis[MDIS_POINTER] == 0) {
    zo_kesh_mdis[MDIS_POINTER] = 1;
    PauseAction(pressed);
  } else if (chosen >= 0) {
    PauseAction(chosen);
  }
  SlidePauseIcons();
  zo_kesh_ResetDraw();
  return 0;
}

// --- Game over -----------------------------------------------------------------------------------------
int zo_kesh_GameOver() {
  const int n = ++zo_kesh_KESH_EndofGame;
  if (n > BANNER_END) {
    zo_kesh_KESH_EndofGame = 0;
    zo_kesh_KESH_EndReason = END_NONE;
    return 0;
  }
  const int g = n <= BANNER_TURN ? n - 1 : BANNER_END - n;
  int h = (g - BANNER_SETTLE) * 32;
  int a = 0;
  if (h <= 0) {
    a = std::min(2 * h + 320, 0);
  } else {
    h = 0;
  }
  const float w = zo_kesh_jscrw, ht = zo_kesh_jscrh;
  zo_kesh_ResetDraw();
  Colour(50, 50, 0, 0.75f);
  zo_kesh_Triangle(a - 124, -128, a + w + 132, ht + 128, a - 124, ht + 128);
  Colour(50, 25, 0, -100);
  zo_kesh_Triangle(-a - 128, -128, w - a + 132, -128, w - a + 132, ht + 128);
  const BannerWords words = WordsFor(zo_kesh_KESH_EndReason);
  White(1);
  const float scale = BannerWordScale(words, w);
  zo_kesh_SetSize(scale, scale);
  const int mid = zo_kesh_jscrh / 2;
  zo_kesh_Label(w * 0.35f, mid - h - 36, words.first, 1, 1);
  zo_kesh_Label(w * 0.65f, mid + h + 36, words.second, 1, 1);
  zo_kesh_ResetDraw();
  BannerTimeline(n);
  return 0;
}

// --- Credits ---------------------------------------------------------------------------------------------
int zo_kesh_AddCredit(String heading, String line1, String line2, String line3, String line4) {
  // The table has a fixed size: entries beyond it are dropped.
  if (zo_kesh_KESH_Creds + CREDIT_STRINGS > CREDIT_TABLE_LENGTH) return 0;
  const String lines[CREDIT_STRINGS] = {heading, line1, line2, line3, line4};
  for (int i = 0; i < CREDIT_STRINGS; ++i) zo_kesh_KESH_Cred[zo_kesh_KESH_Creds + i] = lines[i];
  zo_kesh_KESH_Creds += CREDIT_STRINGS;
  return 0;
}

int zo_kesh_DefaultCredits() {
  const auto add = [](const char* a, const char* b, const char* c, const char* d, const char* e) {
    zo_kesh_AddCredit(String(a), String(b), String(c), String(d), String(e));
  };
  // Every line is true of this game: who made it, what made its art, font,
  // effects and tune, and the libraries it runs on. Nothing else belongs here.
  add("A game by", "the Lantern Lou", "project", "", "");
  add("Developed", "using", "Velk, our own engine,", "and the kesh framework", "written in C++17");
  add("Many thanks to", "the authors of GLFW,", "OpenAL Soft, stb,", "libvorbis and Mesa", "for their libraries");
  add("Graphics", "Every image drawn by", "our own generator", "tools/datagen", "");
  add("Font", "DejaVu Sans Condensed Bold", "Fonts (c) Bitstream;", "DejaVu changes are", "in the public domain");
  add("Audio", "Sound Effects", "synthesised by", "our own generator", "tools/datagen");
  add("Sound Effects", "played through", "OpenAL Soft", "", "");
  add("Music", "The tune \"Temple\"", "composed and synthesised", "by tools/datagen,", "encoded with libvorbis");
  add("Windows", "GLFW: the window,", "keys, mouse and pads", "", "");
  add("Pictures", "OpenGL, through Mesa", "where that is the driver;", "stb_image reads", "the PNG images");
  add("Sound", "OpenAL Soft plays", "every effect;", "stb_vorbis decodes", "the tune");
  add("Thanks to", "you", "", "Thanks for Playing!", "");
  return 0;
}

int zo_kesh_Credits() {
  const bool moving = Held(CTRL_UP) || Held(CTRL_DOWN) || Held(CTRL_LEFT) || Held(CTRL_RIGHT);
  zo_kesh_KESH_CredTickA += moving ? 5 : 1;
  if (zo_kesh_KESH_CredTickA > CRED_TURN) {
    zo_kesh_KESH_CredTickA -= 360;
    zo_kesh_KESH_CredTickB += CREDIT_STRINGS;
    if (zo_kesh_KESH_CredTickB >= zo_kesh_KESH_Creds - CREDIT_STRINGS) zo_kesh_KESH_CredTickB = 0;
  }
  zo_kesh_ResetDraw();
  zo_kesh_DriftBackground();
  zo_kesh_ResetDraw();

  const bool leave = Held(CTRL_BUTTON1) || Held(CTRL_BUTTON2) || Held(CTRL_BUTTON3) ||
                     Held(CTRL_BACK) || zo_kesh_mdAll > 0;
  Release(LATCH_LEAVE, leave);
  if (leave && Latch(LATCH_LEAVE) == 0) {
    zo_kesh_LockKeys();
    zo_kesh_KESH_OptCred = OPTCRED_NONE;
    Sfx(KESH_SFX_CHOOSE);
  }

  const int w = zo_kesh_jscrw, h = zo_kesh_jscrh;
  const int t = zo_app_Millisecs();
  const float s = zo_math_Sin(zo_kesh_KESH_CredTickA);
  CreditsCorners(w, h);
  CreditsRings(w / 2, h / 2, s, t);
  CreditsEntry(w / 2, h / 2, s, w);
  CreditsPreview(h);
  CreditsCounters(w);
  zo_kesh_ResetDraw();
  return 0;
}

// --- Start values -------------------------------------------------------------------------------------------
void zoInit_kesh_screens() {
  zo_kesh_KESH_GameMode = GAMEMODE_MENU;
  zo_kesh_KESH_OptCred = OPTCRED_NONE;
  zo_kesh_KESH_EndofGame = 0;
  zo_kesh_KESH_EndReason = END_NONE;
  zo_kesh_KESH_Loader = 1;
  zo_kesh_KESH_GameType = 0;
  zo_kesh_KESH_ForceSend = 0;
  zo_kesh_KESH_CredTickA = 0;
  zo_kesh_KESH_CredTickB = 0;
  zo_kesh_KESH_Creds = 0;
  gc_assign(zo_kesh_KESH_MenuPos, Array<int>(MENUPOS_LENGTH));
  gc_assign(zo_kesh_paused, Array<float>(TOY_LENGTH));
  gc_assign(zo_kesh_KESH_Cred, Array<String>(CREDIT_TABLE_LENGTH));
  gc_add_roots(MarkRoots);
}
