// The host's own cost per pass of the loop (dispatch and collector steps
// around an application that does nothing) and the input device's cost per
// update with a few key events.
#include <benchmark/benchmark.h>

#include "host/host.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

namespace {

// A windowing system that costs nothing: a clock that moves only when slept.
class StillPlatform : public ZoHostPlatform {
 public:
  double now = 1.0;
  double Now() override { return now; }
  void SleepMillisecs(int ms) override { now += ms / 1000.0; }
  void PumpEvents(bool wait) override {}
  bool HasFocus(GLFWwindow*) override { return true; }
  void SwapBuffers(GLFWwindow*) override {}
  bool ShouldClose(GLFWwindow*) override { return false; }
  bool JoystickPresent(int jid) override { return false; }
};

void InitOnce() {
  StartRuntime([] {
    zoInit_runtime();
    zoInit_host();
  });
}

void BM_LoopPass(benchmark::State& state) {
  InitOnce();
  StillPlatform platform;
  ZoVelkGame host;
  host.SetPlatform(&platform);
  host.SetDelegate(new ZoGameDelegate);
  host.StartGame();
  host.SetUpdateRate(static_cast<int>(state.range(0)));
  for (auto _ : state) host.RunPass();
  host.SetDelegate(nullptr);
}
BENCHMARK(BM_LoopPass)->Arg(0)->Arg(60);

void BM_InputUpdate(benchmark::State& state) {
  InitOnce();
  StillPlatform platform;
  ZoVelkGame host;
  host.SetPlatform(&platform);
  c_InputDevice* input = (new c_InputDevice)->m_new();
  zo_input_SetInputDevice(input);
  for (auto _ : state) {
    input->p_BeginUpdate();
    input->p_KeyEvent(c_ZoGameEvent::KeyDown, KEY_LEFT);
    input->p_KeyEvent(c_ZoGameEvent::KeyChar, ZoGlfwGame::KeyToChar(KEY_LEFT));
    input->p_MouseEvent(c_ZoGameEvent::MouseMove, -1, 10, 20);
    benchmark::DoNotOptimize(zo_input_KeyHit(KEY_LEFT));
    input->p_KeyEvent(c_ZoGameEvent::KeyUp, KEY_LEFT);
    input->p_EndUpdate();
  }
  zo_input_SetInputDevice(nullptr);
}
BENCHMARK(BM_InputUpdate);

}  // namespace
