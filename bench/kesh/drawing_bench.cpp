// What drawing costs the processor: the workloads of
// bench/support/drawing_workloads.h, each drawn by the yardstick (a plain
// batcher), the drawing module and the framework's record and replay in one
// run, so that the figures can be set side by side.
//
// The counter "per_quad" is processor time per quad; the framework's is split
// into "record_ns" and "replay_ns" per quad. Mesa's no-op driver leaves out
// the rasteriser, so that the figures are the cost of building and
// submitting the draws; the game's own pictures come from the build's data
// folder, drawn on a 1280 x 720 device:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" env GALLIUM_NOOP=1
//     build/bench/drawing_bench --benchmark_min_time=0.5
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// bench/README.md sets these figures beside other libraries' (peer_bench).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/drawing_workloads.h"

namespace {

using drawbench::Quad;

constexpr int DEVICE_WIDTH = 1280, DEVICE_HEIGHT = 720;
// A 1280 x 720 device shows the 800 x 450 virtual screen 1.6 times enlarged.
constexpr float DEVICE_SCALE = 1.6f;

gxtkGraphics* g_device = nullptr;
drawbench::Yardstick* g_yardstick = nullptr;
const char* g_fault = nullptr;

// The framework as the game starts it and the yardstick's own textures of
// the same files.
bool Start() {
  if (g_device || g_fault) return g_fault == nullptr;
  g_device = drawbench::StartFramework(DEVICE_WIDTH, DEVICE_HEIGHT, &g_fault);
  if (!g_device) return false;
  g_yardstick = new drawbench::Yardstick;
  if (!g_yardstick->Load(LL_BINARY_DIR "/data", DEVICE_SCALE)) {
    g_fault = "the yardstick could not read the game's pictures";
  }
  return g_fault == nullptr;
}

double g_recordSeconds = 0, g_replaySeconds = 0;

template <class Draw>
void Run(benchmark::State& state, const std::vector<Quad>& quads, Draw draw) {
  if (!Start()) {
    state.SkipWithError(g_fault);
    return;
  }
  const int64_t callsBefore = gxtkGraphics::drawCallCount + g_yardstick->drawCalls;
  g_recordSeconds = g_replaySeconds = 0;
  for (auto _ : state) draw(quads);
  glFinish();
  const double iterations = static_cast<double>(state.iterations());
  const double quadsDrawn = static_cast<double>(quads.size()) * iterations;
  state.counters["per_quad"] =
      benchmark::Counter(quadsDrawn, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["draw_calls"] =
      static_cast<double>(gxtkGraphics::drawCallCount + g_yardstick->drawCalls - callsBefore) / iterations;
  if (g_recordSeconds > 0) {
    state.counters["record_ns"] = 1e9 * g_recordSeconds / quadsDrawn;
    state.counters["replay_ns"] = 1e9 * g_replaySeconds / quadsDrawn;
  }
}

void Yardstick(const std::vector<Quad>& q) { drawbench::DrawYardstick(g_yardstick, q); }
void Module(const std::vector<Quad>& q) { drawbench::DrawModule(g_device, q, DEVICE_SCALE); }
void Framework(const std::vector<Quad>& q) {
  drawbench::DrawFrameworkAll(g_device, q, &g_recordSeconds, &g_replaySeconds);
}

const std::vector<Quad>& TheGameFrame() {
  static const std::vector<Quad> quads = drawbench::GameFrame();
  return quads;
}
const std::vector<Quad>& TheBusyFrame() {
  static const std::vector<Quad> quads = drawbench::BusyFrame();
  return quads;
}
const std::vector<Quad>& TheSprites() {
  static const std::vector<Quad> quads = drawbench::Sprites();
  return quads;
}

void BM_GameFrameYardstick(benchmark::State& state) { Run(state, TheGameFrame(), Yardstick); }
void BM_GameFrameModule(benchmark::State& state) { Run(state, TheGameFrame(), Module); }
void BM_GameFrameFramework(benchmark::State& state) { Run(state, TheGameFrame(), Framework); }
void BM_BusyFrameYardstick(benchmark::State& state) { Run(state, TheBusyFrame(), Yardstick); }
void BM_BusyFrameModule(benchmark::State& state) { Run(state, TheBusyFrame(), Module); }
void BM_BusyFrameFramework(benchmark::State& state) { Run(state, TheBusyFrame(), Framework); }
void BM_SpritesYardstick(benchmark::State& state) { Run(state, TheSprites(), Yardstick); }
void BM_SpritesModule(benchmark::State& state) { Run(state, TheSprites(), Module); }
void BM_SpritesFramework(benchmark::State& state) { Run(state, TheSprites(), Framework); }
BENCHMARK(BM_GameFrameYardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameFramework)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrameYardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrameModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFrameFramework)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesYardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesFramework)->Unit(benchmark::kMicrosecond);

}  // namespace
