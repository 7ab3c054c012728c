/*
 * Implements the shared fixture for the framework-core tests. One ClockHost is made per process
 * and installed as the game. Each test then resets the framework globals, the host's clock, device
 * size and window bookkeeping, and installs a fresh input device that the Press, Stick and Pointer
 * helpers drive directly. The readers decode drawing records straight from the drawing array,
 * KESH_RECORD_SIZE floats apiece, up to the record count zo_kesh_Sprtup.
 */
#include "tests/kesh/core_fixture.h"

#include "graphics/graphics.h"
#include "host/data.h"
#include "runtime/runtime.h"
#include "tests/support/start_runtime.h"

namespace keshtest {

// Static so that every suite built on CoreTest shares one host and the runtime is started only
// once.
ClockHost* CoreTest::host = nullptr;

// Maps a data URL onto a file in dataDir and notes the relative part in opened. With no dataDir,
// or a path without the prefix, it returns an empty String and notes nothing.
String ClockHost::PathToFilePath(String path) {
  const String prefix(DATA_URL_PREFIX);
  if (dataDir.empty() || !path.StartsWith(prefix)) return String();
  opened.push_back(path.Slice(prefix.Length()).ToUtf8());
  return String(dataDir.c_str()) + String("/") + path.Slice(prefix.Length());
}

void CoreTest::SetUpTestSuite() {
  // A later suite reuses the host and runtime that an earlier suite created.
  if (host) return;
  StartRuntime();
  host = new ClockHost;
  // Both globals must point at the host so that framework code reading either one sees the test's
  // clock and device size.
  ZoGame::_game = host;
  zo_app__game = host;
}

void CoreTest::SetUp() {
  // The drawing module's context: the render's draws need it, inside a frame or not.
  if (!zo_graphics_context) zoInit_graphics();
  // The runtime and kesh are initialised after the drawing context, giving each test the start
  // values of their globals.
  zoInit_runtime();
  zoInit_kesh();
  host->clock = 1000;
  host->width = 1280;
  host->height = 720;
  host->windowCalls = 0;
  host->windowFlags = -1;
  host->opened.clear();
  zo_app__desktopMode = nullptr;
  // Called after the size and desktop mode are reset, so the framework's device window matches
  // 1280 by 720 before the test begins.
  zo_app_ValidateDeviceWindow(false);
  input = (new c_InputDevice)->m_new();
  zo_input_SetInputDevice(input);
  // Marks the new input device and tables as live before the test creates more objects.
  gc_mark();
}

void CoreTest::TearDown() {
  // Every test starts the framework afresh; the old tables become garbage.
  zo_input_SetInputDevice(nullptr);
  // With the input device detached, a full collection reclaims everything this test made.
  gc_collect_all();
}

void CoreTest::Press(int key) { input->p_KeyEvent(c_ZoGameEvent::KeyDown, key); }
void CoreTest::Release(int key) { input->p_KeyEvent(c_ZoGameEvent::KeyUp, key); }

void CoreTest::Stick(int pad, int stick, float x, float y) {
  input->m_joyStates[pad]->m_joyx[stick] = x;
  input->m_joyStates[pad]->m_joyy[stick] = y;
}

void CoreTest::PointerDown(float x, float y) { input->p_MouseEvent(c_ZoGameEvent::MouseDown, 0, x, y); }
void CoreTest::PointerUp() { input->p_MouseEvent(c_ZoGameEvent::MouseUp, 0, 0, 0); }
void CoreTest::EndUpdate() { input->p_EndUpdate(); }

void CoreTest::Device(int w, int h) {
  host->width = w;
  host->height = h;
  zo_app_ValidateDeviceWindow(false);
  // The update runs after validation, so the virtual screen is measured from the new size.
  zo_kesh_UpdateWorld();  // the update measures the window's screen by its rule
}

Command CoreTest::At(int record) {
  const float* r = zo_kesh_KESH_Draw.Data() + KESH_RECORD_SIZE * record;
  return Command{
      static_cast<int>(r[KESH_REC_CODE]), r[KESH_REC_SLOT], r[KESH_REC_X], r[KESH_REC_Y], r[KESH_REC_FRAME], r};
}

std::vector<Command> CoreTest::RecordsFrom(int from) {
  std::vector<Command> out;
  for (int i = from; i < zo_kesh_Sprtup; ++i) out.push_back(At(i));
  return out;
}

void CoreTest::UseFont(int slot) {
  zo_kesh_KESH_Font = slot;
  zo_kesh_KESH_ImgD[slot] = KESH_FONT_CELLS;
}

}  // namespace keshtest
