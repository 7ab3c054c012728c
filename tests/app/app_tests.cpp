// The application layer without a window: registration of the application,
// the device size cache, the update bracket and the display-mode list, over a
// host whose answers the test sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/app.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "host/host.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

namespace {

// Stands in for the host: each answer the application layer asks for comes from a public field the
// test sets, and SetUpdateRate records its argument in rate.
class FakeHost : public ZoGame {
 public:
  std::vector<std::pair<int, int>> modes;
  bool hasDesktop = true;
  int desktopWidth = 1920, desktopHeight = 1080;
  int width = 640, height = 480;
  int rate = -1;

  Array<ZoDisplayMode*> GetDisplayModes() override {
    Array<ZoDisplayMode*> result(static_cast<int>(modes.size()));
    // Each mode is a new object built from modes in order, so duplicates reach the application
    // layer as they stand and any removing of them is its own.
    for (int i = 0; i < result.Length(); ++i) result[i] = Mode(modes[i].first, modes[i].second);
    return result;
  }
  ZoDisplayMode* GetDesktopMode() override { return hasDesktop ? Mode(desktopWidth, desktopHeight) : nullptr; }
  int GetDeviceWidth() override { return width; }
  int GetDeviceHeight() override { return height; }
  void SetUpdateRate(int hertz) override { rate = hertz; }

 private:
  static ZoDisplayMode* Mode(int w, int h) {
    ZoDisplayMode* mode = new ZoDisplayMode;
    mode->width = w;
    mode->height = h;
    return mode;
  }
};

// An application that records what its update saw of the input device.
class ProbeApp : public c_App {
 public:
  int updates = 0;
  int hitsSeen = -1;
  int p_OnUpdate() override {
    ++updates;
    // Read inside the update, so it shows only the hits counted for this update.
    hitsSeen = zo_input_KeyHit(KEY_SPACE);
    return 0;
  }
};

// A graphics device that reports a chosen render mode and draws nothing.
class ModeGraphics : public gxtkGraphics {
 public:
  int mode = kRenderFrame;
  int ends = 0;
  int BeginRender() override { return mode; }
  void EndRender() override { ++ends; }
  int SetAlpha(float) override { return 0; }
  int SetColor(float, float, float) override { return 0; }
  int SetBlend(int) override { return 0; }
  int SetScissor(int, int, int, int) override { return 0; }
  int SetMatrix(float, float, float, float, float, float) override { return 0; }
};

// An application that notes whether the drawing module was open while it rendered.
class RenderProbeApp : public c_App {
 public:
  int renders = 0;
  bool moduleOpen = false;
  int p_OnRender() override {
    ++renders;
    moduleOpen = zo_graphics_renderDevice != nullptr;
    return 0;
  }
};

class AppTest : public ::testing::Test {
 protected:
  static void StartValues() {
    zoInit_runtime();
    zoInit_host();
    zoInit_graphics();
    zoInit_app();
  }
  // Every test starts from the globals' start values; the host made last
  // (this test's) is the one zoInit_app installs.
  void SetUp() override {
    StartRuntime(StartValues);
    zoInit_host();
    zoInit_app();
  }
  // The host is a member of the fixture and ends with it, so the game global is cleared rather
  // than left pointing at it.
  void TearDown() override { zo_app__game = nullptr; }

  std::vector<std::pair<int, int>> Listed() {
    std::vector<std::pair<int, int>> sizes;
    for (c_DisplayMode* mode : zo_app__displayModes) sizes.emplace_back(mode->p_Width(), mode->p_Height());
    return sizes;
  }

  FakeHost host;
};

TEST_F(AppTest, TheApplicationRegistersItsDelegateAndASecondOneIsAnError) {
  ASSERT_EQ(zo_app__app, nullptr);
  ProbeApp* app = new ProbeApp;
  app->m_new();
  EXPECT_EQ(zo_app__app, app);
  ASSERT_NE(zo_app__delegate, nullptr);
  EXPECT_EQ(host.Delegate(), zo_app__delegate);
  EXPECT_EQ(zo_app__delegate->m_graphics, nullptr);

  // The second creation runs in a death-test child because the runtime error ends the process with
  // status 255. Standard output is pointed at standard error, where EXPECT_EXIT matches the
  // message.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        if (!std::freopen("/dev/null", "r", stdin)) std::abort();
        (new c_App)->m_new();
      },
      ::testing::ExitedWithCode(255), "Velk Runtime Error : App has already been created");
  // The refused attempt ran in the child, so this process still holds the first application.
  EXPECT_EQ(zo_app__app, app);
}

TEST_F(AppTest, TheUpdateBracketCountsHitsForOneUpdate) {
  ProbeApp* app = new ProbeApp;
  app->m_new();
  c_GameDelegate* delegate = zo_app__delegate;
  delegate->m_input = (new c_InputDevice)->m_new();
  zo_input_SetInputDevice(delegate->m_input);

  delegate->KeyEvent(c_ZoGameEvent::KeyDown, KEY_SPACE);
  // One KeyDown gives one hit in the first update and none in the second, so the bracket clears
  // hits after each update.
  delegate->UpdateGame();
  EXPECT_EQ(app->hitsSeen, 1);
  delegate->UpdateGame();
  EXPECT_EQ(app->hitsSeen, 0);
  EXPECT_EQ(app->updates, 2);
  EXPECT_EQ(zo_app_DeviceWidth(), 640);  // validated by the update
  zo_input_SetInputDevice(nullptr);
}

TEST_F(AppTest, TheRenderBracketFollowsTheDevicesMode) {
  RenderProbeApp* app = new RenderProbeApp;
  app->m_new();
  ModeGraphics* graphics = new ModeGraphics;
  zo_app__delegate->m_graphics = graphics;
  zo_graphics_SetGraphicsDevice(graphics);
  // Counts build up over the loop. The frame mode renders with the module open (1). The none mode
  // still calls OnRender but with the module closed (2). The loading mode skips OnRender.
  // EndRender runs in all three, hence ends of 3.
  const struct {
    int mode;
    int renders;
    bool moduleOpen;
  } cases[] = {{gxtkGraphics::kRenderFrame, 1, true},
               {gxtkGraphics::kRenderNone, 2, false},
               {gxtkGraphics::kRenderLoading, 2, false}};  // the loading hook instead
  for (const auto& c : cases) {
    graphics->mode = c.mode;
    app->moduleOpen = false;
    zo_app__delegate->RenderGame();
    EXPECT_EQ(app->renders, c.renders) << "mode " << c.mode;
    EXPECT_EQ(app->moduleOpen, c.moduleOpen) << "mode " << c.mode;
    EXPECT_EQ(zo_graphics_renderDevice, nullptr) << "mode " << c.mode;  // closed after the frame
  }
  EXPECT_EQ(graphics->ends, 3);
  zo_graphics_SetGraphicsDevice(nullptr);
}

TEST_F(AppTest, DeviceSizeChangesOnlyWhenValidated) {
  // The first validation reads the host's 640x480 into the cache; later host changes stay unseen
  // until SetDeviceWindow validates again.
  zo_app_ValidateDeviceWindow(false);
  EXPECT_EQ(zo_app_DeviceWidth(), 640);
  EXPECT_EQ(zo_app_DeviceHeight(), 480);
  host.width = 800;
  host.height = 500;
  EXPECT_EQ(zo_app_DeviceWidth(), 640);
  zo_app_SetDeviceWindow(800, 500, WINDOW_RESIZABLE | WINDOW_DECORATED);  // validates after changing the window
  EXPECT_EQ(zo_app_DeviceWidth(), 800);
  EXPECT_EQ(zo_app_DeviceHeight(), 500);
}

TEST_F(AppTest, DisplayModesKeepTheFirstOfEachSize) {
  // Duplicates are dropped in first-seen order; 600x800 stays since it differs from 800x600.
  host.modes = {{800, 600}, {640, 480}, {800, 600}, {1024, 768}, {640, 480}, {600, 800}};
  zo_app_EnumDisplayModes();
  const std::vector<std::pair<int, int>> expected = {{800, 600}, {640, 480}, {1024, 768}, {600, 800}};
  EXPECT_EQ(Listed(), expected);
  ASSERT_NE(zo_app_DesktopMode(), nullptr);
  EXPECT_EQ(zo_app_DesktopMode()->p_Width(), 1920);
  EXPECT_EQ(zo_app_DesktopMode()->p_Height(), 1080);

  host.modes.clear();
  zo_app_EnumDisplayModes();
  EXPECT_TRUE(Listed().empty());
}

TEST_F(AppTest, WithoutADesktopModeTheValidatedSizeStandsIn) {
  host.hasDesktop = false;
  zo_app_ValidateDeviceWindow(false);
  zo_app_EnumDisplayModes();
  EXPECT_EQ(zo_app_DesktopMode()->p_Width(), 640);
  EXPECT_EQ(zo_app_DesktopMode()->p_Height(), 480);
}

TEST_F(AppTest, ModuleFunctionsReachTheHost) {
  zo_app_SetUpdateRate(60);
  EXPECT_EQ(host.rate, 60);
  EXPECT_EQ(zo_app__updateRate, 60);
  // The date comes from the real clock, so only its length and a lower bound on the first field
  // are checked.
  EXPECT_EQ(zo_app_GetDate2().Length(), 7);
  EXPECT_GE(zo_app_GetDate2()[0], 2024);
  // EndApp ends the process with status 0, so it runs in a death-test child.
  EXPECT_EXIT(zo_app_EndApp(), ::testing::ExitedWithCode(0), "");
}

// The delegate passes keys to the device first; the close key then ends the
// program with status 0, and only on its KeyDown.
TEST_F(AppTest, CloseKeyEndsTheProgramAfterTheDeviceSawIt) {
  c_InputDevice* device = (new c_InputDevice)->m_new();
  zo_input_SetInputDevice(device);
  c_GameDelegate* gameDelegate = (new c_GameDelegate)->m_new();
  gameDelegate->m_input = device;
  // KeyUp and KeyChar of the close key do not end the program; the KeyChar still reaches the
  // device, which counts one character put.
  gameDelegate->KeyEvent(c_ZoGameEvent::KeyUp, KEY_CLOSE);
  gameDelegate->KeyEvent(c_ZoGameEvent::KeyChar, KEY_CLOSE);
  EXPECT_EQ(device->m_charPut, 1);
  EXPECT_EXIT(
      {
        if (!zo_app__app) (new c_App)->m_new();
        std::atexit([] {
          if (zo_input_KeyDown(KEY_CLOSE)) std::fputs("device saw the close key\n", stderr);
        });
        gameDelegate->KeyEvent(c_ZoGameEvent::KeyDown, KEY_CLOSE);
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "device saw the close key");
  zo_input_SetInputDevice(nullptr);
}

}  // namespace
