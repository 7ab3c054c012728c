/*
 * Gives the graphics tests one shared GLFW window, a runtime started once, and read-back of the
 * back buffer. DeviceTest::SetUpTestSuite starts the runtime and opens the window only when no
 * context is current. SetUp then gives each test a new device, installed as the drawing module's
 * device, in a first frame with known state. TearDown ends that frame on the device and then in
 * the module. g_window holds the single open window.
 */
#include "tests/graphics/gl_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/glfw_game.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "tests/support/start_runtime.h"
#include "tests/support/test_window.h"
#include "tests/support/window_hash.h"

namespace gltest {

namespace {

GLFWwindow* g_window = nullptr;

// The X server may refuse a connection for a moment while many test
// programs connect at once.
bool InitGlfw() {
  constexpr int kAttempts = 20;
  constexpr auto kPause = std::chrono::milliseconds(100);
  // Up to 20 tries 100 ms apart, so about two seconds before giving up.
  for (int i = 0; i < kAttempts; ++i) {
    if (glfwInit()) return true;
    std::this_thread::sleep_for(kPause);
  }
  return false;
}

void PrintGlfwError(int error, const char* description) {
  std::fprintf(stderr, "GLFW error %d: %s\n", error, description);
}

}  // namespace

GLFWwindow* OpenWindow() {
  glfwSetErrorCallback(PrintGlfwError);
  if (!InitGlfw()) {
    ADD_FAILURE() << "glfwInit failed: these tests need an X display (xvfb-run)";
    std::abort();
  }
  // Re-opening destroys the previous window first, so g_window never leaves one behind.
  CloseWindow();
  g_window = OpenTestWindow(kWidth, kHeight, "graphics test");
  if (!g_window) {
    ADD_FAILURE() << "glfwCreateWindow failed";
    std::abort();
  }
  ++glfwGraphicsSeq;
  glfwMakeContextCurrent(g_window);
  // Interval 0 keeps buffer swaps from waiting for the display.
  glfwSwapInterval(0);
  return g_window;
}

void CloseWindow() {
  if (!g_window) return;
  glfwMakeContextCurrent(nullptr);
  glfwDestroyWindow(g_window);
  g_window = nullptr;
}

void InitRuntime() { StartRuntime(zoInit_graphics); }

Pixels::Pixels(gxtkGraphics* device, int x, int y, int w, int h) : w_(w), data_(static_cast<size_t>(w) * h) {
  Array<int> pixels(w * h);
  // Reads the rectangle with offset 0 and a row pitch of w, so row r starts at index r * w.
  device->ReadPixels(pixels, x, y, w, h, 0, w);
  for (int i = 0; i < w * h; ++i) data_[i] = static_cast<uint32_t>(pixels[i]);
}

Array<float> Floats(std::initializer_list<float> values) {
  Array<float> a(static_cast<int>(values.size()));
  int i = 0;
  for (float v : values) a[i++] = v;
  return a;
}

uint64_t WindowHash(gxtkGraphics* device) { return WindowHash(device, kWidth, kHeight); }

void DeviceTest::SetUpTestSuite() {
  InitRuntime();
  // A window some test already re-opened stays current and is reused.
  if (!glfwGetCurrentContext()) OpenWindow();
}

void DeviceTest::SetUp() {
  device = new gxtkGraphics;
  zo_graphics_SetGraphicsDevice(device);
  device->BeginRender();
  device->SetColor(255, 255, 255);
  device->SetAlpha(1);
  device->SetBlend(0);
  // White, opaque, blend 0, an unclipped scissor and a black clear give every test the same
  // starting pixels.
  device->SetScissor(0, 0, device->Width(), device->Height());
  device->Cls(0, 0, 0);
}

void DeviceTest::TearDown() {
  device->EndRender();
  zo_graphics_EndRender();
}

}  // namespace gltest
