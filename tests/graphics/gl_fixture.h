// A real GLFW window (640 x 480, no depth or stencil buffer) whose OpenGL
// context the graphics device renders into, made the way the host makes its
// windows: every new window counts as a new context in glfwGraphicsSeq.
#pragma once

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/device.h"
#include "graphics/graphics.h"

namespace gltest {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Opens (or re-opens) the test window and makes its context current.
GLFWwindow* OpenWindow();
void CloseWindow();

// Prepares the runtime and the drawing module once per test program.
void InitRuntime();

// Pixels of the back buffer as 0xAARRGGBB, top row first.
class Pixels {
 public:
  Pixels(gxtkGraphics* device, int x, int y, int w, int h);
  uint32_t At(int x, int y) const { return data_[y * w_ + x]; }
  uint32_t Rgb(int x, int y) const { return At(x, y) & 0xffffffu; }

 private:
  int w_;
  std::vector<uint32_t> data_;
};

// An array of the given floats.
Array<float> Floats(std::initializer_list<float> values);

// FNV-1a over the RGB of every pixel of the window: a check that a drawing
// keeps every pixel as it is, not only those a test looks at.
uint64_t WindowHash(gxtkGraphics* device);

// A test case with a window and a fresh device in its first frame.
class DeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  gxtkGraphics* device = nullptr;
};

}  // namespace gltest
