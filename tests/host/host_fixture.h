// Shared pieces of the host tests: a scripted windowing system (clock, focus,
// pads) for driving the loop without a window, a delegate that records what
// the host sends it, and one-time runtime start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "runtime/runtime.h"

namespace hosttest {

// Starts the runtime with the host's globals, once per test program.
void InitRuntime();

// A windowing system whose clock only moves when told to (or by sleeping).
class ScriptedPlatform : public ZoHostPlatform {
 public:
  struct Pad {
    std::vector<float> axes;
    std::vector<unsigned char> buttons;
  };

  double now = 100.0;
  bool focus = true;
  std::vector<int> sleeps;  // milliseconds asked for
  int polls = 0;
  int waits = 0;
  int swaps = 0;
  std::vector<Pad> pads;  // by GLFW joystick number; empty axes and buttons: absent
  bool padsGone = false;  // reads of present pads fail

  double Now() override { return now; }
  void SleepMillisecs(int ms) override {
    sleeps.push_back(ms);
    now += ms / 1000.0;
  }
  void PumpEvents(bool wait) override { wait ? ++waits : ++polls; }
  bool HasFocus(GLFWwindow*) override { return focus; }
  void SwapBuffers(GLFWwindow*) override { ++swaps; }
  bool ShouldClose(GLFWwindow*) override { return false; }
  bool JoystickPresent(int jid) override;
  const float* JoystickAxes(int jid, int* count) override;
  const unsigned char* JoystickButtons(int jid, int* count) override;
};

// A delegate that logs every call ("update", "key 1 65", ...) and can run a
// step of the test inside an update.
class RecordingDelegate : public ZoGameDelegate {
 public:
  std::vector<std::string> log;
  std::function<void(int)> onUpdate;  // gets the 1-based update number
  int starts = 0, suspends = 0, resumes = 0, updates = 0, renders = 0;

  void StartGame() override;
  void SuspendGame() override;
  void ResumeGame() override;
  void UpdateGame() override;
  void RenderGame() override;
  void KeyEvent(int event, int data) override;
  void MouseEvent(int event, int data, float x, float y) override;
  void TouchEvent(int event, int data, float x, float y) override;
  void MotionEvent(int event, int data, float x, float y, float z) override;
  void DiscardGraphics() override;
};

// The desktop host with its focus flag open to tests.
class TestHost : public ZoVelkGame {
 public:
  using ZoGlfwGame::_focus;
};

}  // namespace hosttest
