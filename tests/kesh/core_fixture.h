// Test support for the framework core: a host without a window whose clock
// and device size the test sets, a fresh input device driven by the test, and
// the framework's globals at their start values for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "host/input.h"
#include "kesh/kesh.h"

namespace keshtest {

// A host with no window: clock, device size and window requests belong to the test.
class ClockHost : public ZoGame {
 public:
  int clock = 1000;
  int width = 1280;
  int height = 720;
  int windowCalls = 0;
  int windowFlags = -1;
  // Data URLs map into this folder; every path opened is noted.
  std::string dataDir;
  std::vector<std::string> opened;

  int Millisecs() override { return clock; }
  int GetDeviceWidth() override { return width; }
  int GetDeviceHeight() override { return height; }
  void SetDeviceWindow(int w, int h, int flags) override {
    ++windowCalls;
    width = w;
    height = h;
    windowFlags = flags;
  }
  String PathToFilePath(String path) override;
};

// One decoded command record of the drawing list being built.
struct Command {
  int code;
  float slot, x, y, frame;
  const float* raw;
};

class CoreTest : public ::testing::Test {
 protected:
  static ClockHost* host;
  c_InputDevice* input = nullptr;

  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // --- the input device --------------------------------------------------------------------------
  void Press(int key);
  void Release(int key);
  void Stick(int pad, int stick, float x, float y);
  void PointerDown(float x, float y);
  void PointerUp();
  // Clears this update's key hits, as the end of an update does.
  void EndUpdate();

  // --- the device and the virtual screen ---------------------------------------------------------
  // Sets the device size and runs the framework's update bookkeeping, which
  // measures the virtual screen by the rule of the current mode.
  void Device(int w, int h);

  // --- the drawing list --------------------------------------------------------------------------
  static Command At(int record);
  // The records made since `from`, in order.
  static std::vector<Command> RecordsFrom(int from);
  // A font in slot 99 with 128 frames (no picture: only the layout matters).
  static void UseFont(int slot = 99);
};

}  // namespace keshtest
