// In play: the pause button in the corner, and the pause screen with its
// rings, its icons (quit, resume, options) and its ball-and-paddle toy.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/screen_kit.h"
#include "kesh/screens.h"
#include "kesh/settings.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "runtime/containers.h"

// 1 while the pause screen runs in place of play, 0 otherwise. The back key toggles it, a press in
// the top-left corner sets it, and quit and resume clear it. It is also forced to 0 once
// zo_kesh_KESH_EndofGame is above 0.
int zo_kesh_KESH_Paused;

namespace {

using namespace screen_kit;

// --- Pause ---------------------------------------------------------------------------------------
constexpr int PAUSE_CORNER = 48;
// The icon column's x slides between -64, off the left edge, and 64. The icons sit PAUSE_ICON_GAP
// apart: quit at cy - 128, resume at cy and options at cy + 128.
constexpr int PAUSE_ICON_HIDDEN = -64;
constexpr int PAUSE_ICON_SHOWN = 64;
constexpr int PAUSE_ICON_GAP = 128;
constexpr float PAUSE_ICON_SCALE = 0.75f;
constexpr int PAUSE_ICON_BOX = 96;  // frame width 128 at scale 0.75
// The idle count rises by one per update and stops at 600. Icons slide in while it is at most 29
// and slide out once it passes 580. Between those values they stay where they are.
constexpr int PAUSE_IDLE_LIMIT = 600;
constexpr int PAUSE_IDLE_SLIDE_IN = 29;
constexpr int PAUSE_IDLE_SLIDE_OUT = 580;
// Each icon's y is cy + (icon - 1) * PAUSE_ICON_GAP, so these values give offsets of -128, 0 and
// +128.
constexpr int PAUSE_QUIT = 0, PAUSE_RESUME = 1, PAUSE_OPTIONS = 2;

constexpr float TOY_RADIUS = 196;
// The paddle is the 33 squares i = -16..16 at i degrees from TOY_PADDLE_ANGLE, so it spans 32
// degrees of the ring.
constexpr int TOY_SQUARES = 16;  // squares each side of the paddle's middle
constexpr float TOY_SQUARE = 9;
constexpr float TOY_BALL = 13;
constexpr float TOY_CONTACT = 10;
constexpr float TOY_MARGIN = 32;
constexpr float TOY_START_SPEED = 3;
constexpr float TOY_SPEED_UP = 0.1f;
// After every contact the cooldown is set to 20 updates. This keeps the several squares the ball
// touches, over the next few updates, from bouncing it again.
constexpr float TOY_COOLDOWN_TIME = 20;
constexpr float TOY_SPIN_LIMIT = 4;
constexpr float TOY_SPIN_DECAY = 0.02f;

void PauseTuneIfPlaying() {
  if (zo_kesh_KESH_MusicPlaying == KESH_TUNE_PLAYING) zo_kesh_PauseTune();
}
void ResumeTuneIfPaused() {
  if (zo_kesh_KESH_MusicPlaying == KESH_TUNE_PAUSED) zo_kesh_ResumeTune();
}

// Hit h's record: field 0 is its angle on the ring, field 1 its drift rate and field 2 its colour
// offset.
float ToyHit(int h, int field) { return Toy(TOY_HIT_BASE + TOY_HIT_STRIDE * h + field); }
void SetToyHit(int h, int field, float v) { Toy(TOY_HIT_BASE + TOY_HIT_STRIDE * h + field) = v; }

// The pointer's horizontal movement steers while zo_kesh_mdAll is above 0; otherwise the X axis of
// control record 1 steers if MixControls is 1, else record 0. Example: v = 1 from a spin of 0
// gives 0 + 0.25 - 0.02 = 0.23, and the angle turns 4 degrees.
void ToyPaddle() {
  const int record = zo_kesh_KESH_MixControls == 1 ? 1 : 0;
  const float v = zo_kesh_mdAll > 0 ? zo_kesh_mPadx : zo_kesh_KESH_Control[record * CTRL_STRIDE + CTRL_AX];
  float spin = Toy(TOY_PADDLE_SPIN) + v * 0.25f;
  // Decay moves spin toward zero and never past it.
  if (spin > 0) spin = std::max(spin - TOY_SPIN_DECAY, 0.0f);
  if (spin < 0) spin = std::min(spin + TOY_SPIN_DECAY, 0.0f);
  Toy(TOY_PADDLE_SPIN) = Clamp(spin, -TOY_SPIN_LIMIT, TOY_SPIN_LIMIT);
  Toy(TOY_PADDLE_ANGLE) = std::fmod(Toy(TOY_PADDLE_ANGLE) + 4 * v, 360.0f);
}

// A new serve happens only when the ball is beyond the margin or sits at (0, 0), the spot
// zo_kesh_InGame resets it to. Example: on a screen 1280 wide, x = 1313 exceeds 1312 and triggers
// a serve. The direction is 0..360 degrees and the magnitude is 1..2.5.
void ToyServe(float cx, float cy) {
  const float x = Toy(TOY_BALL_X), y = Toy(TOY_BALL_Y);
  const bool away =
      x < -TOY_MARGIN || y < -TOY_MARGIN || x > zo_kesh_jscrw + TOY_MARGIN || y > zo_kesh_jscrh + TOY_MARGIN;
  if (!away && !(x == 0 && y == 0)) return;
  Toy(TOY_BALL_X) = cx;
  Toy(TOY_BALL_Y) = cy;
  Toy(TOY_BALL_SPEED) = TOY_START_SPEED;
  const float direction = zo_random_Rnd() * 360;
  const float magnitude = zo_random_Rnd() * 1.5f + 1;
  Toy(TOY_BALL_DX) = zo_math_Sin(direction) * magnitude;
  Toy(TOY_BALL_DY) = -zo_math_Cos(direction) * magnitude;
  // The finished rally counts toward the best before it is zeroed.
  if (Toy(TOY_RALLY) > Toy(TOY_BEST)) Toy(TOY_BEST) = Toy(TOY_RALLY);
  Toy(TOY_RALLY) = 0;
}

// Example: at speed 3 the new magnitude is 1.5..3. Adding 180 to the paddle angle aims the ball
// back toward the centre. Hits numbered TOY_HIT_LIMIT or more are not recorded.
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
      // ATan2(dx, -dy) undoes the Sin / -Cos placement, so ToyRallyLines can put this hit back on
      // the ring.
      SetToyHit(h, 0, zo_math_ATan2(Toy(TOY_BALL_X) - cx, cy - Toy(TOY_BALL_Y)));
      SetToyHit(h, 1, zo_random_Rnd() + 0.5f);
      SetToyHit(h, 2, h * 20.0f);
    }
  }
  // The cooldown is renewed even when no bounce happened, so a ball that stays in contact keeps it
  // blocked.
  Toy(TOY_COOLDOWN) = TOY_COOLDOWN_TIME;
}

// Drawing and contact testing share one loop, so one update may call ToyBounce for several
// squares. Only the first of those calls passes the cooldown.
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

// The ball moves after ToyRing's test, so that test used the previous position. The cooldown
// floors at -1.
void ToyBall() {
  Toy(TOY_BALL_X) += Toy(TOY_BALL_DX);
  Toy(TOY_BALL_Y) += Toy(TOY_BALL_DY);
  Toy(TOY_COOLDOWN) = std::max(Toy(TOY_COOLDOWN) - 1, -1.0f);
  White(1);
  zo_kesh_Rect(Toy(TOY_BALL_X), Toy(TOY_BALL_Y), TOY_BALL, TOY_BALL, 1, 1);
}

void ToyRallyLines(float cx, float cy, int t) {
  // Only hits 1..TOY_HIT_LIMIT - 1 were recorded, so the count is capped there.
  const int hits = std::min(static_cast<int>(Toy(TOY_RALLY)), TOY_HIT_LIMIT - 1);
  float x = cx, y = cy;
  for (int k = 1; k <= hits; ++k) {
    const float angle = ToyHit(k, 0);
    const float ex = cx + zo_math_Sin(angle) * TOY_RADIUS;
    const float ey = cy - zo_math_Cos(angle) * TOY_RADIUS;
    // t / 24 is integer division, so the colour steps once every 24 ms.
    zo_kesh_InkRot(t / 24 + ToyHit(k, 2), 1, 1);
    zo_kesh_Line(x, y, ex, ey);
    x = ex;
    y = ey;
    // Each line's end drifts by its rate times the paddle spin, so spinning the paddle swings the
    // drawn path.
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

// Each ring turns at its own speed and direction. The rotation is reset afterwards so later draws
// are upright.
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
  // The three cog layers turn at cog, -2 cog and 4 cog, so they spin at different rates and in
  // opposite directions.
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
  // The cog advances one degree per update, wrapping at 360, only while options is highlighted.
  if (selection == PAUSE_OPTIONS) MenuPos(MENUPOS_PAUSE_COG) = (cog + 1) % 360;
  int pressed = -1;
  for (int icon = PAUSE_QUIT; icon <= PAUSE_OPTIONS; ++icon) {
    const float iconY = cy + (icon - 1) * PAUSE_ICON_GAP;
    // The pointer is tested against the icons' current slid x. The first icon hit wins.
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
  // While the latch is nonzero this returns -1 without looking at the keys, so a held key does not
  // repeat.
  if (Latch(LATCH_PAUSE_NAV) != 0) return -1;
  int& selection = MenuPos(MENUPOS_PAUSE_SELECTION);
  if (up || down) {
    // The selection is clamped, not wrapped. When up and down are both held, up wins.
    selection = std::clamp(selection + (up ? -1 : 1), PAUSE_QUIT, PAUSE_OPTIONS);
    Latch(LATCH_PAUSE_NAV) = 1;
    // Resetting idle keeps the icons on screen.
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
    // An end reason already set is not overwritten by quit.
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
  // Example: sliding in from -64 to 64 takes 16 updates at 8 each. Sliding out takes 32 updates at
  // 4 each. Once idle reaches 600 it stays there, so the slide-out continues.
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

}  // namespace

// --- Public functions ----------------------------------------------------------------------------
int zo_kesh_InGame() {
  // This acts on the edge: the latch clears while back is up, so holding back flips pause only
  // once.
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
    // If the menu just quit or resumed, play's reset and drawing still run in this same update.
    if (zo_kesh_KESH_Paused == 1) return 0;
  }
  // This runs on every update of play, so each pause starts with hidden icons, a fresh serve and a
  // best of 0.
  MenuPos(MENUPOS_PAUSE_ICONS_X) = PAUSE_ICON_HIDDEN;
  MenuPos(MENUPOS_PAUSE_IDLE) = 0;
  for (int e : {TOY_PADDLE_ANGLE, TOY_BALL_X, TOY_BALL_Y, TOY_RALLY, TOY_BEST}) Toy(e) = 0;

  zo_kesh_ResetDraw();
  zo_kesh_SetSize(0.4f, 0.4f);
  zo_kesh_Alpha(zo_kesh_KeyPadMouse == KESH_METHOD_POINTER ? 0.5f : 0.1f);
  if (zo_kesh_KESH_ScreenshotMode != 1) zo_kesh_DrawImg(KESH_IMG_ICONS, 24, 24, KESH_ICON_PAUSE);
  zo_kesh_ResetDraw();
  // Setting zo_kesh_mdis[MDIS_POINTER] marks this press as used, so the pause screen's icons
  // ignore it.
  if (zo_kesh_MouseIn_Radius(0, 0, PAUSE_CORNER) && zo_kesh_mdis[MDIS_POINTER] == 0) {
    zo_kesh_KESH_Paused = 1;
    zo_kesh_mdis[MDIS_POINTER] = 1;
    zo_kesh_LockKeys();
    PauseTuneIfPlaying();
  }
  return 0;
}

// The paddle is updated before ToyServe and ToyRing, so the contact test uses this update's angle.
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
  // Keys are read even when the pointer chose, so the latch and selection still update; the
  // pointer's choice takes precedence.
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
