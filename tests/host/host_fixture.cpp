/*
 * Implements the fixture's test doubles. InitRuntime passes both initialisers to StartRuntime,
 * ScriptedPlatform answers pad queries straight from its pads vectors, and RecordingDelegate
 * appends one string per call and bumps a counter for each lifecycle call, so tests can compare
 * whole call sequences.
 */
#include "tests/host/host_fixture.h"

#include "tests/support/start_runtime.h"

namespace hosttest {

void InitRuntime() {
  StartRuntime([] {
    zoInit_runtime();
    zoInit_host();
  });
}

bool ScriptedPlatform::JoystickPresent(int jid) {
  // A pad counts as present only with a non-empty button list; an index outside pads, negative
  // ones included, is absent.
  return jid >= 0 && jid < static_cast<int>(pads.size()) && !pads[jid].buttons.empty();
}

const float* ScriptedPlatform::JoystickAxes(int jid, int* count) {
  if (padsGone || !JoystickPresent(jid)) return nullptr;
  *count = static_cast<int>(pads[jid].axes.size());
  // Points into the vector, so it stays valid only until the test resizes that pad's axes.
  return pads[jid].axes.data();
}

const unsigned char* ScriptedPlatform::JoystickButtons(int jid, int* count) {
  if (padsGone || !JoystickPresent(jid)) return nullptr;
  *count = static_cast<int>(pads[jid].buttons.size());
  return pads[jid].buttons.data();
}

void RecordingDelegate::StartGame() {
  ++starts;
  log.push_back("start");
}
void RecordingDelegate::SuspendGame() {
  ++suspends;
  log.push_back("suspend");
}
void RecordingDelegate::ResumeGame() {
  ++resumes;
  log.push_back("resume");
}
void RecordingDelegate::UpdateGame() {
  ++updates;
  log.push_back("update");
  // Runs after the counter is bumped, so the callback sees 1 on the first update.
  if (onUpdate) onUpdate(updates);
}
void RecordingDelegate::RenderGame() {
  ++renders;
  log.push_back("render");
}
void RecordingDelegate::KeyEvent(int event, int data) {
  log.push_back("key " + std::to_string(event) + " " + std::to_string(data));
}
void RecordingDelegate::MouseEvent(int event, int data, float x, float y) {
  log.push_back("mouse " + std::to_string(event) + " " + std::to_string(data) + " " +
                std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
}
void RecordingDelegate::TouchEvent(int event, int data, float x, float y) { log.push_back("touch"); }
void RecordingDelegate::MotionEvent(int event, int data, float x, float y, float z) { log.push_back("motion"); }
void RecordingDelegate::DiscardGraphics() { log.push_back("discard"); }

}  // namespace hosttest
