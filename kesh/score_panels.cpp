// The score line drawn during play (score, lives and the next places to beat)
// and the menu's two score-board panels, local and online.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/app.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/profile.h"
#include "kesh/screen_kit.h"
#include "kesh/screens.h"
#include "kesh/settings.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "kesh/tables.h"
#include "runtime/containers.h"

namespace {

using namespace screen_kit;

// --- Score line and panels -----------------------------------------------------------------------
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
  static const float colours[SCORE_PLACES][3] = {
      {FULL, 25.5f, 25.5f}, {FULL, 127.5f, 25.5f}, {FULL, FULL, 25.5f}, {25.5f, FULL, 25.5f}, {25.5f, FULL, FULL}};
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

}  // namespace

// --- Public functions ----------------------------------------------------------------------------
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
  const bool listed = cursor >= 0 && cursor < zo_kesh_KESH_MenuPos[MENUPOS_DIFFICULTY_SHOWN] && t <= LAST_DIFFICULTY;
  const int Y = static_cast<int>(y - 96);
  if (noLocal == 0) LocalPanel(x, y, Y, t, listed);
  if (listed) RecentStars(x, t);
  if (zo_kesh_KESH_OnlineBoard == 1 && noOnline == 0) OnlinePanel(x, y, Y, t, listed);
  zo_kesh_ResetDraw();
  return 0;
}
