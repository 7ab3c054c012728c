// The framework's screens: name entry, score line and panels, options, pause
// and its toy, the game-over banner and the credits, driven update by update.

// Index of this file:
// - Name entry
// - Score line and panels
// - Options
// - Pause
// - Game-over banner
// - Credits

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/kesh/profile_fixture.h"

namespace {

using namespace keshtest;

// --- Name entry ----------------------------------------------------------------------------------
class NameEntryTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    zo_kesh_KESH_OptCred = OPTCRED_NAME;
    zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET] = 0;
    Idle();
  }
  void Idle() { Update(zo_kesh_EnterName); }
  void Tap(int key) { ProfileTest::Tap(key, zo_kesh_EnterName); }
  static int& Cursor() { return zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET]; }
  static int& Code(int i) { return zo_kesh_KESH_Username[i]; }
};

TEST_F(NameEntryTest, SteppingTable) {
  const struct {
    int from, key, to;
  } cases[] = {{0, KEY_UP, 33},   {30, KEY_UP, 0},   {94, KEY_UP, 33},  {40, KEY_UP, 41},
               {0, KEY_DOWN, 25}, {1, KEY_DOWN, 94}, {32, KEY_DOWN, 0}, {40, KEY_DOWN, 39}};
  for (const auto& c : cases) {
    Code(0) = c.from;
    Tap(c.key);
    EXPECT_EQ(Code(0), c.to) << c.from << " " << c.key;
  }
}

TEST_F(NameEntryTest, HoldingStepsAtOnceAfterThirtyAfterFifteenThenEverySecondUpdate) {
  Press(KEY_UP);
  std::vector<int> steps;
  for (int update = 1; update <= 60; ++update) {
    const int before = Code(0);
    Idle();
    if (Code(0) != before) steps.push_back(update);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 31, 46, 48, 50, 52, 54, 56, 58, 60}));
  EXPECT_EQ(Code(0), 33 + 9);
}

TEST_F(NameEntryTest, CursorWrapsStopsAndCopies) {
  Tap(KEY_LEFT);
  EXPECT_EQ(Cursor(), 12);
  Tap(KEY_RIGHT);
  EXPECT_EQ(Cursor(), 0);

  Code(0) = 33;
  Tap(KEY_X);  // erase in box 0
  EXPECT_EQ(Code(0), 0);
  EXPECT_EQ(Cursor(), 0);

  Code(3) = 49;
  Code(4) = 0;
  Code(5) = 60;
  Cursor() = 3;
  Tap(KEY_Z);  // advance into an empty box copies
  EXPECT_EQ(Cursor(), 4);
  EXPECT_EQ(Code(4), 49);
  Tap(KEY_Z);  // into a filled box keeps it
  EXPECT_EQ(Code(5), 60);

  Cursor() = 12;
  Tap(KEY_Z);
  EXPECT_EQ(Cursor(), 12);
}

TEST_F(NameEntryTest, PointerPicksABoxAndItsArrowsStep) {
  // Box 5 lies at x = 400 - 192 + 160 = 368, y = 225.
  PointerDown(368, 225);
  Idle();
  EXPECT_EQ(Cursor(), 5);
  PointerUp();
  Idle();
  // The cursor's box is raised by 8: its up arrow is centred on (360, 157).
  PointerDown(360, 157);
  Idle();
  EXPECT_EQ(Code(5), 33);
}

TEST_F(NameEntryTest, EnterFinishesSavesAndAsksForASubmission) {
  Code(0) = 'L' - 32;
  Press(KEY_ENTER);
  Idle();
  EXPECT_EQ(zo_kesh_KESH_OptCred, OPTCRED_NONE);
  EXPECT_EQ(zo_kesh_KESH_ForceSend, 1);
  EXPECT_EQ(profileHost->saves, 1);
  EXPECT_EQ(Code(1), 0);  // Enter does not advance
  EXPECT_EQ(Cursor(), 0);
}

// Letters are no keys on this screen: one line under the boxes says which
// keys change a letter, move and finish, whole on a wide and a narrow screen.
TEST_F(NameEntryTest, AHelpLineNamesTheKeys) {
  const std::string help = "Up/Down change a letter, Left/Right move, Enter finishes";
  std::string unspaced;
  for (char ch : help)
    if (ch != ' ') unspaced.push_back(ch);
  for (int width : {800, 266}) {
    zo_kesh_jscrw = width;
    zo_kesh_jscrh = 450;
    const int from = Update(zo_kesh_EnterName);
    std::string line;
    for (const Command& glyph : ImagesOf(from, KESH_IMG_FONT)) {
      if (glyph.y < zo_kesh_jscrh / 2 + 80) continue;  // the boxes and the finish button
      if (glyph.frame != 0) line.push_back(static_cast<char>(glyph.frame + 32));
      EXPECT_GE(glyph.x, 0) << width;
      EXPECT_LE(glyph.x, width) << width;
    }
    EXPECT_EQ(line, unspaced) << width;
  }
}

TEST_F(NameEntryTest, CursorOutsideTheNameStartsAtTheFirstBox) {
  Cursor() = 128;
  Tap(KEY_UP);
  EXPECT_EQ(Cursor(), 0);
  EXPECT_EQ(Code(0), 33);
}

// --- Score line and panels -----------------------------------------------------------------------
class ScoreTest : public ProfileTest {
 protected:
  static float& Player(int column) { return zo_kesh_plr[column]; }
  static std::string LineText() {
    const int from = zo_kesh_Sprtup;
    zo_kesh_ShowScores(1, 1, 0, 0, 0, 0);
    return TextAt(from, 16);
  }
};

TEST_F(ScoreTest, ShownScoreEasesBySixthsAndSnaps) {
  Player(PLR_SCORE) = 1600;
  Player(PLR_SHOWN_SCORE) = 1000;
  EXPECT_EQ(LineText(), "1100");
  EXPECT_EQ(LineText(), "1183");
  for (int i = 0; i < 60; ++i) LineText();
  EXPECT_EQ(LineText(), "1600");
  EXPECT_EQ(Player(PLR_SHOWN_SCORE), 1600.0f);
}

TEST_F(ScoreTest, NextLocalTargetAndItsPlace) {
  zo_kesh_KESH_GameType = 1;
  const int best[] = {900, 500, 0, 0, 0};
  for (int i = 0; i < 5; ++i) zo_kesh_KESH_Score[20 + i] = best[i];
  const struct {
    float shown;
    const char* target;
    const char* place;
    bool leading;
  } cases[] = {{450, "500", "2nd", false}, {950, "900", "1st", true}, {500, "500", "2nd", false}};
  for (const auto& c : cases) {
    Player(PLR_SCORE) = Player(PLR_SHOWN_SCORE) = c.shown;
    const int from = zo_kesh_Sprtup;
    zo_kesh_ShowScores(1, 1, 0, 0, 0, 0);
    EXPECT_EQ(TextAt(from, 24), c.target);
    EXPECT_EQ(TextAt(from, 8), c.place);
    for (const Command& g : RecordsFrom(from)) {
      if (g.code == KESH_CMD_IMAGE && g.slot == KESH_IMG_FONT && g.y == 24) {
        EXPECT_EQ(g.raw[DS_BLUE], c.leading ? 255 : 100) << c.shown;
      }
    }
  }
}

TEST_F(ScoreTest, OnlineTargetShowsTheHolder) {
  zo_kesh_KESH_GameType = 2;
  const int online[] = {3000, 2000, 1000, 0, 0};
  for (int i = 0; i < 5; ++i) {
    zo_kesh_KESH_OnScore[40 + i] = online[i];
    zo_kesh_KESH_OnName[40 + i] = String(i == 1 ? "Mia" : "Bo");
  }
  Player(PLR_SCORE) = Player(PLR_SHOWN_SCORE) = 1500;
  const int from = zo_kesh_Sprtup;
  zo_kesh_ShowScores(1, 1, 0, 0, 0, 0);
  EXPECT_EQ(TextAt(from, 24), "20000");  // online 2000, then the empty local best 0
  EXPECT_EQ(TextAt(from, 8), "Mia1st");
}

// Every glyph of the score line, with long names and numbers, lies on the
// screen at the window's extreme shapes, and no target runs into the score.
TEST_F(ScoreTest, TheScoreLineIsReadableAtEveryWindowShape) {
  zo_kesh_KESH_GameMode = GAMEMODE_PLAY;  // the line's screen, measured as in play
  zo_kesh_KESH_GameType = 1;
  for (int i = 0; i < 5; ++i) {
    zo_kesh_KESH_OnScore[20 + i] = 90000000 - i;
    zo_kesh_KESH_OnName[20 + i] = String("Lanternlou123");
    zo_kesh_KESH_Score[20 + i] = 80000000 - i;
  }
  Player(PLR_SCORE) = Player(PLR_SHOWN_SCORE) = 1234567;
  const int targetSideY = 24;
  const struct {
    int w, h;
    bool beside;  // the targets stay beside the score
  } shapes[] = {{640, 480, true}, {1200, 300, true}, {450, 900, true}, {360, 900, false}, {240, 720, false}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    Device(shape.w, shape.h);
    const int from = zo_kesh_Sprtup;
    zo_kesh_ShowScores(1, 1, 0, 0, 0, 0);
    // A glyph's box: its advance across and a line of text down.
    struct Box {
      float x0, y0, x1, y1;
    };
    std::vector<Box> score, targets;
    int offScreen = 0;
    for (const Command& g : RecordsFrom(from)) {
      if (g.code != KESH_CMD_IMAGE || g.slot != KESH_IMG_FONT) continue;
      const float s = g.raw[DS_SCALE_X];
      const Box b{g.x - 11 * s, g.y - 22 * s, g.x + 11 * s, g.y + 22 * s};
      if (b.x0 < 0 || b.x1 > zo_kesh_jscrw) ++offScreen;
      (s > 0.5f ? score : targets).push_back(b);
    }
    EXPECT_EQ(offScreen, 0) << "glyphs leave the screen";
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(TextAt(from, targetSideY) == "8999999679999996", shape.beside);
    int overlaps = 0;
    for (const Box& t : targets) {
      for (const Box& c : score) overlaps += t.x0 < c.x1 && c.x0 < t.x1 && t.y0 < c.y1 && c.y0 < t.y1;
    }
    EXPECT_EQ(overlaps, 0) << "a target runs into the score";
  }
}

TEST_F(ScoreTest, PanelsCutScoresToEightDigitsAndPlaceTheStars) {
  zo_kesh_KESH_MenuPos[2] = 0;
  zo_kesh_KESH_MenuPos[12] = 3;
  zo_kesh_KESH_Score[20] = 123456789;
  int from = zo_kesh_Sprtup;
  zo_kesh_Draw_Scoreboard(200, 300, 1, 0);
  EXPECT_EQ(TextAt(from, 204 + 40), "23456789");
  std::vector<Command> stars = ImagesOf(from, 74);
  ASSERT_EQ(stars.size(), 5u);
  EXPECT_FLOAT_EQ(stars[0].y, 450 - 78 - 0.0f);

  zo_kesh_KESH_Score[20] = 0;
  zo_kesh_KESH_Score[25] = 1;  // a best of 0 counts as 1
  zo_kesh_KESH_Score[26] = 0;
  from = zo_kesh_Sprtup;
  zo_kesh_Draw_Scoreboard(200, 300, 1, 0);
  stars = ImagesOf(from, 74);
  EXPECT_FLOAT_EQ(stars[0].y, 450 - 78 - 40.0f);
  EXPECT_FLOAT_EQ(stars[1].y, 450 - 78 - 0.0f);
  EXPECT_FLOAT_EQ(stars[2].x, 200 - 100 + 44.0f);

  // The online panel, mirrored to x = 800 - 200: names left-aligned, scores below them.
  zo_kesh_KESH_OnlineBoard = 1;
  zo_kesh_KESH_Score[20] = 10;
  zo_kesh_KESH_OnName[21] = String("Mia");
  zo_kesh_KESH_OnScore[21] = 2500;
  from = zo_kesh_Sprtup;
  zo_kesh_Draw_Scoreboard(200, 300, 0, 1);
  EXPECT_EQ(TextAt(from, 204 + 30 + 38), "Mia");
  EXPECT_EQ(TextAt(from, 204 + 30 + 38 + 16), "2500");
  EXPECT_EQ(ImagesOf(from, 82).at(0).x, 600);
  EXPECT_EQ(ImagesOf(from, 82).at(0).raw[DS_SCALE_X], -1);

  // No entry under the difficulty cursor: no lists, no stars.
  zo_kesh_KESH_OnlineBoard = 0;
  zo_kesh_KESH_MenuPos[2] = 3;
  from = zo_kesh_Sprtup;
  zo_kesh_Draw_Scoreboard(200, 300, 1, 0);
  EXPECT_TRUE(ImagesOf(from, 74).empty());
  EXPECT_EQ(AllText(from), "Top5");
}

// --- Options -------------------------------------------------------------------------------------
class OptionsTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    zo_kesh_KESH_OptCred = OPTCRED_OPTIONS;
    zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET] = 128;
  }
  void Run(int updates = 1) {
    for (int i = 0; i < updates; ++i) Update(zo_kesh_Options);
  }
  void Tap(int key) { ProfileTest::Tap(key, zo_kesh_Options); }
  static int& Row() { return zo_kesh_KESH_MenuPos[MENUPOS_OPTION_ROW]; }
};

TEST_F(OptionsTest, EightRowsAndKeysBringTheSelectionIntoView) {
  zo_kesh_LockKeys();  // as the menu does when it opens the options
  Run(30);
  for (int i = 0; i < 10; ++i) Tap(KEY_DOWN);
  EXPECT_EQ(Row(), 7);
  Run(120);
  const int rowY = zo_kesh_KESH_MenuPos[MENUPOS_LIST_SHOWN] + 116 * 7;
  EXPECT_GE(rowY, 64);
  EXPECT_LE(rowY, 450 - 64);

  zo_kesh_isOuya = 1;
  for (int i = 0; i < 3; ++i) Tap(KEY_DOWN);
  EXPECT_EQ(Row(), 8);
}

TEST_F(OptionsTest, FlingLosesOneUnitPerUpdate) {
  Run(30);
  zo_kesh_KESH_MenuPos[MENUPOS_FLING] = -8;
  std::vector<int> speeds;
  for (int i = 0; i < 9; ++i) {
    Run();
    speeds.push_back(zo_kesh_KESH_MenuPos[MENUPOS_FLING]);
  }
  EXPECT_EQ(speeds, (std::vector<int>{-7, -6, -5, -4, -3, -2, -1, 0, 0}));
  EXPECT_EQ(zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET], 128 - 36);
}

TEST_F(OptionsTest, SliderAndSwitchRows) {
  Row() = 2;  // SFX
  const struct {
    int before, key, after;
  } cases[] = {{0, KEY_Z, 10}, {10, KEY_Z, 0}, {5, KEY_Z, 0}, {10, KEY_RIGHT, 10}, {3, KEY_LEFT, 2}, {0, KEY_LEFT, 0}};
  for (const auto& c : cases) {
    zo_kesh_KESH_Set[SET_SOUND_VOLUME] = c.before;
    Tap(c.key);
    EXPECT_EQ(zo_kesh_KESH_Set[SET_SOUND_VOLUME], c.after) << c.before << " " << c.key;
  }
  for (int i = 0; i < 4; ++i) Tap(KEY_DOWN);  // to screenshot mode, scrolled into view
  EXPECT_EQ(Row(), 6);
  Run(60);
  Tap(KEY_Z);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_SCREENSHOT_MODE], 1);
  EXPECT_EQ(zo_kesh_KESH_ScreenshotMode, 1);
}

TEST_F(OptionsTest, PointerSetsASliderValue) {
  Row() = 3;  // Music, at y = e + 348
  Run(40);
  const int y = zo_kesh_KESH_MenuPos[MENUPOS_LIST_SHOWN] + 348;
  // Mark 4 of the slider lies at x = 400 + 88 - 88.
  PointerDown(400 - 6, y);
  Run();
  EXPECT_EQ(zo_kesh_KESH_Set[SET_MUSIC_VOLUME], 4);
}

TEST_F(OptionsTest, LeavingSaves) {
  Tap(KEY_ESCAPE);
  EXPECT_EQ(zo_kesh_KESH_OptCred, OPTCRED_NONE);
  EXPECT_EQ(profileHost->saves, 1);

  zo_kesh_KESH_OptCred = OPTCRED_OPTIONS;
  Row() = 0;
  Tap(KEY_Z);  // the Back row
  EXPECT_EQ(zo_kesh_KESH_OptCred, OPTCRED_NONE);
  EXPECT_EQ(profileHost->saves, 2);
}

// --- Pause ---------------------------------------------------------------------------------------
class PauseTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    zo_kesh_KESH_GameMode = GAMEMODE_PLAY;
  }
  void Tap(int key) { ProfileTest::Tap(key, zo_kesh_InGame); }
  static float& Toy(int i) { return zo_kesh_paused[i]; }
};

TEST_F(PauseTest, BackTogglesThePauseAndOnlyAPausedTuneResumes) {
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_PLAYING;
  Tap(KEY_ESCAPE);
  EXPECT_EQ(zo_kesh_KESH_Paused, 1);
  EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_PAUSED);
  Tap(KEY_ESCAPE);
  EXPECT_EQ(zo_kesh_KESH_Paused, 0);
  EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_PLAYING);

  zo_kesh_KESH_MusicPlaying = KESH_TUNE_STOPPED;
  Tap(KEY_ESCAPE);
  Tap(KEY_ESCAPE);
  EXPECT_EQ(zo_kesh_KESH_Paused, 0);
  EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_STOPPED);
}

TEST_F(PauseTest, CornerPausesAndQuitStartsTheBanner) {
  PointerDown(10, 10);
  Update(zo_kesh_InGame);
  EXPECT_EQ(zo_kesh_KESH_Paused, 1);
  PointerUp();
  Update(zo_kesh_InGame);
  EXPECT_EQ(zo_kesh_KESH_Paused, 1);

  zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_SELECTION] = 1;
  Tap(KEY_UP);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_SELECTION], 0);
  Tap(KEY_Z);
  EXPECT_EQ(zo_kesh_KESH_Paused, 0);
  EXPECT_EQ(zo_kesh_KESH_EndofGame, 1);
  EXPECT_EQ(zo_kesh_KESH_EndReason, END_QUIT);
}

TEST_F(PauseTest, OptionsFromThePauseOpenWithTheListAtItsStart) {
  zo_kesh_KESH_Paused = 1;
  zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET] = 0;
  zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_SELECTION] = 1;
  Tap(KEY_DOWN);
  Tap(KEY_Z);
  EXPECT_EQ(zo_kesh_KESH_OptCred, OPTCRED_OPTIONS);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET], OPTIONS_LIST_START);
}

TEST_F(PauseTest, HeldPointerSlidesTheIconsInAndPressesResume) {
  Update(zo_kesh_InGame);  // in play the icons wait hidden at x = -64
  zo_kesh_KESH_Paused = 1;
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_PAUSED;
  PointerDown(64, 225);
  int updates = 0;
  while (zo_kesh_KESH_Paused == 1 && updates < 60) {
    Update(zo_kesh_InGame);
    ++updates;
  }
  EXPECT_EQ(zo_kesh_KESH_Paused, 0);
  EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_PLAYING);
  EXPECT_EQ(zo_kesh_KESH_EndofGame, 0);
  EXPECT_EQ(updates, 11);  // from -64, 8 units per update, until the 96-wide box reaches x = 64
}

// The icons slide away after some ten seconds without input; F11 (a new
// window) brings them back as a key does, and they stay for as long again.
TEST_F(PauseTest, TheIconsComeBackAfterF11AndStay) {
  constexpr int KEY_F11 = KeyOfFunction(11);
  Device(1280, 720);
  zo_kesh_KESH_Paused = 1;
  const auto iconsX = [] { return zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_ICONS_X]; };
  for (int update = 0; update < 700; ++update) Update(zo_kesh_InGame);
  ASSERT_EQ(iconsX(), -64) << "the icons slid away";

  zo_app__desktopMode = (new c_DisplayMode)->m_new(1920, 1080);
  Press(KEY_F11);
  Update(zo_kesh_InGame);
  Release(KEY_F11);
  zo_app__desktopMode = nullptr;
  ASSERT_EQ(zo_app_DeviceWidth(), 1920);
  int shownAfter = 0;
  while (iconsX() < 64 && shownAfter < 60) {
    Update(zo_kesh_InGame);
    ++shownAfter;
  }
  EXPECT_EQ(shownAfter, 15) << "the icons slide back in at once";
  for (int update = 0; update < 500; ++update) Update(zo_kesh_InGame);
  EXPECT_EQ(iconsX(), 64) << "and stay";
  EXPECT_EQ(zo_kesh_KESH_Paused, 1);
}

TEST_F(PauseTest, SlowBallReachesThePaddleAndTheRallyCounts) {
  const float cx = 800 - 256, cy = 225;
  Toy(TOY_BALL_X) = cx;
  Toy(TOY_BALL_Y) = cy;
  Toy(TOY_BALL_DX) = 0;
  Toy(TOY_BALL_DY) = -1;  // the least magnitude a serve gives, straight at the paddle
  Toy(TOY_BALL_SPEED) = 3;
  zo_kesh_KESH_Paused = 1;
  int update = 0;
  while (Toy(TOY_RALLY) == 0 && update < 400) {
    Update(zo_kesh_Pause_Menu);
    ++update;
  }
  EXPECT_EQ(Toy(TOY_RALLY), 1);
  EXPECT_GT(Toy(TOY_BALL_DY), 0);  // back toward the centre
  EXPECT_NEAR(Toy(TOY_HIT_BASE + TOY_HIT_STRIDE), 0, 1);
  EXPECT_FLOAT_EQ(Toy(TOY_HIT_BASE + TOY_HIT_STRIDE + 2), 20);

  // The ball leaves at the bottom: the next serve keeps the best rally.
  for (int i = 0; i < 400 && Toy(TOY_RALLY) != 0; ++i) Update(zo_kesh_Pause_Menu);
  EXPECT_EQ(Toy(TOY_BEST), 1);
}

TEST_F(PauseTest, LongRallyKeepsCountingWithoutRecording) {
  const float cx = 800 - 256, cy = 225;
  Toy(TOY_RALLY) = 950;
  Toy(TOY_BALL_X) = cx;
  Toy(TOY_BALL_Y) = cy - 196 + 5;
  Toy(TOY_BALL_DY) = -0.5f;
  Toy(TOY_BALL_SPEED) = 3;
  const int from = Update(zo_kesh_Pause_Menu);
  EXPECT_EQ(Toy(TOY_RALLY), 951);
  EXPECT_EQ(Toy(TOY_HIT_BASE + TOY_HIT_STRIDE * 951), 0);
  int lines = 0;
  for (const Command& c : RecordsFrom(from)) lines += c.code == KESH_CMD_LINE;
  EXPECT_EQ(lines, 899);
}

// --- Game-over banner ----------------------------------------------------------------------------
TEST_F(PauseTest, BannerTimelineAndWords) {
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_PLAYING;
  zo_kesh_EndGame(END_QUIT);
  zo_kesh_EndGame(END_CAUGHT);  // ignored while the banner runs
  int updates = 0;
  while (zo_kesh_KESH_EndofGame > 0 && updates < 500) {
    const int from = Update(zo_kesh_GameOver);
    ++updates;
    const int n = zo_kesh_KESH_EndofGame;
    if (n == 59) {
      EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_PLAYING);
    }
    if (n == 60) {
      EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_STOPPED);
      EXPECT_EQ(TextAt(from, 225 - 36), "Quit");
      EXPECT_EQ(TextAt(from, 225 + 36), "Game");
    }
    if (n == 89) {
      EXPECT_EQ(zo_kesh_KESH_GameMode, GAMEMODE_PLAY);
    }
    if (n == 90) {
      EXPECT_EQ(zo_kesh_KESH_GameMode, GAMEMODE_LEAVE);
    }
  }
  EXPECT_EQ(updates, 160);  // counter 2 .. 160, then the update that ends it
  EXPECT_EQ(zo_kesh_KESH_EndReason, 0);

  // Blanks draw no glyph, so the words read without them.
  const struct {
    int reason;
    const char* first;
    const char* second;
  } words[] = {{1, "Level", "Complete"}, {3, "YouGot", "Cuddled"}, {4, "OutOf", "Time"},
               {5, "!Well", "Done!"},    {0, "Game", "Over"},      {9, "Game", "Over"}};
  for (const auto& w : words) {
    zo_kesh_KESH_EndofGame = 59;
    zo_kesh_KESH_EndReason = w.reason;
    const int from = Update(zo_kesh_GameOver);
    EXPECT_EQ(TextAt(from, 225 - 36), w.first);
    EXPECT_EQ(TextAt(from, 225 + 36), w.second);
  }

  // In play at a tall window the longest words shrink to stay on the screen.
  zo_kesh_KESH_GameMode = GAMEMODE_PLAY;
  Device(300, 900);
  for (int reason : {END_LEVEL_COMPLETE, END_CAUGHT, END_WELL_DONE}) {
    zo_kesh_KESH_EndofGame = 59;
    zo_kesh_KESH_EndReason = reason;
    int offScreen = 0;
    for (const Command& g : RecordsFrom(Update(zo_kesh_GameOver))) {
      if (g.code != KESH_CMD_IMAGE || g.slot != KESH_IMG_FONT) continue;
      // A glyph's ink reaches about 6 units either side of its centre at scale 1.
      const float s = g.raw[DS_SCALE_X];
      offScreen += g.x - 6 * s < 0 || g.x + 6 * s > zo_kesh_jscrw;
    }
    EXPECT_EQ(offScreen, 0) << "banner " << reason << " leaves the screen";
  }
}

// --- Credits -------------------------------------------------------------------------------------
TEST_F(ProfileTest, CreditsCycleSkipsTheTrailingEmptyEntry) {
  zo_kesh_DefaultCredits();
  zo_kesh_AddCredit(String(), String(), String(), String(), String());
  ASSERT_EQ(zo_kesh_KESH_Creds, 65);
  zo_kesh_KESH_OptCred = OPTCRED_CREDITS;
  const struct { int entry, next; } steps[] = {{0, 5}, {50, 55}, {55, 0}};
  for (const auto& s : steps) {
    zo_kesh_KESH_CredTickA = 270;
    zo_kesh_KESH_CredTickB = s.entry;
    Update(zo_kesh_Credits);
    EXPECT_EQ(zo_kesh_KESH_CredTickB, s.next);
    EXPECT_EQ(zo_kesh_KESH_CredTickA, -89);
  }
  Press(KEY_C);
  Update(zo_kesh_Credits);
  EXPECT_EQ(zo_kesh_KESH_OptCred, OPTCRED_NONE);

  // The table has room for 1024 strings; further entries are dropped.
  for (int i = 0; i < 300; ++i) zo_kesh_AddCredit(String("x"), String(), String(), String(), String());
  EXPECT_EQ(zo_kesh_KESH_Creds, 1020);
}

// At the window's extreme shapes every line of the credits lies across the
// screen, and no text runs into a corner's logo or into another text: the
// corners, the entry with its longest line, the preview of the headings.
TEST_F(ProfileTest, CreditsReadCleanlyAtEveryWindowShape) {
  zo_kesh_DefaultCredits();
  zo_kesh_AddCredit(String(), String(), String(), String(), String());
  zo_kesh_KESH_ImgD[90] = 16;  // the icon sheet, whose frames are 128 units
  zo_kesh_KESH_OptCred = OPTCRED_CREDITS;
  int longest = 0;  // the entry with the longest line
  for (int i = 0, most = 0; i < zo_kesh_KESH_Creds; ++i) {
    if (zo_kesh_KESH_Cred[i].Length() > most) {
      most = zo_kesh_KESH_Cred[i].Length();
      longest = i - i % CREDIT_STRINGS;
    }
  }
  struct Box {
    float x0, y0, x1, y1;
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  for (const auto& shape : {std::pair{640, 480}, {1200, 300}, {240, 720}, {1280, 720}}) {
    SCOPED_TRACE(std::to_string(shape.first) + "x" + std::to_string(shape.second));
    Device(shape.first, shape.second);
    zo_kesh_KESH_CredTickA = 89;  // the entry at its full size
    zo_kesh_KESH_CredTickB = longest;
    const int from = Update(zo_kesh_Credits);
    std::vector<Box> logos;
    std::vector<std::pair<float, Box>> glyphs;  // by scale: each text has its own
    for (const Command& c : RecordsFrom(from)) {
      if (c.code != KESH_CMD_IMAGE) continue;
      const float s = c.raw[DS_SCALE_X];
      if (c.slot == 90) logos.push_back({c.x - 64 * s, c.y - 64 * s, c.x + 64 * s, c.y + 64 * s});
      // A glyph's box: its advance across and a line of text down.
      if (c.slot == KESH_IMG_FONT) glyphs.push_back({s, {c.x - 11 * s, c.y - 22 * s, c.x + 11 * s, c.y + 22 * s}});
    }
    ASSERT_EQ(logos.size(), 2u);
    int offScreen = 0, onLogo = 0, onOtherText = 0;
    for (const auto& [s, g] : glyphs) {
      // A glyph's ink reaches about 6 of its 11 units either side of its centre.
      offScreen += g.x0 + 5 * s < 0 || g.x1 - 5 * s > zo_kesh_jscrw;
      for (const Box& l : logos) onLogo += g.Meets(l);
      for (const auto& [t, o] : glyphs) onOtherText += t < s && g.Meets(o);
    }
    EXPECT_EQ(offScreen, 0) << "glyphs leave the screen";
    EXPECT_EQ(onLogo, 0) << "text runs into a logo";
    EXPECT_EQ(onOtherText, 0) << "texts run into each other";
  }
}

}  // namespace
