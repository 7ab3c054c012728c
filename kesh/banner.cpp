// The game-over banner: two triangles sweeping in with the reason in two
// words, the jingle, and the way back to the menu.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/screen_kit.h"
#include "kesh/screens.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "runtime/containers.h"

namespace {

using namespace screen_kit;

// --- Game-over banner ----------------------------------------------------------------------------
constexpr int BANNER_TURN = 90;  // the banner holds, and the game is left, here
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
  const auto width = [](std::u16string_view t) { return zo_kesh_TextUnitsWidth(t.data(), static_cast<int>(t.size())); };
  const float widest = std::max(width(words.first), width(words.second));
  const float room = 0.7f * w - 2 * BANNER_EDGE;
  return widest * BANNER_WORD_SCALE > room ? room / widest : BANNER_WORD_SCALE;
}

void BannerTimeline(int n) {
  if (n == BANNER_STOP_TUNE) zo_kesh_StopTune();
  if (n == BANNER_SOUND) zo_kesh_PlaySFX(KESH_SFX_JINGLE, 1, 1, 0);
  if (n == BANNER_TURN) zo_kesh_KESH_GameMode = GAMEMODE_LEAVE;
}

}  // namespace

// --- Public functions ----------------------------------------------------------------------------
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
