// The application object: start-up, the dispatch of one update between the
// screens, the loading screen with its falling-tile logo, the title menu, the
// difficulty list, and the moves into and out of a game with the local score
// table.

// Index of this file:
// - Numbers of the screens
// - Loading steps, the falling logo and the title art
// - The object, start-up and the host's other calls
// - One update
// - Loading
// - Menu screen
// - Title menu
// - Difficulty list, and the entry both menus draw
// - Into and out of a game, and the local score table

#include "game/application.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/gameplay.h"
#include "game/level.h"
#include "game/online_scores.h"
#include "scores/wire.h"

// --- Numbers of the screens ----------------------------------------------------------------------

namespace {

constexpr int UPDATE_RATE = 60;
constexpr int LOAD_STEPS = 60;       // loading steps, one per update; the menu comes after the last
constexpr int LOADED_MARK_STEP = 1;  // marks the profile's settings as loaded
constexpr int JINGLE_STEP = 5;       // plays the jingle
constexpr int JOYSTICK_FLAGS = 10;

// Menu positions (zo_kesh_KESH_MenuPos elements).
constexpr int MENU_PAGE = 0;    // 1 title menu, 2 difficulty list
constexpr int MENU_CURSOR = 1;  // title menu cursor
constexpr int MENU_OPENED = 3;  // set when Start Game opens the list
constexpr int MENU_SLIDE = 5;   // slide of the title page, 0..jscrw
constexpr int MENU_INTRO = 10;  // intro counter of the title screen
constexpr int PAGE_TITLE = 1;
constexpr int PAGE_LIST = 2;
constexpr int INTRO_HIDDEN = -64;
constexpr int INTRO_FULL = 140;
constexpr int INTRO_STEP = 4;
constexpr int SLIDE_STEP = 32;

constexpr int MENU_LATCH = 0;  // zo_kesh_kdis element the menus share
constexpr int POINTER_LATCH = 9;

// The title logo and the title entries keep this far from the sides: a screen
// narrower than they are at their own size (a tall window) shrinks them to fit.
constexpr float TITLE_EDGE = 8;
constexpr float LOGO_SCALE_LANDSCAPE = 0.4f;
constexpr float LOGO_SCALE_PORTRAIT = 0.35f;
constexpr float TITLE_ENTRY_SCALE = 0.75f;
constexpr std::u16string_view SELECTED_MARK = u"> ";
// The difficulty list starts right of the online panel's half on screen and
// of its longest names, which a narrow screen would otherwise put it under.
constexpr float LIST_LEFT_MIN = 160;

// Settings of the profile the game uses.
constexpr int SET_LOADED = 100;
constexpr int SEND_EVERY = 5;  // games 1, 6, 11, ... report their scores

int& MenuPos(int element) { return zo_kesh_KESH_MenuPos[element]; }
bool Held(int channel) { return zo_kesh_PlayKey(channel, PLAYER_ANY) != 0; }
void Sfx(int n) { zo_kesh_PlaySFX(n); }

// --- Loading steps, the falling logo and the title art -------------------------------------------

// The loading actions of step `step`: the files game/assets.h loads at it,
// and the jingle played once it is loaded.
void LoadStep(int step) {
  if (step == LOADED_MARK_STEP) zo_kesh_KESH_Set[SET_LOADED] = 1;
  for (const GameImage& image : GAME_IMAGES) {
    if (image.step != step) continue;
    if (image.font) {
      zo_kesh_LoadFont(image.slot, String(image.name));
    } else {
      zo_kesh_LoadImg(image.slot, String(image.name), image.frameW, image.frameH, image.frames);
    }
  }
  for (const GameEffect& effect : GAME_EFFECTS)
    if (effect.step == step) zo_kesh_LoadSFX(effect.number, KESH_SFX_OWN_NUMBER);
  if (step == JINGLE_STEP) Sfx(KESH_SFX_JINGLE);
}

// The maker's logo assembling from falling tiles: lower rows land first.
// Tiles are drawn at half size a hair closer than their 16 units, so that
// neighbours overlap; tile (15, 15) sits at the screen's centre.
constexpr int LOGO_TILES = 32;  // per row and per column
constexpr float LOGO_TILE_SCALE = 0.5f;
constexpr float LOGO_TILE_STEP = 15.99f;
constexpr float LOGO_CENTRE_OFFSET = 239.85f;  // 15 tile steps, rounded
void DrawFallingLogo(int step) {
  zo_kesh_SetSize(LOGO_TILE_SCALE, LOGO_TILE_SCALE);
  const float left = zo_kesh_jscrw / 2 - LOGO_CENTRE_OFFSET;
  const float top = zo_kesh_jscrh / 2 - LOGO_CENTRE_OFFSET;
  for (int i = 0; i < LOGO_TILES; ++i) {
    for (int j = 0; j < LOGO_TILES; ++j) {
      const float o = 30 - (j - 0.3f * i) * 0.25f - step;
      const float drop = o > 0 ? 5 * o * o : 0;
      zo_kesh_DrawImg(KESH_IMG_LOGO_TILES, left + LOGO_TILE_STEP * i, top + LOGO_TILE_STEP * j - drop,
                      i + LOGO_TILES * j);
    }
  }
}

// The title art. The crypt covers the whole screen: on a screen wider or
// taller than the panels at their own scale it is drawn larger, so that no
// band of the screen stays bare. The figures keep their scale around the
// middle. The stone band with the game's name, a frame of its own, is the
// footer: centred under the entries, in the room between their ink and the
// screen's bottom, as large as that room and the screen's width allow, so it
// shows whole at every shape.
constexpr float MENU_ART_SCALE = 0.85f;
constexpr float MENU_FRAME_SIDE = 1024;
constexpr float ART_COVER_MARGIN = 2;  // the crypt reaches this far past each edge
// From the ink of the last title entry (and of the last difficulty) down to
// the screen's bottom, and the gap the band keeps from either.
constexpr float FOOTER_ROOM = 26;
constexpr float FOOTER_GAP = 1;

void DrawCrypt(float cx, float cy) {
  const float w = static_cast<float>(zo_kesh_jscrw) + 2 * ART_COVER_MARGIN;
  const float h = static_cast<float>(zo_kesh_jscrh) + 2 * ART_COVER_MARGIN;
  const float scale = std::max({MENU_ART_SCALE, w / MENU_FRAME_SIDE, h / MENU_FRAME_SIDE});
  zo_kesh_SetSize(scale, scale);
  zo_kesh_DrawImg(IMG_MENU, cx, cy, MENU_FRAME_CRYPT);
}

void DrawBanner(float cx, float slide) {
  const float room = FOOTER_ROOM - 2 * FOOTER_GAP;
  const float w = 2.0f * MENU_BANNER_HALF_W, h = 2.0f * MENU_BANNER_HALF_H;
  const float scale = std::min({MENU_ART_SCALE, (zo_kesh_jscrw - 2 * TITLE_EDGE) / w, room / h});
  zo_kesh_SetSize(scale, scale);
  zo_kesh_DrawImg(IMG_MENU, cx, zo_kesh_jscrh - FOOTER_GAP - room / 2 + slide, MENU_FRAME_BANNER);
}

}  // namespace

// --- The object, start-up and the host's other calls ---------------------------------------------

c_MyGame* c_MyGame::m_new() {
  c_App::m_new();
  return this;
}

void c_MyGame::mark() {
  c_App::mark();
  gc_mark_q(m_request);
}

int c_MyGame::p_OnCreate() {
  zo_kesh_KESH_GameNum = LANTERN_GAME_NUMBER;
  zo_kesh_Rescramble();
  zo_kesh_SetKeyword(zo_kesh_ScrambleKeyword());

  zo_kesh_KESH_AllowName = 1;
  zo_kesh_isOuya = 0;
  zo_kesh_KESH_AllowMouseControl = 1;
  zo_kesh_KESH_MixControls = 1;
  zo_kesh_HasQuit = 1;

  zo_app_SetUpdateRate(UPDATE_RATE);
  zo_kesh_SetCLSCol(0, 0, 0, 1);
  zo_kesh_ResetDraw();
  zo_kesh_KESH_Loader = 1;
  zo_kesh_KESH_GameMode = GAMEMODE_MENU;
  zo_kesh_Load();

  zo_kesh_LockKeys();
  zo_kesh_KESH_OptCred = OPTCRED_NONE;
  MenuPos(MENU_PAGE) = PAGE_TITLE;
  MenuPos(MENUPOS_DIFFICULTY) = 1;
  MenuPos(MENU_SLIDE) = zo_kesh_jscrw - SLIDE_STEP;
  zo_kesh_FlushGame(1, 1, 1);

  zo_kesh_DefaultCredits();
  zo_kesh_AddCredit(String(), String(), String(), String(), String());
  for (int j = 0; j < JOYSTICK_FLAGS; ++j) zo_kesh_Joy_Disable[j] = 0;

  p_SendScores(0);
  zo_kesh_KESH_ForceSend = 0;
  return 0;
}

int c_MyGame::p_OnRender() {
  zo_kesh_RenderWorld();
  return 0;
}

int c_MyGame::p_OnResume() {
  zo_kesh_KESH_CanSend = 1;
  return 0;
}

int c_MyGame::p_OnClose() { zo_kesh_Quit(); }

int c_MyGame::p_OnBack() { zo_kesh_Quit(); }

// --- One update ----------------------------------------------------------------------------------

int c_MyGame::p_OnUpdate() {
  zo_kesh_Sprtup = 0;
  zo_kesh_ResetDraw();
  zo_kesh_UpdateWorld();

  bool loading = false;
  if (zo_kesh_KESH_Loader > 0) {
    p_LoadScreen();
    loading = zo_kesh_KESH_Loader != 0;
  }
  if (!loading) {
    if (zo_kesh_KESH_GameMode == GAMEMODE_MENU) {
      if (zo_kesh_KESH_OptCred == OPTCRED_NONE) {
        p_MainMenu();
        if (zo_kesh_KESH_EndofGame > 0) zo_kesh_GameOver();
      }
    } else {
      MenuPos(MENU_INTRO) = INTRO_HIDDEN;
      if (zo_kesh_KESH_OptCred == OPTCRED_NONE) {
        switch (zo_kesh_KESH_GameMode) {
          case GAMEMODE_LEAVE: p_GotoMenu(); break;
          case GAMEMODE_PLAY:
            if (zo_kesh_KESH_EndofGame > 0) {
              zo_kesh_KESH_Paused = 0;
              p_Game();
            } else if (zo_kesh_KESH_Paused == 0) {
              p_Game();
            }
            zo_kesh_InGame();
            break;
          case GAMEMODE_START: p_GotoGame(); break;
          default: break;
        }
        // The game keeps running under the game-over banner.
        if (zo_kesh_KESH_EndofGame > 0) zo_kesh_GameOver();
      }
    }
    // Each overlay may hand over to the next in the same update.
    if (zo_kesh_KESH_OptCred == OPTCRED_OPTIONS) zo_kesh_Options();
    if (zo_kesh_KESH_OptCred == OPTCRED_CREDITS) zo_kesh_Credits();
    if (zo_kesh_KESH_OptCred == OPTCRED_NAME) zo_kesh_EnterName();
  }

  zo_kesh_Buffer();
  if (zo_kesh_KESH_ForceSend == 1) {
    zo_kesh_KESH_CanSend = 1;
    p_SendScores(0);
    zo_kesh_KESH_ForceSend = 0;
  }
  zo_asyncevent_UpdateAsyncEvents();
  return 0;
}

// --- Loading -------------------------------------------------------------------------------------

int c_MyGame::p_LoadScreen() {
  const int step = zo_kesh_KESH_Loader;
  if (step > LOAD_STEPS) {
    zo_kesh_KESH_Loader = 0;
  } else {
    LoadStep(step);
  }
  if (zo_kesh_KESH_Loader > 0) {
    zo_kesh_KESH_Loader += 1;
    MenuPos(MENU_INTRO) = INTRO_HIDDEN;
  }
  const int l = zo_kesh_KESH_Loader;

  zo_kesh_ResetDraw();
  zo_kesh_SetCol(180, 160, 120, KESH_KEEP_ALPHA);
  zo_kesh_Rect(-128, -128, zo_kesh_jscrw + 256, zo_kesh_jscrh + 256, 0, 0);
  zo_kesh_ResetDraw();
  if (l > 2) DrawFallingLogo(l);

  zo_kesh_ResetDraw();
  if (zo_kesh_KESH_Font != 0) {
    String dots;
    for (int n = 0; n < l % 4 + 1; ++n) dots = dots + String(".");
    zo_kesh_Text(zo_kesh_jscrw / 2, zo_kesh_jscrh - 64, dots + String("Loading") + dots, 1, 1, 0, 0);
  }
  return 0;
}

// --- Menu screen ---------------------------------------------------------------------------------

int c_MyGame::p_MainMenu() {
  const int b = MenuPos(MENU_INTRO);
  zo_kesh_SetCLSCol(80, 140, 80, 1);
  if (zo_kesh_mdAll == 0) zo_kesh_kdis[POINTER_LATCH] = 0;
  if (MenuPos(MENU_INTRO) <= INTRO_FULL - 1) MenuPos(MENU_INTRO) += INTRO_STEP;
  MenuPos(MENU_INTRO) = std::min(MenuPos(MENU_INTRO), INTRO_FULL);

  const int cx = zo_kesh_jscrw / 2;
  const int cy = zo_kesh_jscrh / 2;
  // The three panels slide in from the top, the left and the bottom; the
  // footer comes up with the last.
  DrawCrypt(cx, cy - 8 * std::max(0, 140 - b));
  zo_kesh_SetSize(MENU_ART_SCALE, MENU_ART_SCALE);
  zo_kesh_DrawImg(IMG_MENU, cx - 8 * std::max(0, 120 - b), cy, MENU_FRAME_LOU);
  const int rise = 8 * std::max(0, 100 - b);
  zo_kesh_DrawImg(IMG_MENU, cx, cy + rise, MENU_FRAME_MUMMIES);
  DrawBanner(cx, rise);

  if (MenuPos(MENU_PAGE) == PAGE_LIST) {
    Array<String> items(SCORE_DIFFICULTIES);
    for (int d = 0; d < SCORE_DIFFICULTIES; ++d) items[d] = String(DIFFICULTY_NAMES[d]);
    const int g = p_Menu_Basic(items);
    if (g >= 0) {
      zo_kesh_KESH_GameMode = GAMEMODE_START;
      zo_kesh_KESH_GameType = g;
      zo_kesh_GuessControlMethod();
    }
  }

  const int l = static_cast<int>(-2 * MenuPos(MENU_SLIDE));
  const float w = static_cast<float>(zo_kesh_jscrw);
  const float h = static_cast<float>(zo_kesh_jscrh);
  zo_kesh_SetCol(100, 100, 0, 0.75f);
  zo_kesh_Triangle(l - 124, -128, w + l + 132, h + 128, l - 124, h + 128);
  zo_kesh_SetCol(100, 50, 0, KESH_KEEP_ALPHA);
  zo_kesh_Triangle(-l - 128, -128, w - l + 132, -128, w - l + 132, h + 128);
  // The entries and the logo in their own colours, not the triangles' tint.
  zo_kesh_SetCol(255, 255, 255, 1);

  if (MenuPos(MENU_PAGE) == PAGE_TITLE) {
    if (zo_kesh_KESH_AllowName == 0) p_Menu_A();
    if (zo_kesh_KESH_AllowName == 1) p_Menu_A_Plus();
    MenuPos(MENU_SLIDE) -= SLIDE_STEP;
  }
  MenuPos(MENU_SLIDE) = std::max(0, std::min(MenuPos(MENU_SLIDE), zo_kesh_jscrw));

  zo_kesh_SetCol(255, 255, 255, 1);
  const bool landscape = zo_kesh_KESH_Orientation == KESH_LANDSCAPE;
  float logoScale = landscape ? LOGO_SCALE_LANDSCAPE : LOGO_SCALE_PORTRAIT;
  const float logoW = zo_kesh_KESH_ImgW[IMG_LOGO];
  if (logoW * logoScale > w - 2 * TITLE_EDGE) logoScale = (w - 2 * TITLE_EDGE) / logoW;
  zo_kesh_SetSize(logoScale, logoScale);
  zo_kesh_DrawImg(IMG_LOGO, cx, 8 * ((landscape ? 16 : 20) - std::max(0, 100 - b)), 0);

  zo_kesh_SetSize(1, 1);
  zo_kesh_DrawImg(KESH_IMG_ICONS, w - 64, 48, KESH_ICON_MAKER_LOGO);
  zo_kesh_Draw_Scoreboard(3 * w + l + 64, h - 190, 0, 0);
  return 0;
}

// --- Title menu ----------------------------------------------------------------------------------

namespace {

enum TitleAction { START_GAME, NAME, OPTIONS, CREDITS, QUIT };

void TitleChoose(TitleAction action) {
  zo_kesh_LockKeys();
  Sfx(KESH_SFX_CHOOSE);
  switch (action) {
    case START_GAME:
      MenuPos(MENU_PAGE) = PAGE_LIST;
      MenuPos(MENU_OPENED) = 1;
      break;
    case NAME:
      zo_kesh_KESH_OptCred = OPTCRED_NAME;
      MenuPos(MENUPOS_LIST_TARGET) = 0;
      break;
    case OPTIONS:
      zo_kesh_KESH_OptCred = OPTCRED_OPTIONS;
      MenuPos(MENUPOS_LIST_TARGET) = OPTIONS_LIST_START;
      break;
    case CREDITS: zo_kesh_KESH_OptCred = OPTCRED_CREDITS; break;
    case QUIT: zo_kesh_Quit();
  }
}

}  // namespace

// The title entries of either title menu: drawn, moved by pointer and keys,
// chosen once per press.
static void TitleMenu(c_MyGame* game, const String* labels, const TitleAction* actions, int count, float spacing) {
  constexpr int MAX_ENTRIES = 5;
  const float x = zo_kesh_jscrw * 0.25f;
  zo_kesh_SetSize(TITLE_ENTRY_SCALE, TITLE_ENTRY_SCALE);
  float widest = 0;
  for (int k = 0; k < count; ++k) {
    widest = std::max(widest, zo_kesh_TextUnitsWidth(labels[k].Data(), labels[k].Length()));
  }
  widest += zo_kesh_TextUnitsWidth(SELECTED_MARK.data(), static_cast<int>(SELECTED_MARK.size()));
  const float room = zo_kesh_jscrw - TITLE_EDGE - x;
  if (widest > room) zo_kesh_SetSize(TITLE_ENTRY_SCALE * room / widest, TITLE_ENTRY_SCALE * room / widest);
  const float base = zo_kesh_jscrh - (zo_kesh_HasQuit != 0 ? 200 : 160);
  const int last = count - 1;
  int& cursor = MenuPos(MENU_CURSOR);

  int chosen[MAX_ENTRIES] = {};
  for (int k = 0; k < count; ++k)
    chosen[k] = game->p_TBut(x, base + spacing * k, labels[k], k == cursor ? 1 : 0, static_cast<int>(spacing));
  for (int k = 0; k < count; ++k) {
    if (chosen[k] && k != cursor && zo_kesh_kdis[MENU_LATCH] == 0) {
      cursor = k;
      zo_kesh_LockKeys();
      Sfx(KESH_SFX_MOVE);
      chosen[k] = 0;
    }
  }

  const bool up = Held(CTRL_UP), down = Held(CTRL_DOWN), fire = Held(CTRL_BUTTON1), fire2 = Held(CTRL_BUTTON2);
  if (up && cursor > 0 && zo_kesh_kdis[MENU_LATCH] == 0) {
    cursor -= 1;
    zo_kesh_LockKeys();
    Sfx(KESH_SFX_MOVE);
  }
  if (down && cursor < last && zo_kesh_kdis[MENU_LATCH] == 0) {
    cursor += 1;
    zo_kesh_LockKeys();
    Sfx(KESH_SFX_MOVE);
  }
  if (fire && cursor >= 0 && cursor < count) chosen[cursor] = 1;
  if (zo_kesh_mdAll == 0 && !up && !down && !fire && !fire2) zo_kesh_kdis[MENU_LATCH] = 0;

  for (int k = 0; k < count; ++k)
    if (chosen[k] && zo_kesh_kdis[MENU_LATCH] == 0) TitleChoose(actions[k]);
}

int c_MyGame::p_Menu_A_Plus() {
  const bool quit = zo_kesh_HasQuit == 1;
  const String labels[] = {String("Start Game"), String("Name - ") + zo_kesh_MyName(), String("Options"),
                           String("Credits"), String("Quit")};
  const TitleAction actions[] = {START_GAME, NAME, OPTIONS, CREDITS, QUIT};
  TitleMenu(this, labels, actions, quit ? 5 : 4, 40);
  return 0;
}

int c_MyGame::p_Menu_A() {
  const bool quit = zo_kesh_HasQuit == 1;
  const String labels[] = {String("Start Game"), String("Options"), String("Credits"), String("Quit")};
  const TitleAction actions[] = {START_GAME, OPTIONS, CREDITS, QUIT};
  TitleMenu(this, labels, actions, quit ? 4 : 3, 48);
  return 0;
}

// --- Difficulty list, and the entry both menus draw ----------------------------------------------

int c_MyGame::p_Menu_Basic(Array<String> items) {
  const int n = items.Length();
  zo_kesh_KESH_Levels = n;
  MenuPos(MENU_SLIDE) += SLIDE_STEP;
  MenuPos(MENUPOS_DIFFICULTY_SHOWN) = n;
  int& cursor = MenuPos(MENUPOS_DIFFICULTY);
  int result = -1;

  const float x = std::max(zo_kesh_jscrw * 0.25f, LIST_LEFT_MIN);
  for (int k = 0; k < n; ++k) {
    const bool selected = k == cursor;
    const int hit = p_TBut(x, zo_kesh_jscrh - 48 * n + 48 * k, items[k], selected ? 1 : 0, 48);
    if (!selected && hit && zo_kesh_kdis[MENU_LATCH] == 0) {
      cursor = k;
      Sfx(KESH_SFX_MOVE);
      zo_kesh_LockKeys();
    } else if (selected && (Held(CTRL_BUTTON1) || hit) && zo_kesh_kdis[MENU_LATCH] == 0) {
      Sfx(KESH_SFX_CHOOSE);
      zo_kesh_LockKeys();
      result = k + 1;
    }
  }

  if (Held(CTRL_UP) && zo_kesh_kdis[MENU_LATCH] == 0) {
    cursor -= 1;
    zo_kesh_LockKeys();
    Sfx(KESH_SFX_MOVE);
  }
  if (Held(CTRL_DOWN) && zo_kesh_kdis[MENU_LATCH] == 0) {
    cursor += 1;
    zo_kesh_LockKeys();
    Sfx(KESH_SFX_MOVE);
  }
  if (cursor < 0) cursor = n - 1;
  if (cursor >= n) cursor = 0;

  zo_kesh_Alpha(0.75f);
  zo_kesh_DrawImg(KESH_IMG_ICONS, 64, 64, KESH_ICON_BACK);
  zo_kesh_Alpha(1);
  const bool back =
      zo_kesh_MouseIn_Centered(64, 64, 128, 128) || Held(CTRL_BUTTON2) || Held(CTRL_BUTTON3) || Held(CTRL_BACK);
  if (back && zo_kesh_kdis[MENU_LATCH] == 0) {
    zo_kesh_LockKeys();
    MenuPos(MENU_PAGE) = PAGE_TITLE;
    Sfx(KESH_SFX_CHOOSE);
  }

  if (zo_kesh_mdAll == 0 && !Held(CTRL_UP) && !Held(CTRL_DOWN) && !Held(CTRL_BUTTON1) && !Held(CTRL_BUTTON2) &&
      !Held(CTRL_BUTTON3) && !Held(CTRL_BACK))
    zo_kesh_kdis[MENU_LATCH] = 0;
  return result;
}

int c_MyGame::p_TBut(float x, float y, String label, int selected, int height) {
  int end = 0;
  if (selected == 0) end = zo_kesh_Text(x, y, label, 0, 1, 0, 0);
  if (selected == 1) {
    const String mark(SELECTED_MARK.data(), static_cast<int>(SELECTED_MARK.size()));
    end = zo_kesh_Text(x, y, mark + label, 0, 1, 0, 0);
  }
  return zo_kesh_MouseIn(x, y - (height - 8) / 2, end - x, height - 8);
}

// --- Into and out of a game, and the local score table -------------------------------------------

int c_MyGame::p_GotoGame() {
  zo_kesh_FlushGame(1, 1, 1);
  zo_kesh_plr[PLR_HERO_X] = 1;
  zo_kesh_plr[PLR_HERO_Y] = 1;
  zo_kesh_plr[PLR_LEVEL] = 0;
  zo_kesh_plr[PLR_RUBBLE] = 5.0f * zo_kesh_KESH_GameType - 5;
  p_NewLevel();
  zo_kesh_KESH_GameMode = GAMEMODE_PLAY;
  zo_kesh_plr[PLR_SCORE] = 0;
  zo_kesh_plr[PLR_LIVES] = 3;
  return 0;
}

int c_MyGame::p_GotoMenu() {
  const int t = zo_kesh_KESH_GameType;
  const float s = zo_kesh_plr[PLR_SCORE];
  const float a = zo_kesh_plr[PLR_AWARDS];
  zo_kesh_KESH_GameMode = GAMEMODE_MENU;
  zo_kesh_StopTune();
  zo_kesh_LockKeys();
  zo_kesh_KESH_LastPlay = t;

  Array<int> table = zo_kesh_KESH_Score;
  const int base = SCORE_STRIDE * t;
  int rank = -1;
  for (int i = 0; i < SCORE_PLACES && rank < 0; ++i)
    if (s > table[base + i]) rank = i;
  zo_kesh_KESH_LastRank = rank;

  if (rank >= 0) {
    for (int i = SCORE_PLACES - 1; i > rank; --i) {
      table[base + i] = table[base + i - 1];
      table[base + SCORE_AWARDS + i] = table[base + SCORE_AWARDS + i - 1];
    }
    table[base + rank] = static_cast<int>(s);
    table[base + SCORE_AWARDS + rank] = static_cast<int>(a);
  }
  for (int i = SCORE_RECENT + SCORE_PLACES - 1; i > SCORE_RECENT; --i) table[base + i] = table[base + i - 1];
  table[base + SCORE_RECENT] = static_cast<int>(s);

  zo_kesh_KESH_Set[SET_GAMES_PLAYED] += 1;
  if (zo_kesh_KESH_Set[SET_GAMES_PLAYED] % SEND_EVERY == 1 || rank == 0) p_SendScores(0);
  zo_kesh_Save();
  return 0;
}
