// The host of the benchmarks: no window of its own to ask for its size, a
// clock from GLFW, data files from a folder of the benchmark's choosing, and
// a saved state that goes nowhere.
#pragma once

#include <GLFW/glfw3.h>

#include <cstdio>
#include <string>

#include "graphics/surface.h"
#include "host/data.h"
#include "host/glfw_game.h"

class BenchHost : public ZoGame {
 public:
  std::string dataDir;

  int Millisecs() override { return static_cast<int>(glfwGetTime() * 1000); }
  int GetDeviceWidth() override { return 1280; }
  int GetDeviceHeight() override { return 720; }
  String PathToFilePath(String path) override {
    const String prefix(DATA_URL_PREFIX);
    if (!path.StartsWith(prefix)) return String();
    return String(dataDir.c_str()) + String("/") + path.Slice(prefix.Length());
  }
  unsigned char* LoadImageData(String path, int* width, int* height, int* depth) override {
    FILE* file = OpenFile(path, String("rb"));
    if (!file) return nullptr;
    unsigned char* pixels = gxtkDecodeImage(file, width, height, depth);
    std::fclose(file);
    return pixels;
  }
  int SaveState(String) override { return 0; }
  String LoadState() override { return String(); }
};
