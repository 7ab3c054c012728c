// The start-up check of the data folder on the game's real data, against
// what loading the same files costs:
//   - the check (headers, image chunks and checksums, the tune decoded);
//   - decoding every image file once, as the loading screen does;
//   - decoding the tune, as the first level does.
//
//   build/bench/data_check_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <string>

#include "audio/decoder.h"
#include "bench/support/bench_host.h"
#include "game/assets.h"
#include "game/data_check.h"
#include "graphics/image_file.h"
#include "tests/support/start_runtime.h"

namespace {

void Start() {
  StartRuntime([] {
    auto* host = new BenchHost;
    host->dataDir = LL_BINARY_DIR "/data";
  });
}

String DataUrl(const std::string& name) { return String(DATA_URL_PREFIX) + String(name.c_str()); }

void BM_CheckData(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    if (zo_game_CheckData() != 0) state.SkipWithError("the data folder has bad files");
  }
}
BENCHMARK(BM_CheckData)->Unit(benchmark::kMillisecond);

void BM_DecodeEveryImage(benchmark::State& state) {
  Start();
  std::set<std::string> files;
  for (const GameImage& image : GAME_IMAGES) files.insert(GameImageFile(image));
  for (auto _ : state) {
    for (const std::string& file : files) {
      int w = 0, h = 0, d = 0;
      unsigned char* pixels = gxtkLoadImageFile(DataUrl(file), &w, &h, &d);
      if (!pixels) state.SkipWithError("an image did not decode");
      std::free(pixels);
    }
  }
}
BENCHMARK(BM_DecodeEveryImage)->Unit(benchmark::kMillisecond);

void BM_DecodeTune(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    int length = 0, channels = 0, bytes = 0, hertz = 0;
    unsigned char* samples = gxtkLoadAudioData(DataUrl(GameTuneFile()), &length, &channels, &bytes, &hertz);
    if (!samples) state.SkipWithError("the tune did not decode");
    std::free(samples);
  }
}
BENCHMARK(BM_DecodeTune)->Unit(benchmark::kMillisecond);

}  // namespace
