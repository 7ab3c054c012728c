// The framework started on the benchmarks' host as the game starts it: the
// runtime, graphics, audio and framework start values and an input device,
// with no window checks (a benchmark opens its own window when it wants one).
#pragma once

#include "app/app.h"
#include "audio/audio.h"
#include "bench/support/bench_host.h"
#include "graphics/graphics.h"
#include "kesh/kesh.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

// The host, made at the first call; later calls return the same one.
inline BenchHost* StartBenchFramework() {
  static BenchHost* host = nullptr;
  StartRuntime([] {
    host = new BenchHost;
    ZoGame::_game = host;
    zo_app__game = host;
    zoInit_runtime();
    zoInit_graphics();
    zoInit_audio();
    zoInit_kesh();
    zo_input_SetInputDevice((new c_InputDevice)->m_new());
    zo_app_ValidateDeviceWindow(false);
  });
  return host;
}
