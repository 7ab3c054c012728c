// The application's screens and the way out of a game: the difficulty list,
// the title menu, starting a game, and the local score table with the rule
// that decides when scores are reported.

// Index of this file:
// - The local score table and its reports
// - The difficulty list and the title menu
// - The title at every window shape
// - Start-up, loading and the start of a game

#include <algorithm>

#include "game/assets.h"
#include "game/gameplay.h"
#include "game_support.h"

namespace {

constexpr int EASY = 1, NORMAL = 2, HARD = 3;

class AppTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    zo_kesh_KESH_GameMode = GAMEMODE_MENU;
    zo_kesh_KESH_OptCred = OPTCRED_NONE;
    zo_kesh_KESH_CanSend = 1;
    zo_kesh_KESH_AllowName = 1;
    zo_kesh_KESH_Levels = 3;
    for (int& m : zo_kesh_KESH_MenuPos) m = 0;
    for (int& s : zo_kesh_KESH_Score) s = 0;
    zo_kesh_KESH_Set[SET_GAMES_PLAYED] = 0;
    SetName("");
  }
  static void SetName(const std::string& name) {
    for (int i = 0; i < 16; ++i) zo_kesh_KESH_Username[i] = 0;
    if (name.empty()) {
      const char* def = "Name";
      for (int i = 0; i < 4; ++i) zo_kesh_KESH_Username[i] = def[i] - 32;
      return;
    }
    for (size_t i = 0; i < name.size(); ++i) zo_kesh_KESH_Username[static_cast<int>(i)] = name[i] - 32;
  }
  // Ends a game of difficulty t with score s; returns whether a report was sent.
  bool FinishGame(int t, float s, float awards = 0) {
    zo_kesh_KESH_GameType = t;
    Plr(PLR_SCORE) = s;
    Plr(PLR_AWARDS) = awards;
    zo_kesh_KESH_CanSend = 1;
    game->p_GotoMenu();
    return zo_kesh_KESH_CanSend == 0;
  }
  static int Best(int t, int i) { return zo_kesh_KESH_Score[20 * t + i]; }
  static int Recent(int t, int i) { return zo_kesh_KESH_Score[20 * t + 5 + i]; }
  static int Award(int t, int i) { return zo_kesh_KESH_Score[20 * t + 10 + i]; }
};

// --- The local score table and its reports -------------------------------------------------------

TEST_F(AppTest, ScoreEnteringTheBestFiveMovesTheRestDownWithTheirAwards) {
  const int best[] = {900, 500, 300, 200, 100};
  for (int i = 0; i < 5; ++i) {
    zo_kesh_KESH_Score[20 * NORMAL + i] = best[i];
    zo_kesh_KESH_Score[20 * NORMAL + 10 + i] = i + 1;
  }
  FinishGame(NORMAL, 350.7f, 9);
  EXPECT_EQ(zo_kesh_KESH_LastRank, 2);
  EXPECT_EQ(zo_kesh_KESH_LastPlay, NORMAL);
  const int bestAfter[] = {900, 500, 350, 300, 200};
  const int awardsAfter[] = {1, 2, 9, 3, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Best(NORMAL, i), bestAfter[i]) << i;
    EXPECT_EQ(Award(NORMAL, i), awardsAfter[i]) << i;
  }
  EXPECT_EQ(Recent(NORMAL, 0), 350);
  EXPECT_EQ(zo_kesh_KESH_GameMode, 0);
  EXPECT_EQ(zo_kesh_KESH_Set[5], 1);
  EXPECT_TRUE(host->state.StartsWith(String("KESH_v2.0|"))) << "the profile is saved";
}

TEST_F(AppTest, ScoreEqualToTheFifthBestOnlyLeadsTheRecentList) {
  const int best[] = {900, 500, 300, 200, 100};
  for (int i = 0; i < 5; ++i) zo_kesh_KESH_Score[20 * HARD + i] = best[i];
  for (int i = 0; i < 5; ++i) zo_kesh_KESH_Score[20 * HARD + 5 + i] = 10 + i;
  FinishGame(HARD, 100);
  EXPECT_EQ(zo_kesh_KESH_LastRank, -1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Best(HARD, i), best[i]);
  const int recent[] = {100, 10, 11, 12, 13};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Recent(HARD, i), recent[i]);
  EXPECT_EQ(Best(EASY, 0), 0) << "other difficulties untouched";
}

TEST_F(AppTest, ScoresAreReportedAfterGames1_6_11AndEveryNewBest) {
  SetName("Lou");
  zo_kesh_KESH_Score[20 * EASY] = 1000000;
  std::vector<int> sentAt;
  for (int gameNo = 1; gameNo <= 12; ++gameNo)
    if (FinishGame(EASY, 10)) sentAt.push_back(gameNo);
  EXPECT_EQ(sentAt, (std::vector<int>{1, 6, 11}));
  EXPECT_TRUE(FinishGame(EASY, 2000000)) << "a new best";
  EXPECT_FALSE(FinishGame(EASY, 1500000)) << "second place is no new best";
}

TEST_F(AppTest, NothingIsSentBeforeANameIsEntered) {
  EXPECT_EQ(zo_kesh_MyName(), String("Enter Name   "));
  EXPECT_FALSE(FinishGame(NORMAL, 5000));
  EXPECT_EQ(game->m_request, nullptr);
  EXPECT_EQ(zo_kesh_KESH_CanSend, 1);
  SetName("Lou");
  EXPECT_TRUE(FinishGame(NORMAL, 6000)) << "a new best";
  EXPECT_NE(game->m_request, nullptr);
  EXPECT_EQ(zo_kesh_KESH_WebQueue, 1);
  EXPECT_EQ(zo_kesh_KESH_WebReceived, String("N/A"));
}

TEST_F(AppTest, OnlyOneUnforcedReportIsOutstanding) {
  SetName("Lou");
  zo_kesh_KESH_CanSend = 1;
  game->p_SendScores(0);
  c_HttpRequest* first = game->m_request;
  game->p_SendScores(0);
  EXPECT_EQ(game->m_request, first);
  game->p_OnResume();
  game->p_SendScores(0);
  EXPECT_NE(game->m_request, first);
}

// --- The difficulty list and the title menu ------------------------------------------------------

TEST_F(AppTest, DifficultyListWrapsAndGoesBack) {
  struct Case {
    int cursor, channel, after;
  };
  const Case cases[] = {{0, 0, 2}, {2, 8, 0}, {1, 8, 2}, {1, 0, 0}};
  Array<String> items(3);
  for (const Case& c : cases) {
    zo_kesh_KESH_MenuPos[2] = c.cursor;
    zo_kesh_kdis[0] = 0;
    ReleaseAll();
    Hold(c.channel);
    EXPECT_EQ(game->p_Menu_Basic(items), -1);
    EXPECT_EQ(zo_kesh_KESH_MenuPos[2], c.after);
    EXPECT_EQ(zo_kesh_kdis[0], 1) << "once per press";
  }
  // Held keys do not repeat until released.
  EXPECT_EQ(game->p_Menu_Basic(items), -1);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[2], 0);

  ReleaseAll();
  zo_kesh_kdis[0] = 0;
  zo_kesh_KESH_MenuPos[0] = 2;
  Hold(CTRL_BACK);
  game->p_Menu_Basic(items);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[0], 1) << "back to the title page";
  EXPECT_EQ(zo_kesh_KESH_Levels, 3);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[12], 3);
}

TEST_F(AppTest, ChoosingADifficultyStartsAGame) {
  zo_kesh_KESH_MenuPos[0] = 2;
  zo_kesh_KESH_MenuPos[2] = 2;
  zo_kesh_kdis[0] = 0;
  Hold(CTRL_BUTTON1);
  game->p_MainMenu();
  EXPECT_EQ(zo_kesh_KESH_GameMode, 11);
  EXPECT_EQ(zo_kesh_KESH_GameType, HARD);

  game->p_GotoGame();
  EXPECT_EQ(zo_kesh_KESH_GameMode, 10);
  EXPECT_EQ(Plr(PLR_LIVES), 3);
  EXPECT_EQ(Plr(PLR_SCORE), 0);
  EXPECT_EQ(Plr(PLR_LEVEL), 1);
  EXPECT_EQ(Plr(PLR_RUBBLE), 10 + 6);
  EXPECT_EQ(Plr(PLR_GRID_W), 24);
}

TEST_F(AppTest, TitleMenuMovesByKeysAndOpensTheScreens) {
  zo_kesh_HasQuit = 1;
  struct Case {
    int cursor, optCred, page;
  };
  const Case cases[] = {{0, 0, 2}, {1, 3, 1}, {2, 1, 1}, {3, 2, 1}};
  for (const Case& c : cases) {
    zo_kesh_KESH_OptCred = OPTCRED_NONE;
    zo_kesh_KESH_MenuPos[0] = 1;
    zo_kesh_KESH_MenuPos[1] = c.cursor;
    zo_kesh_kdis[0] = 0;
    ReleaseAll();
    Hold(CTRL_BUTTON1);
    game->p_Menu_A_Plus();
    EXPECT_EQ(zo_kesh_KESH_OptCred, c.optCred) << c.cursor;
    EXPECT_EQ(zo_kesh_KESH_MenuPos[0], c.page) << c.cursor;
  }
  ReleaseAll();
  zo_kesh_KESH_OptCred = OPTCRED_NONE;
  zo_kesh_KESH_MenuPos[1] = 4;
  zo_kesh_kdis[0] = 0;
  Hold(CTRL_DOWN);
  game->p_Menu_A_Plus();
  EXPECT_EQ(zo_kesh_KESH_MenuPos[1], 4) << "Quit is the last entry";
  ReleaseAll();
  game->p_Menu_A_Plus();
  EXPECT_EQ(zo_kesh_kdis[0], 0) << "released";
  Hold(CTRL_UP);
  game->p_Menu_A_Plus();
  EXPECT_EQ(zo_kesh_KESH_MenuPos[1], 3);
}

// --- The title at every window shape -------------------------------------------------------------

// On a screen as narrow as the window allows (1:3) the title logo and the
// title entries shrink to fit across it; at 4:3 they keep their sizes.
TEST_F(AppTest, TheTitleFitsAcrossATallWindow) {
  zo_kesh_KESH_Font = KESH_IMG_FONT;
  zo_kesh_KESH_ImgD[KESH_IMG_FONT] = KESH_FONT_CELLS;
  zo_kesh_KESH_ImgW[IMG_LOGO] = 1024;
  zo_kesh_KESH_MenuPos[0] = 1;     // the title page
  zo_kesh_KESH_MenuPos[10] = 140;  // its intro done
  SetName("Lanternlou123");
  const struct {
    int w, h, orientation;
    float logoScale, entryScale;
  } shapes[] = {{800, 600, 0, 0.4f, 0.75f}, {266, 800, 1, 0.25f, 0.45f}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    zo_kesh_jscrw = shape.w;
    zo_kesh_jscrh = shape.h;
    zo_kesh_KESH_Orientation = shape.orientation;
    zo_kesh_Sprtup = 0;
    game->p_MainMenu();
    int offScreen = 0;
    for (int r = 0; r < zo_kesh_Sprtup; ++r) {
      const float* rec = &zo_kesh_KESH_Draw[KESH_RECORD_SIZE * r];
      if (rec[KESH_REC_CODE] != KESH_CMD_IMAGE) continue;
      const float scale = rec[DS_SCALE_X], x = rec[KESH_REC_X];
      if (rec[KESH_REC_SLOT] == IMG_LOGO) {
        EXPECT_LE(x + 512 * scale, shape.w);
        EXPECT_GE(x - 512 * scale, 0);
        EXPECT_NEAR(scale, shape.logoScale, 0.01f);
      }
      // The entries' glyphs, whose ink reaches about 6 units either side.
      if (rec[KESH_REC_SLOT] == KESH_IMG_FONT && scale > 0.4f) {
        offScreen += x - 6 * scale < 0 || x + 6 * scale > shape.w;
        EXPECT_NEAR(scale, shape.entryScale, 0.05f);
      }
    }
    EXPECT_EQ(offScreen, 0) << "entries leave the screen";
  }
}

// The title art at the menus' screens of a 1200 x 500 and a 450 x 700 window
// and at the widest and narrowest shapes, on the title page and on the
// difficulty list: the crypt covers the whole screen (no bare band), and the
// band with the game's name lies whole on the screen, below the letters of
// the last entry.
TEST_F(AppTest, TheTitleArtCoversTheScreenAndShowsItsBannerWhole) {
  zo_kesh_KESH_Font = KESH_IMG_FONT;
  zo_kesh_KESH_ImgD[KESH_IMG_FONT] = KESH_FONT_CELLS;
  zo_kesh_KESH_ImgW[IMG_LOGO] = 1024;
  zo_kesh_KESH_ImgD[IMG_MENU] = GameImageInSlot(IMG_MENU).frames;
  const float glyphBaseline = 13;  // below a glyph's centre, in font pixels
  const struct { int w, h; } screens[] = {{1080, 450}, {514, 800}, {1800, 450}, {450, 1350}};
  for (const auto& screen : screens) {
    for (int page : {1, 2}) {
      SCOPED_TRACE(testing::Message() << screen.w << "x" << screen.h << " page " << page);
      zo_kesh_jscrw = screen.w;
      zo_kesh_jscrh = screen.h;
      zo_kesh_KESH_Orientation = screen.h > screen.w ? 1 : 0;
      zo_kesh_KESH_MenuPos[0] = page;
      zo_kesh_KESH_MenuPos[5] = page == 1 ? 0 : screen.w;  // the title page slid in or out
      zo_kesh_KESH_MenuPos[10] = 140;                      // the intro done
      zo_kesh_Sprtup = 0;
      game->p_MainMenu();
      int crypts = 0, banners = 0;
      float bannerTop = 0, lastBaseline = 0;
      for (int r = 0; r < zo_kesh_Sprtup; ++r) {
        const float* rec = &zo_kesh_KESH_Draw[KESH_RECORD_SIZE * r];
        if (rec[KESH_REC_CODE] != KESH_CMD_IMAGE) continue;
        const float x = rec[KESH_REC_X], y = rec[KESH_REC_Y], s = rec[DS_SCALE_X];
        if (rec[KESH_REC_SLOT] == IMG_MENU && rec[KESH_REC_FRAME] == MENU_FRAME_CRYPT) {
          ++crypts;
          EXPECT_TRUE(x - 512 * s <= 0 && x + 512 * s >= screen.w && y - 512 * s <= 0 && y + 512 * s >= screen.h)
              << "the crypt leaves a band bare";
        }
        if (rec[KESH_REC_SLOT] == IMG_MENU && rec[KESH_REC_FRAME] == MENU_FRAME_BANNER) {
          ++banners;
          const float hw = MENU_BANNER_HALF_W * s, hh = MENU_BANNER_HALF_H * s;
          EXPECT_TRUE(x - hw >= 0 && x + hw <= screen.w && y - hh >= 0 && y + hh <= screen.h) << "the banner is cut";
          bannerTop = y - hh;
        }
        if (rec[KESH_REC_SLOT] == KESH_IMG_FONT && s > 0.4f)
          lastBaseline = std::max(lastBaseline, y + glyphBaseline * s);
      }
      EXPECT_EQ(crypts, 1);
      EXPECT_EQ(banners, 1);
      EXPECT_GT(lastBaseline, 0) << "no entries drawn";
      EXPECT_GT(bannerTop, lastBaseline) << "the banner covers the last entry";
    }
  }
}

// --- Start-up, loading and the start of a game ---------------------------------------------------

TEST_F(AppTest, StartUpSetsTheGameUp) {
  game->p_OnCreate();
  EXPECT_EQ(zo_kesh_KESH_GameNum, 523);
  EXPECT_EQ(zo_kesh_KESH_AllowName, 1);
  EXPECT_EQ(zo_kesh_HasQuit, 1);
  EXPECT_EQ(zo_app__updateRate, 60);
  EXPECT_EQ(zo_kesh_KESH_Loader, 1);
  EXPECT_EQ(zo_kesh_KESH_GameMode, 0);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[0], 1);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[2], 1);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[5], zo_kesh_jscrw - 32);
  EXPECT_EQ(zo_kesh_KESH_ForceSend, 0);
  EXPECT_GT(zo_kesh_KESH_Creds, 0);
}

TEST_F(AppTest, LoadingRunsSixtyUpdatesThenTheMenuThenAGame) {
  zo_kesh_KESH_GameType = 0;
  zo_kesh_KESH_LastPlay = 0;
  game->p_OnCreate();
  for (int n = 1; n <= 60; ++n) {
    game->p_OnUpdate();
    ASSERT_EQ(zo_kesh_KESH_Loader, n + 1) << "missing files do not stop the loading";
    ASSERT_EQ(zo_kesh_KESH_MenuPos[10], -64);
  }
  EXPECT_EQ(zo_kesh_KESH_Set[100], 1);
  game->p_OnUpdate();
  EXPECT_EQ(zo_kesh_KESH_Loader, 0);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[10], -60) << "the title screen's intro started";

  // Start Game, then Normal: the Enter key pressed for one update each time.
  constexpr int KEY_ENTER_CODE = 13;
  for (int press = 0; press < 2; ++press) {
    zo_input_device->p_KeyEvent(c_ZoGameEvent::KeyDown, KEY_ENTER_CODE);
    game->p_OnUpdate();
    zo_input_device->p_KeyEvent(c_ZoGameEvent::KeyUp, KEY_ENTER_CODE);
    game->p_OnUpdate();
  }
  EXPECT_EQ(zo_kesh_KESH_GameType, NORMAL);
  EXPECT_EQ(zo_kesh_KESH_GameMode, 10) << "the update after the choice starts the game";
  EXPECT_EQ(zo_kesh_KESH_LastPlay, 0);
  game->p_OnUpdate();
  EXPECT_EQ(Plr(PLR_LEVEL), 1);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[10], -64);
}

// A game chosen on the menu of a wide window (1200 x 500) and started by an
// update that follows the choice without a render between (a busy machine
// catching up) is laid out on play's screen, not the menu's; shown on a tall
// window (450 x 700) in the middle of the level, the whole field is drawn at
// the largest size that fits: its outer columns at the margin from either
// side, every row within the margins.
TEST_F(AppTest, AGameStartedWideAndShownTallFillsTheWindow) {
  constexpr int KEY_ENTER_CODE = 13;
  const auto resize = [](int w, int h) {
    host->width = w;
    host->height = h;
    zo_app_ValidateDeviceWindow(false);
  };
  const auto update = [&](bool render) {
    game->p_OnUpdate();
    if (render) game->p_OnRender();
  };
  resize(1200, 500);
  game->p_OnCreate();
  for (int n = 0; n <= 60; ++n) update(true);
  ASSERT_EQ(zo_kesh_KESH_Loader, 0);
  for (int press = 0; press < 2; ++press) {
    zo_input_device->p_KeyEvent(c_ZoGameEvent::KeyDown, KEY_ENTER_CODE);
    update(press == 0);
    zo_input_device->p_KeyEvent(c_ZoGameEvent::KeyUp, KEY_ENTER_CODE);
    update(true);
  }
  ASSERT_EQ(zo_kesh_KESH_GameMode, GAMEMODE_PLAY);
  EXPECT_EQ(Plr(PLR_GRID_W), zo_game_FieldW(800)) << "the field of play's 800 x 333 screen";
  EXPECT_EQ(Plr(PLR_GRID_H), zo_game_FieldH(333));

  resize(450, 700);
  update(true);
  ASSERT_EQ(zo_kesh_jscrw, 514);
  ASSERT_EQ(zo_kesh_jscrh, 800);
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  int tiles = 0;
  for (int r = 0; r < zo_kesh_Bufferup; ++r) {
    const float* rec = &zo_kesh_KESH_Buffer[KESH_RECORD_SIZE * r];
    if (rec[KESH_REC_CODE] != KESH_CMD_IMAGE || rec[KESH_REC_SLOT] != IMG_FLOOR) continue;
    ++tiles;
    left = std::min(left, rec[KESH_REC_X]);
    right = std::max(right, rec[KESH_REC_X]);
    top = std::min(top, rec[KESH_REC_Y]);
    bottom = std::max(bottom, rec[KESH_REC_Y]);
  }
  ASSERT_EQ(tiles, static_cast<int>((Plr(PLR_GRID_W) + 1) * (Plr(PLR_GRID_H) + 1))) << "every cell drawn once";
  const float m = BOARD_BOTTOM_MARGIN;
  EXPECT_NEAR(left, m, 0.01f);
  EXPECT_NEAR(right, zo_kesh_jscrw - m, 0.01f);
  EXPECT_GE(top, m);
  EXPECT_LE(bottom, zo_kesh_jscrh - m);
}

}  // namespace
