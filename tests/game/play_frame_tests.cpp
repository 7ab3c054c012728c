// Whole frames of the game, drawn into a real 1280 x 720 window from the
// build's own data with a clock the test keeps, read back and hashed: the
// title menu after loading, and a busy moment of play (Hard, level 11, a
// mummy on every free cell, 250 particles turning, the hero walking). Every
// pixel counts, so any change in how the engine draws shows up here (a change
// of the pictures that is meant shows its new hashes in the failure); so do
// the draw calls each frame takes.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/application.h"
#include "game/level.h"
#include "game/program.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "host/host.h"
#include "kesh/kesh.h"
#include "tests/game/unserved_score_server.h"
#include "tests/support/start_runtime.h"
#include "tests/support/test_window.h"
#include "tests/support/window_hash.h"

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int UPDATE_MS = 16;
constexpr int LOAD_STEPS = 61;
constexpr int MENU_SETTLE_UPDATES = 120;  // the title slides in
constexpr int HARD = 3;
constexpr int LEVEL_11 = 10;  // the level counter before the new level
constexpr int KEY_RIGHT = 39;
constexpr int WALK_UPDATES = 25;

// A host with the build's data folder, a clock the test moves and no saved state.
class FrameHost : public ZoGame {
 public:
  int clock = 1000;
  int Millisecs() override { return clock; }
  int GetDeviceWidth() override { return WIDTH; }
  int GetDeviceHeight() override { return HEIGHT; }
  String PathToFilePath(String path) override {
    const String prefix(DATA_URL_PREFIX);
    if (!path.StartsWith(prefix)) return String();
    return String(LL_BINARY_DIR "/data/") + path.Slice(prefix.Length());
  }
  int SaveState(String) override { return 0; }
  String LoadState() override { return String(); }
};

class PlayFrame : public ::testing::Test {
 protected:
  static FrameHost* host;
  static gxtkGraphics* device;
  static c_MyGame* game;

  // The program's start-up and its loading screen, once for the suite.
  static void SetUpTestSuite() {
    UseUnservedScoreServer();
    StartRuntime([] {
      host = new FrameHost;
      zoInit();
      zo_input_SetInputDevice((new c_InputDevice)->m_new());
      zo_app_ValidateDeviceWindow(false);
    });
    ASSERT_TRUE(glfwInit()) << "these tests need an X display (xvfb-run)";
    GLFWwindow* window = OpenTestWindow(WIDTH, HEIGHT, "play frame test");
    ASSERT_NE(window, nullptr);
    ++glfwGraphicsSeq;
    glfwMakeContextCurrent(window);
    device = new gxtkGraphics;
    zo_graphics_SetGraphicsDevice(device);
    game = new c_MyGame;
    game->p_OnCreate();
    for (int step = 0; step < LOAD_STEPS; ++step) Update();
  }

  static void Update() {
    host->clock += UPDATE_MS;
    game->p_OnUpdate();
  }

  // One render as the host runs it, and the hash of the whole window; the
  // draw calls it took go to drawCalls.
  static uint64_t RenderAndHash(int64_t* drawCalls) {
    const int64_t before = gxtkGraphics::drawCallCount;
    device->BeginRender();
    zo_graphics_BeginRender(WIDTH, HEIGHT);
    game->p_OnRender();
    zo_graphics_EndRender();
    const uint64_t hash = WindowHash(device, WIDTH, HEIGHT);
    device->EndRender();
    *drawCalls = gxtkGraphics::drawCallCount - before;
    return hash;
  }
};

FrameHost* PlayFrame::host = nullptr;
gxtkGraphics* PlayFrame::device = nullptr;
c_MyGame* PlayFrame::game = nullptr;

// One test, so that the second frame always follows the same first one: the
// level is generated from the clock.
TEST_F(PlayFrame, TitleMenuThenABusyMomentOfPlay) {
  for (int i = 0; i < MENU_SETTLE_UPDATES; ++i) Update();
  int64_t drawCalls = 0;
  EXPECT_EQ(RenderAndHash(&drawCalls), 635243416362452723u) << "the title menu";
  EXPECT_EQ(drawCalls, 7) << "the title menu";

  zo_kesh_KESH_GameType = HARD;
  game->p_GotoGame();
  zo_kesh_plr[PLR_LEVEL] = LEVEL_11;
  game->p_NewLevel();
  const int w = static_cast<int>(zo_kesh_plr[PLR_GRID_W]);
  const int h = static_cast<int>(zo_kesh_plr[PLR_GRID_H]);
  for (int x = 1; x < w; ++x)
    for (int y = 1; y < h; ++y)
      if (zo_kesh_grid[GridCell(x, y) + GRID_TYPE] == CELL_FLOOR) game->p_SpawnMummy(x, y);
  for (int slot = 0; slot < KESH_PART_RING; ++slot) {
    float* p = zo_kesh_part.Data() + PART_STRIDE * slot;
    p[PART_KIND] = static_cast<float>(1 + slot % 5);
    p[PART_X] = static_cast<float>(100 + (slot * 37) % 600);
    p[PART_Y] = static_cast<float>(50 + (slot * 53) % 350);
    p[PART_DX] = 0.25f * static_cast<float>(slot % 7 - 3);
    p[PART_DY] = -0.5f;
    p[PART_SPIN] = static_cast<float>(slot % 11) - 5.5f;
    p[PART_LIFE] = 1;
    p[PART_AUX] = static_cast<float>(slot % 16);
    p[PART_COLOUR] = static_cast<float>(slot % 10);
  }
  zo_kesh_Gimme(250, 400, 200, 1);
  zo_input_device->p_KeyEvent(c_ZoGameEvent::KeyDown, KEY_RIGHT);
  for (int i = 0; i < WALK_UPDATES; ++i) Update();
  zo_input_device->p_KeyEvent(c_ZoGameEvent::KeyUp, KEY_RIGHT);
  ASSERT_EQ(zo_kesh_KESH_GameMode, 10) << "still playing";
  EXPECT_EQ(RenderAndHash(&drawCalls), 16316856606112966294u) << "play";
  EXPECT_EQ(drawCalls, 6) << "play";
}

}  // namespace
