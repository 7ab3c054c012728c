// The framework's frame pipeline on a full game frame of about 1500 records
// (a 25 x 25 board with blocks, sprites, 250 particles and text):
//   - recording: the cost per command of one update's drawing, and of a bare
//     image command;
//   - replay: the render's cost per record into a real window (run under
//     xvfb-run; GALLIUM_NOOP=1 leaves out the software rasteriser);
//   - allocation: heap blocks (malloc, and so operator new) and collected
//     bytes taken by one whole update, which must both be 0.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" env GALLIUM_NOOP=1 LP_NUM_THREADS=1
//     build/bench/kesh_bench --benchmark_min_time=0.2
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "audio/audio.h"
#include "bench/support/bench_host.h"
#include "bench/support/framework_start.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "host/data.h"
#include "kesh/kesh.h"
#include "runtime/runtime.h"
#include "tests/support/heap_counter.h"
#include "tests/support/start_runtime.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr int BOARD = 25;
constexpr float CELL = 24;
constexpr int SPRITES = 150;
constexpr int GLYPH_LINES = 5;

BenchHost* g_host = nullptr;
gxtkGraphics* g_device = nullptr;

void WriteSheet(const std::string& path, int w, int h) {
  std::string pixels(static_cast<size_t>(w) * h * 4, '\0');
  for (int i = 0; i < w * h; ++i) {
    pixels[4 * i] = static_cast<char>(i * 7);
    pixels[4 * i + 1] = static_cast<char>(i * 13);
    pixels[4 * i + 2] = static_cast<char>(i * 29);
    pixels[4 * i + 3] = static_cast<char>((i % 5) ? 255 : 0);
  }
  stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4);
}

// The data folder with the sheets a frame draws from.
std::string MakeData() {
  char pattern[] = "/tmp/kesh-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  mkdir((dir + "/523").c_str(), 0755);
  mkdir((dir + "/common").c_str(), 0755);
  WriteSheet(dir + "/523/floor.png", 7 * 32, 7 * 32);
  WriteSheet(dir + "/523/bob.png", 8 * 32, 4 * 32);
  WriteSheet(dir + "/common/part-shapefull.png", 4 * 32, 4 * 32);
  WriteSheet(dir + "/common/parts_shape.png", 4 * 32, 4 * 32);
  WriteSheet(dir + "/common/parts_smoke.png", 4 * 32, 4 * 32);
  WriteSheet(dir + "/common/bandwidth.png", 16 * 64, 8 * 64);
  return dir;
}

void LoadSlots() {
  zo_kesh_LoadImg(5, String("floor"), 32, 32, 49);
  zo_kesh_LoadImg(2, String("bob"), 32, 32, 32);
  zo_kesh_LoadImg(70, String("part-shapefull"), 32, 32, 16);
  zo_kesh_LoadImg(71, String("parts_shape"), 32, 32, 16);
  zo_kesh_LoadImg(72, String("parts_smoke"), 32, 32, 16);
  zo_kesh_LoadFont(99, String("bandwidth"));
}

// The framework as the game starts it; a window when a display is there.
void Start() {
  if (g_host) return;
  g_host = StartBenchFramework();
  zo_kesh_KESH_GameNum = 523;
  zo_kesh_SetDefaults();
  zo_kesh_SetCLSCol(0, 0, 0, 1);
  g_host->dataDir = MakeData();
  g_device = OpenBenchWindow(1280, 720);
  if (g_device) {
    LoadSlots();
  } else {
    // No display: frame counts only, so that recording still reduces frames.
    const int slots[][2] = {{5, 49}, {2, 32}, {70, 16}, {71, 16}, {72, 16}, {99, 128}};
    for (const auto& s : slots) zo_kesh_KESH_ImgD[s[0]] = s[1];
    zo_kesh_KESH_Font = 99;
  }
  std::filesystem::remove_all(g_host->dataDir);  // the slots hold what they need
}

// Keeps all 250 particles alive and spread over the screen.
void FillParticles() {
  for (int slot = 0; slot < KESH_PART_RING; ++slot) {
    float* p = zo_kesh_part.Data() + PART_STRIDE * slot;
    p[PART_KIND] = static_cast<float>(1 + slot % 5);
    p[PART_X] = static_cast<float>(100 + (slot * 37) % 600);
    p[PART_Y] = static_cast<float>(50 + (slot * 53) % 350);
    p[PART_DX] = 0.5f;
    p[PART_DY] = -0.5f;
    p[PART_LIFE] = 1;
    p[PART_AUX] = static_cast<float>(slot % 16);
    p[PART_COLOUR] = static_cast<float>(slot % 10);
  }
}

const String kLines[GLYPH_LINES] = {
    String("SCORE 0012345"),
    String("LEVEL 7   LIVES 3"),
    String("Lantern Lou"),
    String("the Shifting Crypt"),
    String(u"Press \u00acJ to drop a bomb"),
};

// One update of a busy game screen, published.
void Update() {
  zo_kesh_Sprtup = 0;
  zo_kesh_ResetDraw();
  zo_kesh_UpdateWorld();
  for (int y = 0; y < BOARD; ++y) {
    for (int x = 0; x < BOARD; ++x) {
      zo_kesh_DrawImg(5, 100 + x * CELL, 20 + y * CELL, (x * 7 + y) % 49);
      if ((x + y) % 2 == 0) zo_kesh_DrawImg(5, 100 + x * CELL, 20 + y * CELL, 1 + (x + y) % 7);
    }
  }
  for (int i = 0; i < SPRITES; ++i) {
    zo_kesh_SetRot(static_cast<float>(i * 6));
    zo_kesh_DrawImg(2, 120 + (i % 20) * 24.0f, 40 + (i / 20) * 80.0f, i % 32);
  }
  zo_kesh_ResetDraw();
  zo_kesh_SetSize(0.4f);
  for (int i = 0; i < GLYPH_LINES; ++i) zo_kesh_Text(20, 20 + i * 30.0f, kLines[i], 0, 0, 0, 0);
  zo_kesh_Blend(3);
  zo_kesh_Rect(0, 0, 800, 450, 0, 0);
  zo_kesh_Blend(1);
  zo_kesh_Buffer();
}

void BM_RecordImageCommand(benchmark::State& state) {
  Start();
  zo_kesh_ResetDraw();
  for (auto _ : state) {
    zo_kesh_Sprtup = 0;
    for (int i = 0; i < 5000; ++i) zo_kesh_DrawImg(5, static_cast<float>(i), 10, i);
    benchmark::DoNotOptimize(zo_kesh_KESH_Draw.Data());
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_RecordImageCommand);

void BM_UpdateFrame(benchmark::State& state) {
  Start();
  int records = 0;
  for (auto _ : state) {
    FillParticles();
    Update();
    records = zo_kesh_Bufferup;
  }
  state.counters["records"] = records;
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_UpdateFrame);

void BM_ReplayFrame(benchmark::State& state) {
  Start();
  if (!g_device) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  FillParticles();
  Update();
  long blocks = 0;
  for (auto _ : state) {
    g_device->BeginRender();
    zo_graphics_BeginRender(zo_app_DeviceWidth(), zo_app_DeviceHeight());
    const long before = heap_blocks();
    zo_kesh_RenderWorld();
    blocks += heap_blocks() - before;
    zo_graphics_EndRender();
    g_device->EndRender();
  }
  state.counters["records"] = zo_kesh_Bufferup;
  // Blocks taken during the replay itself (the OpenGL driver's included).
  state.counters["heap_blocks_per_render"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * zo_kesh_Bufferup);
}
BENCHMARK(BM_ReplayFrame);

// Heap blocks and collected bytes taken by whole updates (text, the rate
// overlay and score numbers included): both must stay 0.
void BM_UpdateAllocations(benchmark::State& state) {
  Start();
  zo_kesh_KESH_DebugMode = 1;
  zo_kesh_Gimme(250, 400, 200, 1);
  long blocks = 0;
  long collected = 0;
  for (auto _ : state) {
    FillParticles();
    const long heapBefore = heap_blocks();
    const int gcBefore = gc_new_bytes;
    Update();
    blocks += heap_blocks() - heapBefore;
    collected += gc_new_bytes - gcBefore;
  }
  zo_kesh_KESH_DebugMode = 0;
  state.counters["heap_blocks_per_update"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
  state.counters["gc_bytes_per_update"] = static_cast<double>(collected) / static_cast<double>(state.iterations());
  if (blocks != 0 || collected != 0) state.SkipWithError("an update allocated");
}
BENCHMARK(BM_UpdateAllocations);

}  // namespace
