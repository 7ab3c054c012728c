// The framework state, the drawing list and its publication, the update's
// bookkeeping (rates, function keys, clear colour, pointer and pad, volumes)
// and the render's measuring of the virtual screen, without a window.

// Index of this file:
// - What a game starts with
// - The drawing list and its publication
// - The update: clear colour, rates, pause and function keys
// - The render: the virtual screen, the replay and the camera
// - Pointer and pad
// - Settings, the rate overlay and allocation

#include <cmath>

#include "tests/kesh/core_fixture.h"

namespace keshtest {
namespace {

class WorldTest : public CoreTest {};

void RecordRects(int n) {
  for (int i = 0; i < n; ++i) zo_kesh_Rect(static_cast<float>(i), 0, 1, 1, 0, 0);
}

// --- What a game starts with ---------------------------------------------------------------------

// What a game meets before its start hook sets anything: a landscape screen
// whose longer side is 800 units, name entry and the Quit entry off until the
// game offers them, and a drawing state that draws nothing until the first
// reset.
TEST_F(WorldTest, AGameStartsOnALandscapeScreenWithItsOptionsOff) {
  EXPECT_EQ(zo_kesh_jscrw, 800);
  EXPECT_EQ(zo_kesh_jscrh, 600);
  EXPECT_EQ(zo_kesh_KESH_AllowName, 0);
  EXPECT_EQ(zo_kesh_HasQuit, 0);
  EXPECT_EQ(zo_kesh_KESH_AllowMouseControl, 1);
  EXPECT_EQ(zo_kesh_KESH_MixControls, 1);
  EXPECT_EQ(zo_kesh_KESH_DrawStyle[DS_ALPHA], 0);
}

// --- The drawing list and its publication --------------------------------------------------------

TEST_F(WorldTest, RecordCopiesTheDrawingStateCodeAndOperands) {
  zo_kesh_ResetDraw();
  zo_kesh_SetCol(10, 20, 30, 0.5f);
  zo_kesh_SetSize(2, 3);
  zo_kesh_SetRot(45);
  zo_kesh_Triangle(1, 2, 3, 4, 5, 6);
  ASSERT_EQ(zo_kesh_Sprtup, 1);
  const float* r = At(0).raw;
  const float expected[] = {0.5f, 10, 20, 30, 2, 3, 45, 0, 0, KESH_CMD_TRIANGLE, 0, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(r[i], expected[i]) << "element " << i;
}

TEST_F(WorldTest, FullListDropsFurtherCommands) {
  RecordRects(5010);
  EXPECT_EQ(zo_kesh_Sprtup, 5001);
  EXPECT_EQ(At(5000).x, 5000);
  EXPECT_EQ(zo_kesh_KESH_Draw[KESH_RECORD_SIZE * 5001 + KESH_REC_CODE], 0);
}

TEST_F(WorldTest, PublishesOnlyAboveFifteenRecords) {
  struct Case {
    int recorded;
    bool published;
  };
  const Case cases[] = {{10, false}, {15, false}, {16, true}, {5001, true}};
  for (const Case& c : cases) {
    zo_kesh_Bufferup = 3;
    zo_kesh_KESH_Buffer[0] = -1;
    zo_kesh_Sprtup = 0;
    RecordRects(c.recorded);
    zo_kesh_Buffer();
    if (c.published) {
      EXPECT_EQ(zo_kesh_Bufferup, c.recorded);
      EXPECT_EQ(zo_kesh_Sprtup, 0);
      const int last = KESH_RECORD_SIZE * (c.recorded - 1);
      EXPECT_EQ(zo_kesh_KESH_Buffer[last + KESH_REC_X], static_cast<float>(c.recorded - 1));
      EXPECT_EQ(zo_kesh_KESH_Buffer[KESH_REC_CODE], KESH_CMD_RECT);
    } else {
      EXPECT_EQ(zo_kesh_Bufferup, 3) << c.recorded << " records keep the previous frame";
      EXPECT_EQ(zo_kesh_Sprtup, c.recorded);
      EXPECT_EQ(zo_kesh_KESH_Buffer[0], -1);
    }
  }
}

TEST_F(WorldTest, ResetDrawEndsASkewWithAZeroSkewRecord) {
  zo_kesh_ResetDraw();
  zo_kesh_SetSkew(0.3f, 0);
  ASSERT_EQ(zo_kesh_Sprtup, 1);
  EXPECT_EQ(At(0).code, KESH_CMD_MATRIX);
  EXPECT_FLOAT_EQ(At(0).raw[DS_SKEW_X], 0.3f);
  zo_kesh_SetCol(1, 2, 3, 0.25f);
  zo_kesh_ResetDraw();
  ASSERT_EQ(zo_kesh_Sprtup, 2);
  EXPECT_EQ(At(1).code, KESH_CMD_MATRIX);
  EXPECT_EQ(At(1).raw[DS_SKEW_X], 0);
  EXPECT_EQ(zo_kesh_KESH_DrawStyle[DS_ALPHA], 1);
  EXPECT_EQ(zo_kesh_KESH_DrawStyle[DS_RED], 255);
  zo_kesh_ResetDraw();  // no skew left: no record
  EXPECT_EQ(zo_kesh_Sprtup, 2);

  // At the start of a list a skew is dropped without a record.
  zo_kesh_Sprtup = 0;
  zo_kesh_KESH_DrawStyle[DS_SKEW_Y] = 0.5f;
  zo_kesh_ResetDraw();
  EXPECT_EQ(zo_kesh_Sprtup, 0);
  EXPECT_EQ(zo_kesh_KESH_DrawStyle[DS_SKEW_Y], 0);
}

// --- The update: clear colour, rates, pause and function keys ------------------------------------

TEST_F(WorldTest, ClearColourIsClampedAndFadesOneSixteenthPerUpdate) {
  zo_kesh_SetCLSCol(300, -5, 128, 2);
  const Array<float>& s = zo_kesh_KESH_DrawStyle;
  EXPECT_EQ(s[DS_CLS_TARGET_RED], 255);
  EXPECT_EQ(s[DS_CLS_TARGET_RED + 1], 0);
  EXPECT_EQ(s[DS_CLS_TARGET_RED + 2], 128);
  EXPECT_EQ(s[DS_CLS_ALPHA], 1);
  zo_kesh_UpdateWorld();
  EXPECT_FLOAT_EQ(s[DS_CLS_RED], 255 * 0.0625f);
  zo_kesh_UpdateWorld();
  EXPECT_FLOAT_EQ(s[DS_CLS_RED], 255 * 0.0625f + (255 - 255 * 0.0625f) * 0.0625f);
  EXPECT_EQ(s[DS_CLS_RED + 1], 0);
}

TEST_F(WorldTest, RatesAreTakenOncePerSecond) {
  zo_kesh_KESH_Data[DATA_UPDATE_STAMP] = 1000;
  for (int i = 0; i < 59; ++i) {
    host->clock = 1000 + i * 16;
    zo_kesh_UpdateWorld();
  }
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_UPDATE_RATE], 0);
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_UPDATES_SO_FAR], 59);
  host->clock = 2000;
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_UPDATE_RATE], 60);
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_UPDATES_SO_FAR], 0);
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_UPDATE_STAMP], 2000);
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_TOTAL_UPDATES], 60);

  // The clock going backwards by a second counts as a second passed.
  host->clock = 500;
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_UPDATE_RATE], 1);

  zo_kesh_RenderWorld();
  host->clock = 1500;
  zo_kesh_RenderWorld();
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_RENDER_RATE], 2);
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_TOTAL_RENDERS], 2);
}

TEST_F(WorldTest, OutsideTheGameThePauseIsLifted) {
  zo_kesh_KESH_GameMode = GAMEMODE_PLAY;
  zo_kesh_KESH_Paused = 1;
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Paused, 1);
  zo_kesh_KESH_GameMode = GAMEMODE_MENU;
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Paused, 0);
  EXPECT_EQ(zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_SELECTION], 1);
}

TEST_F(WorldTest, FunctionKeysToggleOverlayAndScreenshotMode) {
  for (int press = 1; press <= 2; ++press) {
    Press(112);
    Release(112);
    Press(113);
    Release(113);
    zo_kesh_UpdateWorld();
    EndUpdate();
    const int expected = press == 1 ? 1 : 0;
    EXPECT_EQ(zo_kesh_KESH_DebugMode, expected);
    EXPECT_EQ(zo_kesh_KESH_Set[SET_DEBUG_MODE], expected);
    EXPECT_EQ(zo_kesh_KESH_ScreenshotMode, expected);
    EXPECT_EQ(zo_kesh_KESH_Set[SET_SCREENSHOT_MODE], expected);
  }
  zo_kesh_UpdateWorld();  // held keys without hits change nothing
  EXPECT_EQ(zo_kesh_KESH_DebugMode, 0);
}

TEST_F(WorldTest, F11SwitchesToTheDesktopAndBackToTheFirstWindow) {
  zo_app__desktopMode = (new c_DisplayMode)->m_new(1920, 1080);
  Press(122);
  zo_kesh_UpdateWorld();
  EndUpdate();
  EXPECT_EQ(zo_kesh_KESH_Fullscreen, 1);
  EXPECT_EQ(host->windowFlags, 1);
  EXPECT_EQ(zo_app_DeviceWidth(), 1920);
  EXPECT_EQ(zo_app_DeviceHeight(), 1080);
  Release(122);
  Press(122);
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Fullscreen, 0);
  EXPECT_EQ(host->windowFlags, 6);
  EXPECT_EQ(zo_app_DeviceWidth(), 640);
  EXPECT_EQ(zo_app_DeviceHeight(), 480);
  EXPECT_EQ(host->windowCalls, 2);
  zo_app__desktopMode = nullptr;
}

TEST_F(WorldTest, F4QuitsWithStatusZero) {
  Press(115);
  EXPECT_EXIT(zo_kesh_UpdateWorld(), ::testing::ExitedWithCode(0), "");
}

// --- The render: the virtual screen, the replay and the camera -----------------------------------

// Outside play a tall or a wide window keeps the short side of a 16:9 screen,
// so that the menus fit across it; play keeps the long side at 800. Each
// update measures the screen of the window as it is by the rule of its
// start, and the render replays the list on the screen of the rule it was
// drawn by, whatever the update changed.
TEST_F(WorldTest, UpdateAndRenderMeasureTheVirtualScreen) {
  struct Case {
    int w, h, mode, paused;
    float scale;
    int jw, jh;
  };
  const Case cases[] = {
      {1280, 720, GAMEMODE_MENU, 0, 1.6f, 800, 450},
      {1024, 768, GAMEMODE_MENU, 0, 1.28f, 800, 600},
      {600, 1000, GAMEMODE_MENU, 0, 1.25f, 480, 800},
      {640, 480, GAMEMODE_MENU, 0, 0.8f, 800, 600},
      {300, 900, GAMEMODE_MENU, 0, 300 / 450.0f, 450, 1350},
      {1200, 300, GAMEMODE_MENU, 0, 300 / 450.0f, 1800, 450},
      {1200, 300, GAMEMODE_PLAY, 1, 300 / 450.0f, 1800, 450},
      {1200, 300, GAMEMODE_PLAY, 0, 1.5f, 800, 200},
      {300, 900, GAMEMODE_PLAY, 0, 1.125f, 266, 800},
      {300, 900, GAMEMODE_START, 0, 1.125f, 266, 800},  // the first level's field fits play
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.mode << " paused " << c.paused);
    zo_kesh_KESH_GameMode = c.mode;
    zo_kesh_KESH_Paused = c.paused;
    host->width = c.w;
    host->height = c.h;
    zo_app_ValidateDeviceWindow(false);
    zo_kesh_Sprtup = 0;
    zo_kesh_UpdateWorld();
    EXPECT_FLOAT_EQ(zo_kesh_KESH_Scale, c.scale);
    EXPECT_EQ(zo_kesh_jscrw, c.jw);
    EXPECT_EQ(zo_kesh_jscrh, c.jh);
    EXPECT_EQ(zo_kesh_RealW, c.w);
    EXPECT_EQ(zo_kesh_WRealH, c.h);

    // The update leaves play, or starts it, before its list is published.
    zo_kesh_KESH_GameMode = c.mode == GAMEMODE_MENU ? GAMEMODE_START : GAMEMODE_MENU;
    RecordRects(16);
    zo_kesh_Buffer();
    zo_kesh_RenderWorld();
    EXPECT_FLOAT_EQ(zo_kesh_KESH_Scale, c.scale) << "the render";
    EXPECT_EQ(zo_kesh_jscrw, c.jw) << "the render";
    EXPECT_EQ(zo_kesh_jscrh, c.jh) << "the render";
  }
}

TEST_F(WorldTest, OrientationFollowsAtTheNextRender) {
  Device(600, 1000);
  EXPECT_EQ(zo_kesh_KESH_Orientation, 0);
  zo_kesh_RenderWorld();
  EXPECT_EQ(zo_kesh_KESH_Orientation, 1);
  Device(1280, 720);
  EXPECT_EQ(zo_kesh_KESH_Orientation, 1);
  zo_kesh_RenderWorld();
  EXPECT_EQ(zo_kesh_KESH_Orientation, 0);
}

TEST_F(WorldTest, RenderReplaysAtMost4999RecordsAndRaisesFrameCounts) {
  zo_kesh_Bufferup = 5001;
  zo_kesh_KESH_ImgD[5] = -2;
  zo_kesh_KESH_ImgD[120] = 0;
  zo_kesh_RenderWorld();
  EXPECT_EQ(zo_kesh_Bufferup, 4999);
  EXPECT_EQ(zo_kesh_KESH_Data[DATA_REPLAYED], 4999);
  EXPECT_EQ(zo_kesh_KESH_ImgD[5], 1);
  EXPECT_EQ(zo_kesh_KESH_ImgD[120], 0);
}

TEST_F(WorldTest, CameraCoversAnEighthOfTheDistancePerRender) {
  zo_kesh_aimx = 800;
  zo_kesh_aimy = -80;
  zo_kesh_RenderWorld();
  EXPECT_FLOAT_EQ(zo_kesh_scrx, 100);
  EXPECT_FLOAT_EQ(zo_kesh_KESH_ScrollX, -100);
  EXPECT_FLOAT_EQ(zo_kesh_scry, -10);
  zo_kesh_RenderWorld();
  EXPECT_FLOAT_EQ(zo_kesh_scrx, 187.5f);
}

// --- Pointer and pad -----------------------------------------------------------------------------

TEST_F(WorldTest, PointerIsInVirtualUnits) {
  Device(1280, 720);
  PointerDown(160, 80);
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_mdAll, 1);
  EXPECT_EQ(zo_kesh_mx, 100);
  EXPECT_EQ(zo_kesh_my, 50);
  EXPECT_EQ(zo_kesh_KESH_Touch[0], 1);  // the left button is touch 0 too
  EXPECT_FLOAT_EQ(zo_kesh_KESH_Touch[1], 100);
  EXPECT_EQ(zo_kesh_MouseIn(90, 40, 20, 20), 1);
  PointerUp();
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_mdAll, 0);
  EXPECT_EQ(zo_kesh_KESH_Touch[0], 0);
  EXPECT_EQ(zo_kesh_mPadcx, KESH_NO_POINTER);
  EXPECT_EQ(zo_kesh_mwx, KESH_NO_POINTER);
}

TEST_F(WorldTest, FirstDownTouchGivesThePointer) {
  Device(800, 600);
  input->p_TouchEvent(c_ZoGameEvent::TouchDown, 3, 30, 40);
  input->p_TouchEvent(c_ZoGameEvent::TouchDown, 5, 50, 60);
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Touch[30], 1);
  EXPECT_EQ(zo_kesh_KESH_Touch[50], 1);
  EXPECT_EQ(zo_kesh_mx, 30);
  EXPECT_EQ(zo_kesh_my, 40);

  // The console's touch pad is no screen pointer.
  zo_kesh_isOuya = 1;
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Touch[30], 0);
  EXPECT_EQ(zo_kesh_mdAll, 1);
  EXPECT_EQ(zo_kesh_mx, KESH_NO_POINTER);
}

TEST_F(WorldTest, VirtualPadFollowsThePointer) {
  Device(800, 600);
  PointerUp();
  zo_kesh_UpdateWorld();
  PointerDown(200, 300);
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_mPadcx, 200);
  EXPECT_EQ(zo_kesh_mPadx, 0);
  zo_kesh_UpdateWorld();  // held still
  EXPECT_EQ(zo_kesh_mPadx, 0);
  EXPECT_EQ(zo_kesh_msx, 0);

  input->p_MouseEvent(c_ZoGameEvent::MouseMove, 0, 296, 268);
  const int centres[] = {208, 216, 224, 232, 232};
  for (int centre : centres) {
    zo_kesh_UpdateWorld();
    EXPECT_EQ(zo_kesh_mPadx, 1);
    EXPECT_EQ(zo_kesh_mPadcx, centre);
  }
  EXPECT_FLOAT_EQ(zo_kesh_mPady, -0.5f);
  EXPECT_EQ(zo_kesh_mPadcy, 300);

  // Without mouse control the pad keeps its last deflection.
  zo_kesh_KESH_AllowMouseControl = 0;
  input->p_MouseEvent(c_ZoGameEvent::MouseMove, 0, 232, 300);
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_mPadx, 1);
  EXPECT_EQ(zo_kesh_msx, -64);
  PointerUp();
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_mPadx, 1);
}

// --- Settings, the rate overlay and allocation ---------------------------------------------------

TEST_F(WorldTest, VolumeSettingsAreClampedAndStoredBack) {
  zo_kesh_KESH_Set[SET_MUSIC_VOLUME] = 12;
  zo_kesh_KESH_Set[SET_SOUND_VOLUME] = -3;
  zo_kesh_UpdateWorld();
  EXPECT_EQ(zo_kesh_KESH_Set[SET_MUSIC_VOLUME], 10);
  EXPECT_EQ(zo_kesh_KESH_Set[SET_SOUND_VOLUME], 0);
}

TEST_F(WorldTest, SettingsAndOptions) {
  EXPECT_EQ(zo_kesh_SetSet(5, 42), 42);
  EXPECT_EQ(zo_kesh_SetSet(5, KESH_SET_READ), 42);
  EXPECT_EQ(zo_kesh_SetSet(250, 9), 0);
  EXPECT_EQ(zo_kesh_KESH_Set[250], 0);
  EXPECT_EQ(zo_kesh_SetSet(-1, 9), 0);

  zo_kesh_KESH_Set[30] = 5;
  zo_kesh_SetDefaults();
  const int normal[][2] = {{0, 7}, {1, 7}, {11, 1}, {12, 1}, {21, 0}, {22, 0}, {30, 5}};
  for (const auto& e : normal) EXPECT_EQ(zo_kesh_KESH_Set[e[0]], e[1]) << "setting " << e[0];

  zo_kesh_SetOUYA(1);
  EXPECT_EQ(zo_kesh_HasQuit, 1);
  EXPECT_EQ(zo_kesh_KESH_AllowMouseControl, 0);
  zo_kesh_SetDefaults();
  const int ouya[][2] = {{11, 0}, {12, 0}, {21, 5}};
  for (const auto& e : ouya) EXPECT_EQ(zo_kesh_KESH_Set[e[0]], e[1]) << "setting " << e[0];
}

TEST_F(WorldTest, RateOverlayIsDrawnWithTheFont) {
  UseFont();
  zo_kesh_KESH_DebugMode = 1;
  zo_kesh_KESH_Data[DATA_UPDATE_RATE] = 60;
  zo_kesh_KESH_Data[DATA_RENDER_RATE] = 59;
  zo_kesh_KESH_Data[DATA_REPLAYED] = 7;
  zo_kesh_Buffer();
  // "Update 60 - Render 59 (7 sprites)": 27 visible characters, published.
  EXPECT_EQ(zo_kesh_Bufferup, 27);
  const float* first = zo_kesh_KESH_Buffer.Data();
  EXPECT_EQ(first[KESH_REC_FRAME], 'U' - 32);
  EXPECT_EQ(first[DS_SCALE_X], 0.5f);
  EXPECT_FLOAT_EQ(first[KESH_REC_X], 16 + 12);
  EXPECT_FLOAT_EQ(first[KESH_REC_Y], 600 - 32 + 11);
}

TEST_F(WorldTest, AnUpdateAllocatesNoCollectedMemory) {
  UseFont();
  zo_kesh_KESH_DebugMode = 1;
  for (int i = 0; i < 20; ++i) zo_kesh_ThrowParticle(400, 300, 1 + i % 5, 3, i * 18.0f, 2);
  zo_kesh_Gimme(100, 300, 200, 1);
  const String text(u"Score 1234 \\n \u00acJ");
  const int before = gc_new_bytes;
  for (int update = 0; update < 3; ++update) {
    zo_kesh_Sprtup = 0;
    zo_kesh_ResetDraw();
    zo_kesh_UpdateWorld();
    zo_kesh_DrawImg(1, 10, 10, 3);
    zo_kesh_Text(100, 100, text, 1, 1, 0, 4);
    zo_kesh_Buffer();
    zo_kesh_RenderWorld();
  }
  EXPECT_EQ(gc_new_bytes, before);
}

}  // namespace
}  // namespace keshtest
