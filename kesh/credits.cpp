// The credits table and the scrolling credits screen with its corners,
// rings, current entry, preview of the coming headings and counters.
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

namespace {

using namespace screen_kit;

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
constexpr float CORNER_LOGO_HALF = 40;  // half the logo as drawn
constexpr float MAKER_TOP = 24;         // the first maker line
constexpr float MAKER_LINE_STEP = 28;
constexpr float MAKER_LOGO_Y = 140;  // under the three lines
constexpr float MAKER_CORNER_BOTTOM = MAKER_LOGO_Y + CORNER_LOGO_HALF;
constexpr float ENGINE_LOGO_UP = 80;   // the engine's logo, this far above the bottom,
constexpr float ENGINE_LINE_GAP = 56;  // with its lines this far above and below it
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

}  // namespace

// --- Public functions ----------------------------------------------------------------------------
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
  add("Graphics", "Every image drawn by", "Lantern Lou's own", "asset generator", "");
  add("Font", "DejaVu Sans Condensed Bold", "Fonts (c) Bitstream;", "DejaVu changes are", "in the public domain");
  add("Audio", "Sound Effects", "synthesised by", "Lantern Lou's own", "asset generator");
  add("Sound Effects", "played through", "OpenAL Soft", "", "");
  add("Music", "The tune \"Temple\"", "composed and synthesised", "by the asset generator,", "encoded with libvorbis");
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

  const bool leave =
      Held(CTRL_BUTTON1) || Held(CTRL_BUTTON2) || Held(CTRL_BUTTON3) || Held(CTRL_BACK) || zo_kesh_mdAll > 0;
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
