// The worst case of play: Hard, level 11, 21 mummies placed by the level and
// the other 30 slots filled as if released from blocks, 250 live particles,
// the distance field being rebuilt; the game's real data.
//   - one update of play (c_MyGame::p_OnUpdate, as the host calls it);
//   - its replay into a real window, with the draw calls it takes (run under
//     xvfb-run; GALLIUM_NOOP=1 leaves out the software rasteriser);
//   - heap blocks and collected bytes one update of play takes: both must be 0.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" env GALLIUM_NOOP=1 LP_NUM_THREADS=1
//     build/bench/game_bench --benchmark_min_time=0.2
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/audio.h"
#include "bench/support/bench_host.h"
#include "game/application.h"
#include "game/level.h"
#include "game/program.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "host/host.h"
#include "kesh/kesh.h"
#include "runtime/runtime.h"
#include "tests/support/heap_counter.h"
#include "tests/support/start_runtime.h"

namespace {

constexpr int HARD = 3;
constexpr int WORST_LEVEL = 10;  // generated as level 11: 21 mummies
constexpr int LOAD_STEPS = 61;

BenchHost* g_host = nullptr;
gxtkGraphics* g_device = nullptr;
c_MyGame* g_game = nullptr;

float& Obj(int slot, int column) { return zo_kesh_obj[ObjSlot(slot) + column]; }

// Every particle slot alive, spread over the board.
void FillParticles() {
  for (int slot = 0; slot < KESH_PART_RING; ++slot) {
    float* p = zo_kesh_part.Data() + PART_STRIDE * slot;
    p[PART_KIND] = static_cast<float>(1 + slot % 5);
    p[PART_X] = static_cast<float>(100 + (slot * 37) % 600);
    p[PART_Y] = static_cast<float>(50 + (slot * 53) % 450);
    p[PART_LIFE] = 1;
    p[PART_COLOUR] = static_cast<float>(slot % 10);
  }
}

// The game started and loaded as the program does, with a window when a
// display is there.
void Start() {
  if (g_host) return;
  StartRuntime([] {
    g_host = new BenchHost;
    g_host->dataDir = LL_BINARY_DIR "/data";
    zoInit();
    zo_input_SetInputDevice((new c_InputDevice)->m_new());
    zo_app_ValidateDeviceWindow(false);
  });
  g_device = OpenBenchWindow(1280, 720);
  g_game = new c_MyGame;
  g_game->p_OnCreate();
  for (int step = 0; step < LOAD_STEPS; ++step) g_game->p_OnUpdate();
  if (!g_device) zo_kesh_KESH_Font = 99;  // lay text out even without the font's pixels
  zo_kesh_jscrw = 800;
  zo_kesh_jscrh = 450;
}

// Hard, level 11, every mummy slot in use and walking, 250 particles.
void WorstCase() {
  zo_kesh_KESH_GameType = HARD;
  zo_kesh_KESH_GameMode = 10;
  zo_kesh_KESH_Loader = 0;
  zo_kesh_KESH_EndofGame = 0;
  zo_kesh_KESH_Paused = 0;
  g_game->p_GotoGame();
  zo_kesh_plr[PLR_LEVEL] = WORST_LEVEL;
  g_game->p_NewLevel();
  zo_kesh_StopTune();
  const int w = static_cast<int>(zo_kesh_plr[PLR_GRID_W]);
  const int h = static_cast<int>(zo_kesh_plr[PLR_GRID_H]);
  for (int x = 1; x < w; ++x)
    for (int y = 1; y < h; ++y)
      if (zo_kesh_grid[GridCell(x, y) + GRID_TYPE] == CELL_FLOOR) g_game->p_SpawnMummy(x, y);
  for (int s = 0; s < MUMMY_SLOTS; ++s) Obj(s, OBJ_WAIT) = 0;
  FillParticles();
}

// Keeps the worst case going: the hero protected and alive, particles full.
void KeepBusy() {
  zo_kesh_plr[PLR_LIVES] = 3;
  zo_kesh_plr[PLR_HURT] = 2;
  zo_kesh_plr[PLR_COMPLETE] = 0;
  zo_kesh_KESH_EndofGame = 0;
  FillParticles();
}

void BM_PlayUpdate(benchmark::State& state) {
  Start();
  WorstCase();
  for (auto _ : state) {
    KeepBusy();
    g_game->p_OnUpdate();
  }
  state.counters["records"] = zo_kesh_Bufferup;
}
BENCHMARK(BM_PlayUpdate)->Unit(benchmark::kMicrosecond);

void BM_PlayRender(benchmark::State& state) {
  Start();
  if (!g_device) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  WorstCase();
  KeepBusy();
  g_game->p_OnUpdate();
  const int64_t callsBefore = gxtkGraphics::drawCallCount;
  for (auto _ : state) {
    g_device->BeginRender();
    zo_graphics_BeginRender(zo_app_DeviceWidth(), zo_app_DeviceHeight());
    g_game->p_OnRender();
    zo_graphics_EndRender();
    g_device->EndRender();
    glFinish();
  }
  state.counters["records"] = zo_kesh_Bufferup;
  state.counters["draw_calls"] =
      static_cast<double>(gxtkGraphics::drawCallCount - callsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayRender)->Unit(benchmark::kMicrosecond);

// Heap blocks and collected bytes taken by updates of play: both must be 0.
// Heap blocks and collected bytes taken by `step`, per update.
template <class Step>
void CountAllocations(benchmark::State& state, Step step, const char* fault) {
  Start();
  WorstCase();
  long blocks = 0;
  long collected = 0;
  for (auto _ : state) {
    KeepBusy();
    const long heapBefore = heap_blocks();
    const int gcBefore = gc_new_bytes;
    step();
    blocks += heap_blocks() - heapBefore;
    collected += gc_new_bytes - gcBefore;
  }
  state.counters["heap_blocks_per_update"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
  state.counters["gc_bytes_per_update"] = static_cast<double>(collected) / static_cast<double>(state.iterations());
  if (blocks != 0 || collected != 0) state.SetLabel(fault);
}

void BM_PlayAllocations(benchmark::State& state) {
  CountAllocations(
      state, [] { g_game->p_OnUpdate(); }, "ALLOCATES: an update of play allocated");
}
BENCHMARK(BM_PlayAllocations);

// The same for the rules of play alone (c_MyGame::p_Game).
void BM_RulesAllocations(benchmark::State& state) {
  CountAllocations(
      state,
      [] {
        zo_kesh_Sprtup = 0;
        g_game->p_Game();
      },
      "ALLOCATES: the rules allocated");
}
BENCHMARK(BM_RulesAllocations);

}  // namespace
