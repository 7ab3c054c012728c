// The application layer over the desktop host with a real window on an X
// display: the display-mode list the game is offered.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "app/app.h"
#include "host/host.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

namespace {

// Module initialisers handed to StartRuntime, with the runtime first, then the host, then the app.
void StartValues() {
  zoInit_runtime();
  zoInit_host();
  zoInit_app();
}

class DisplayTest : public ::testing::Test {
 protected:
  // Runs once per suite. Without a working glfwInit nothing here can make a window, so the suite
  // aborts instead of failing every test.
  static void SetUpTestSuite() {
    if (!glfwInit()) {
      std::fprintf(stderr, "these tests need an X display\n");
      std::abort();
    }
  }

  // The host exists before the runtime starts. The app module is initialised again after
  // StartRuntime returns, then a window of the first size is made, and one poll handles the events
  // it raised.
  void SetUp() override {
    host = new ZoVelkGame;
    StartRuntime(StartValues);
    zoInit_app();
    host->SetDeviceWindow(FIRST_WINDOW_WIDTH, FIRST_WINDOW_HEIGHT, FIRST_WINDOW_FLAGS);
    glfwPollEvents();
  }
  // Polling after the delete handles the events of the destroyed window before the next SetUp
  // makes a new one.
  void TearDown() override {
    delete host;
    glfwPollEvents();
  }

  ZoVelkGame* host = nullptr;
};

// After the app validates its window and lists the modes, each listed mode has a positive width
// and no width and height pair occurs twice. The desktop mode matches the primary monitor's
// current video mode and appears in the list exactly once.
TEST_F(DisplayTest, DisplayModesHaveNoDuplicateSizes) {
  Array<ZoDisplayMode*> modes = host->GetDisplayModes();
  ASSERT_GT(modes.Length(), 0);
  zo_app_ValidateDeviceWindow(false);
  zo_app_EnumDisplayModes();
  std::set<std::pair<int, int>> sizes;
  for (c_DisplayMode* mode : zo_app__displayModes) {
    EXPECT_GT(mode->p_Width(), 0);
    // std::set::insert reports false in .second when the pair is already present, which marks a
    // repeated size.
    EXPECT_TRUE(sizes.insert({mode->p_Width(), mode->p_Height()}).second) << "duplicate size";
  }
  const GLFWvidmode* desktop = glfwGetVideoMode(glfwGetPrimaryMonitor());
  EXPECT_EQ(zo_app_DesktopMode()->p_Width(), desktop->width);
  EXPECT_EQ(zo_app_DesktopMode()->p_Height(), desktop->height);
  // A set holds a key at most once, so a count of 1 means the desktop size is listed.
  EXPECT_EQ(sizes.count({desktop->width, desktop->height}), 1u);
}

}  // namespace
