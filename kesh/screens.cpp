// The screens' shared state (screen mode, overlay, menu positions, the pause
// toy's table and the credits table), text drawn without allocation, the
// drifting background and the small shared parts. The screens themselves are
// in options.cpp, pause.cpp, banner.cpp and credits.cpp.
#include "kesh/screens.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/screen_kit.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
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

using namespace screen_kit;

// The frame of the option-icons sheet drawn as the background tile.
constexpr int FRAME_BACKGROUND_TILE = 48;
// Tile spacing in pixels, and also the drift period, so the pattern wraps without a seam.
constexpr int TILE = 64;

// Keeps the three screen arrays alive across collections.
void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_MenuPos);
  gc_mark_q(zo_kesh_paused);
  gc_mark_q(zo_kesh_KESH_Cred);
}
}  // namespace

// --- Text without allocation ---------------------------------------------------------------------
int zo_kesh_Label(float x, float y, std::u16string_view text, float alignX, float alignY, float wavePhase,
                  float waveAmp) {
  return zo_kesh_TextUnits(x, y, text.data(), static_cast<int>(text.size()), alignX, alignY, wavePhase, waveAmp);
}

// Units past SCREEN_TEXT_MAX are dropped, so a long text is cut short rather than written past the
// buffer.
ScreenText& ScreenText::Add(std::u16string_view words) {
  for (char16_t c : words) {
    if (length_ < SCREEN_TEXT_MAX) units_[length_++] = c;
  }
  return *this;
}

// The digits are built in a stack buffer and appended through the words overload, so the same
// length cap applies.
ScreenText& ScreenText::Add(int number) {
  char16_t digits[KESH_INT_TEXT_MAX];
  const int n = zo_kesh_IntUnits(number, digits);
  return Add(std::u16string_view(digits, static_cast<std::size_t>(n)));
}

// Moves the tail to the front. For example, with length 10 and n 3, units 7..9 become 0..2 and the
// length becomes 3.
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

// --- Shared background ---------------------------------------------------------------------------
int zo_kesh_DriftBackground() {
  // The time advances one step every 64 ms. c is that step modulo the tile size, so the grid
  // slides one pixel per step and wraps every 64 steps.
  const int t = zo_app_Millisecs();
  zo_kesh_BGRot(t / 64, 1, 0.4f);
  int c = (t / 64) % TILE;
  // % keeps the sign of a negative time, so this brings c back into 0..63. For example, t = -128
  // gives step -2 and c = 62.
  if (c < 0) c += TILE;
  White(0.2f);
  // The loop starts one column left of the screen to fill the gap the rightward drift opens: 16
  // columns by 15 rows.
  for (int i = -1; i <= 14; ++i) {
    for (int j = 0; j <= 14; ++j) {
      zo_kesh_DrawImg(KESH_IMG_OPTION_ICONS, TILE * i + c, TILE * j - c, FRAME_BACKGROUND_TILE);
    }
  }
  return 0;
}

// --- Helpers -------------------------------------------------------------------------------------
int zo_kesh_Goto(int mode, int type) {
  zo_kesh_KESH_GameMode = mode;
  // A negative type changes only the mode and keeps the current difficulty.
  if (type >= 0) zo_kesh_KESH_GameType = type;
  return 0;
}

int zo_kesh_EndGame(int reason) {
  // While a banner runs, later reasons are ignored. The flag then serves as the banner's counter.
  if (zo_kesh_KESH_EndofGame != 0) return 0;
  zo_kesh_KESH_EndofGame = 1;
  zo_kesh_KESH_EndReason = reason;
  return 0;
}

int zo_kesh_Button(int slot, float x, float y, int frame) {
  // Slots outside 1..KESH_DRAWABLE_SLOT_END-1 draw nothing and report 0.
  if (slot < 1 || slot >= KESH_DRAWABLE_SLOT_END) return 0;
  zo_kesh_DrawImg(slot, x, y, frame);
  const float w = zo_kesh_KESH_ImgW[slot];
  // The hit box is centred on x, y. Both sides come from the image width, scaled by the current
  // draw style's x and y scales.
  return zo_kesh_MouseIn_Centered(x, y, w * zo_kesh_KESH_DrawStyle[DS_SCALE_X], w * zo_kesh_KESH_DrawStyle[DS_SCALE_Y]);
}

// --- Start values --------------------------------------------------------------------------------
void zoInit_kesh_screens() {
  // Resets every screen global, so a restart begins at the menu with no banner, overlay or pause.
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
  zo_kesh_KESH_Paused = 0;
  zo_kesh_KESH_Fullscreen = 0;
  gc_assign(zo_kesh_KESH_MenuPos, Array<int>(MENUPOS_LENGTH));
  gc_assign(zo_kesh_paused, Array<float>(TOY_LENGTH));
  gc_assign(zo_kesh_KESH_Cred, Array<String>(CREDIT_TABLE_LENGTH));
  gc_add_roots(MarkRoots);
}
