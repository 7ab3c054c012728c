// Processor cost of building and submitting sprites. Mesa's no-op driver
// (GALLIUM_NOOP=1, set here before the first context) accepts and discards
// every OpenGL call, so the figures leave out the rasteriser's work.
// Run under an X server: xvfb-run -a build/bench/graphics_render_bench
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/device.h"
#include "graphics/graphics.h"
#include "host/glfw_game.h"
#include "runtime/gc.h"
#include "tests/support/start_runtime.h"

namespace {

constexpr int kSpriteCount = 20000;
constexpr int kFrameQuads = 1000;
constexpr int kFrameTextureRuns = 60;
constexpr int kTextureCount = 8;
constexpr int kSheetSize = 64;
constexpr int kFrameSize = 16;

struct Scene {
  gxtkGraphics* device = nullptr;
  std::vector<c_Image*> images;
};

gxtkSurface* Sheet() {
  const size_t bytes = static_cast<size_t>(kSheetSize) * kSheetSize * 4;
  auto* data = static_cast<unsigned char*>(std::malloc(bytes));
  std::memset(data, 0xff, bytes);
  auto* surface = new gxtkSurface;
  surface->SetData(data, kSheetSize, kSheetSize, 4);
  return surface;
}

Scene& TheScene() {
  static Scene scene = [] {
    Scene s;
    setenv("GALLIUM_NOOP", "1", 1);
    if (!glfwInit()) std::abort();
    // The game's own window: the host makes it and keeps its size.
    auto* host = new ZoGlfwGame;
    host->SetDeviceWindow(FIRST_WINDOW_WIDTH, FIRST_WINDOW_HEIGHT, FIRST_WINDOW_FLAGS);
    StartRuntime(zoInit_graphics);
    s.device = new gxtkGraphics;
    zo_graphics_SetGraphicsDevice(s.device);
    for (int i = 0; i < kTextureCount; ++i) {
      auto* image = (new c_Image)->m_new();
      image->p_Init2(Sheet(), 0, 0, kFrameSize, kFrameSize, 16, c_Image::m_MidHandle, nullptr, 0, 0, kSheetSize,
                     kSheetSize);
      s.images.push_back(image);
    }
    return s;
  }();
  return scene;
}

void BeginFrame(Scene& s) {
  s.device->BeginRender();
  zo_graphics_BeginRender(s.device->Width(), s.device->Height());
}

void EndFrame(Scene& s) {
  zo_graphics_EndRender();
  s.device->EndRender();
}

// The frame bracket alone (device and module set-up, the last submission):
// subtract it from a whole frame to get the cost of the draws in it.
void BM_EmptyFrame(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    BeginFrame(s);
    EndFrame(s);
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

// 20 000 turned, scaled and tinted sprites of one texture through the drawing module.
void BM_SpritesOneTexture(benchmark::State& state) {
  Scene& s = TheScene();
  c_Image* image = s.images[0];
  const int64_t callsBefore = gxtkGraphics::drawCallCount;
  for (auto _ : state) {
    BeginFrame(s);
    for (int i = 0; i < kSpriteCount; ++i) {
      zo_graphics_SetColor(static_cast<float>(i & 255), 128, 255);
      zo_graphics_DrawImage2(image, static_cast<float>(i % 640), static_cast<float>(i % 480),
                             static_cast<float>(i % 360), 1.5f, 1.5f, i & 15);
    }
    EndFrame(s);
  }
  state.SetItemsProcessed(state.iterations() * kSpriteCount);
  state.counters["draw_calls_per_frame"] = benchmark::Counter(
      static_cast<double>(gxtkGraphics::drawCallCount - callsBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SpritesOneTexture)->Unit(benchmark::kMicrosecond);

// The same without turning: positions and frames only (the common sprite).
void BM_SpritesOneTextureUnrotated(benchmark::State& state) {
  Scene& s = TheScene();
  c_Image* image = s.images[0];
  for (auto _ : state) {
    BeginFrame(s);
    for (int i = 0; i < kSpriteCount; ++i) {
      zo_graphics_DrawImage2(image, static_cast<float>(i % 640), static_cast<float>(i % 480), 0, 1, 1, i & 15);
    }
    EndFrame(s);
  }
  state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_SpritesOneTextureUnrotated)->Unit(benchmark::kMicrosecond);

// The device alone: a matrix and a source rectangle per sprite, as the
// drawing module hands them over.
void BM_DeviceSpritesOneTexture(benchmark::State& state) {
  Scene& s = TheScene();
  gxtkSurface* surface = s.images[0]->m_surface;
  for (auto _ : state) {
    BeginFrame(s);
    for (int i = 0; i < kSpriteCount; ++i) {
      s.device->SetMatrix(1, 0, 0, 1, static_cast<float>(i % 640), static_cast<float>(i % 480));
      s.device->DrawSurface2(surface, 0, 0, (i & 3) * kFrameSize, 0, kFrameSize, kFrameSize);
    }
    EndFrame(s);
  }
  state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_DeviceSpritesOneTexture)->Unit(benchmark::kMicrosecond);

// The same sprites through the drawing module with every batch dropped
// before it is full, so that nothing reaches OpenGL: the cost of our own code.
void BM_SpritesWithoutSubmission(benchmark::State& state) {
  Scene& s = TheScene();
  c_Image* image = s.images[0];
  for (auto _ : state) {
    BeginFrame(s);
    for (int i = 0; i < kSpriteCount; ++i) {
      if (s.device->batchCount == gxtkGraphics::kMaxVertices) s.device->batchCount = 0;
      zo_graphics_DrawImage2(image, static_cast<float>(i % 640), static_cast<float>(i % 480), 0, 1, 1, i & 15);
    }
    s.device->batchCount = 0;
    EndFrame(s);
  }
  state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_SpritesWithoutSubmission)->Unit(benchmark::kMicrosecond);

// A game frame: about 1000 quads in 60 runs over 8 textures, with a few
// untextured rectangles between the runs, as a maze screen draws them.
void BM_GameFrame(benchmark::State& state) {
  Scene& s = TheScene();
  const int perRun = kFrameQuads / kFrameTextureRuns;
  const int64_t callsBefore = gxtkGraphics::drawCallCount;
  int quads = 0;
  for (auto _ : state) {
    BeginFrame(s);
    quads = 0;
    for (int run = 0; run < kFrameTextureRuns; ++run) {
      c_Image* image = s.images[run % kTextureCount];
      for (int i = 0; i < perRun; ++i, ++quads) {
        zo_graphics_DrawImage2(image, static_cast<float>((i * 37) % 640), static_cast<float>((run * 8) % 480),
                               (run & 3) ? 0.0f : 45.0f, 1, 1, i & 15);
      }
      if (run % 10 == 0) {
        zo_graphics_SetAlpha(0.5f);
        zo_graphics_DrawRect(0, 0, 640, 8);
        zo_graphics_SetAlpha(1);
        ++quads;
      }
    }
    EndFrame(s);
  }
  state.SetItemsProcessed(state.iterations() * quads);
  state.counters["quads_per_frame"] = quads;
  state.counters["draw_calls_per_frame"] = benchmark::Counter(
      static_cast<double>(gxtkGraphics::drawCallCount - callsBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
