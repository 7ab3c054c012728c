// The host of the benchmarks: no window of its own to ask for its size, a
// clock from GLFW, data files from a folder of the benchmark's choosing, and
// a saved state that goes nowhere.
#pragma once

#include <GLFW/glfw3.h>

#include <string>

#include "graphics/device.h"
#include "graphics/graphics.h"
#include "host/data.h"
#include "host/glfw_game.h"

class BenchHost : public ZoGame {
 public:
  std::string dataDir;
  int width = 1280, height = 720;  // the window the benchmark opens

  int Millisecs() override { return static_cast<int>(glfwGetTime() * 1000); }
  int GetDeviceWidth() override { return width; }
  int GetDeviceHeight() override { return height; }
  String PathToFilePath(String path) override {
    const String prefix(DATA_URL_PREFIX);
    if (!path.StartsWith(prefix)) return String();
    return String(dataDir.c_str()) + String("/") + path.Slice(prefix.Length());
  }
  int SaveState(String) override { return 0; }
  String LoadState() override { return String(); }
};

// A window of width x height without depth or stencil buffers (llvmpipe's fast 2-D
// path) that leaves the input focus to other programs on the display, with
// the graphics device made in its context. Null when there is no display.
// The window is made and kept by a GLFW host, as the game's is, so that the
// device reads its size from the host rather than from the X server at every
// frame; the benchmark's own host still answers for clock, files and state.
inline gxtkGraphics* OpenBenchWindow(int width, int height) {
  if (!glfwInit()) return nullptr;
  glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
  ZoGame* benchHost = ZoGame::_game;
  auto* windowHost = new ZoGlfwGame;
  ZoGame::_game = benchHost;
  windowHost->SetSwapInterval(0);
  windowHost->SetDeviceWindow(width, height, 0);
  gxtkGraphics* device = new gxtkGraphics;
  zo_graphics_SetGraphicsDevice(device);
  return device;
}
