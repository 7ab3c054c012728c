// Index of this file:
// - ZoGame
// - The windowing system
// - ZoGlfwGame: construction, time and settings
// - Display modes
// - Windows
// - The loop

#include "host/glfw_game.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/input.h"

// Game events reach the delegate through ZoGame's Dispatch, which counts nested calls, collects
// garbage only when the outermost call returns and ends the program on an uncaught exception.
// ZoGlfwGame adds the GLFW side: windows, display modes, the keys held across a change of window,
// and the pass loop. Each pass renders, swaps buffers, sleeps until the next scheduled update,
// pumps events (suspending or resuming on focus), acts on any noted end signal, then updates once,
// or as often as the schedule is behind. Time, sleeping, event pumping, focus, monitors and buffer
// swaps go through a ZoHostPlatform, which SetPlatform can replace.
const char* const WINDOW_TITLE = "Lantern Lou in the Shifting Crypt";

// The constructor sets this and the destructor clears it, so the most recently constructed game is
// the one registered.
ZoGame* ZoGame::_game = nullptr;
ZoGlfwGame* ZoGlfwGame::_glfwGame = nullptr;

namespace {

constexpr double MILLISECS_PER_SECOND = 1000.0;
// Only modes at these refresh rates are offered (0: the driver does not say).
constexpr int UNKNOWN_REFRESH_RATE = 0;
constexpr int OFFERED_REFRESH_RATE = 60;
// Key codes GLFW can report as held.
constexpr int GLFW_KEY_QUERY_LAST = 348;

// The signals that ask the program to end, and the one that did (0: none):
// the handler only notes it, the loop acts on it.
struct EndSignal {
  int number;
  const char* name;
};
constexpr EndSignal END_SIGNALS[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
// Zero means no signal is pending; RunPass reads it once every pass, after the events are pumped.
volatile std::sig_atomic_t g_endSignal = 0;
void NoteEndSignal(int signal) { g_endSignal = signal; }

ZoHostPlatform* DefaultPlatform() {
  // One default platform, living until the program ends; SetPlatform(nullptr) returns to it.
  static ZoHostPlatform glfw;
  return &glfw;
}

}  // namespace

// --- ZoGame --------------------------------------------------------------------------------------

ZoGame::ZoGame() { _game = this; }

ZoGame::~ZoGame() {
  // Only the registered game clears it; destroying an older instance leaves a newer one
  // registered.
  if (_game == this) _game = nullptr;
}

void ZoGame::SetDelegate(ZoGameDelegate* delegate) { _delegate = delegate; }
ZoGameDelegate* ZoGame::Delegate() { return _delegate; }
void ZoGame::SetKeyboardEnabled(bool enabled) { _keyboardEnabled = enabled; }
bool ZoGame::KeyboardEnabled() { return _keyboardEnabled; }
void ZoGame::SetUpdateRate(int hertz) { _updateRate = hertz; }
int ZoGame::UpdateRate() { return _updateRate; }
bool ZoGame::Started() { return _started; }
bool ZoGame::Suspended() { return _suspended; }
// Defaults for a game with no device: no time, pads, window or modes. ZoGlfwGame defines its own
// time, device size, window, display modes and swap interval.
int ZoGame::Millisecs() { return 0; }
int ZoGame::CountJoysticks(bool update) { return 0; }
bool ZoGame::PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) {
  return false;
}
void ZoGame::OpenUrl(String url) {}
void ZoGame::SetMouseVisible(bool visible) {}
int ZoGame::GetDeviceWidth() { return 0; }
int ZoGame::GetDeviceHeight() { return 0; }
void ZoGame::SetDeviceWindow(int width, int height, int flags) {}
Array<ZoDisplayMode*> ZoGame::GetDisplayModes() { return Array<ZoDisplayMode*>(); }
ZoDisplayMode* ZoGame::GetDesktopMode() { return nullptr; }
void ZoGame::SetSwapInterval(int interval) {}

// The exception is not inspected; the program always exits with status -1.
void ZoGame::Die(ThrowableObject* exception) {
  zoPrint("Velk Runtime Error : Uncaught Velk Exception");
  std::exit(-1);
}

void ZoGame::gc_collect() {
  // The delegate is marked as a root before collecting, so it and what it holds survive the
  // collection.
  gc_mark(_delegate);
  ::gc_collect();
}

template <class Call>
void ZoGame::Dispatch(Call call) {
  try {
    // The depth counter means a dispatch made from inside a delegate call does not collect;
    // collection runs only when the outermost dispatch returns and the depth is back to 0.
    ++_dispatchDepth;
    if (_delegate) call(_delegate);
    --_dispatchDepth;
    if (_dispatchDepth == 0) gc_collect();
  } catch (ThrowableObject* exception) {
    Die(exception);
  }
}

void ZoGame::StartGame() {
  // The flag makes StartGame reach the delegate once; every other event checks it.
  if (_started) return;
  _started = true;
  Dispatch([](ZoGameDelegate* d) { d->StartGame(); });
}

void ZoGame::SuspendGame() {
  // Suspend and resume only switch the state, so the delegate never sees two suspends or two
  // resumes in a row.
  if (!_started || _suspended) return;
  _suspended = true;
  Dispatch([](ZoGameDelegate* d) { d->SuspendGame(); });
}

void ZoGame::ResumeGame() {
  if (!_started || !_suspended) return;
  _suspended = false;
  Dispatch([](ZoGameDelegate* d) { d->ResumeGame(); });
}

void ZoGame::UpdateGame() {
  // Updates stop while suspended, but RenderGame below still runs each pass.
  if (!_started || _suspended) return;
  Dispatch([](ZoGameDelegate* d) { d->UpdateGame(); });
}

void ZoGame::RenderGame() {
  if (!_started) return;
  Dispatch([](ZoGameDelegate* d) { d->RenderGame(); });
}

void ZoGame::KeyEvent(int event, int data) {
  // Input that arrives before the game starts is dropped.
  if (!_started) return;
  Dispatch([=](ZoGameDelegate* d) { d->KeyEvent(event, data); });
}

void ZoGame::MouseEvent(int event, int data, float x, float y) {
  if (!_started) return;
  Dispatch([=](ZoGameDelegate* d) { d->MouseEvent(event, data, x, y); });
}

void ZoGame::TouchEvent(int event, int data, float x, float y) {
  if (!_started) return;
  Dispatch([=](ZoGameDelegate* d) { d->TouchEvent(event, data, x, y); });
}

void ZoGame::MotionEvent(int event, int data, float x, float y, float z) {
  if (!_started) return;
  Dispatch([=](ZoGameDelegate* d) { d->MotionEvent(event, data, x, y, z); });
}

void ZoGame::DiscardGraphics() {
  if (!_started) return;
  Dispatch([](ZoGameDelegate* d) { d->DiscardGraphics(); });
}

// --- The windowing system ------------------------------------------------------------------------

double ZoHostPlatform::Now() { return glfwGetTime(); }

void ZoHostPlatform::SwapBuffers(GLFWwindow* window) {
  if (window) glfwSwapBuffers(window);
}

// A missing window counts as closed, so the desktop loop ends.
bool ZoHostPlatform::ShouldClose(GLFWwindow* window) { return !window || glfwWindowShouldClose(window); }

GLFWmonitor** ZoHostPlatform::Monitors(int* count) { return glfwGetMonitors(count); }

bool ZoHostPlatform::JoystickPresent(int jid) { return glfwJoystickPresent(jid) == GLFW_TRUE; }

const float* ZoHostPlatform::JoystickAxes(int jid, int* count) { return glfwGetJoystickAxes(jid, count); }

const unsigned char* ZoHostPlatform::JoystickButtons(int jid, int* count) { return glfwGetJoystickButtons(jid, count); }

// --- ZoGlfwGame: construction, time and settings -------------------------------------------------

ZoGlfwGame::ZoGlfwGame() : _platform(DefaultPlatform()) {
  _glfwGame = this;
  // _desktopMode keeps its defaults when there is no primary monitor or it reports no mode.
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
      _desktopMode = {mode->width, mode->height, mode->redBits, mode->greenBits, mode->blueBits, mode->refreshRate};
    }
  }
}

ZoGlfwGame::~ZoGlfwGame() {
  if (_window) glfwDestroyWindow(_window);
  if (_glfwGame == this) _glfwGame = nullptr;
}

// A null platform restores the shared default.
void ZoGlfwGame::SetPlatform(ZoHostPlatform* platform) { _platform = platform ? platform : DefaultPlatform(); }

void ZoGlfwGame::SetUpdateRate(int hertz) {
  _updateRate = hertz;
  // The period changes only for a nonzero rate; a rate of 0 makes RunPass update once per pass.
  // Zeroing _nextUpdate makes RunUpdates start a new schedule, e.g. 60 Hz gives a period of about
  // 0.0167 s from then on.
  if (hertz != 0) _updatePeriod = 1.0 / hertz;
  _nextUpdate = 0;
}

double ZoGlfwGame::GetTime() { return _platform->Now(); }

// The cast truncates: 2.0057 s gives 2005.
int ZoGlfwGame::Millisecs() { return static_cast<int>(GetTime() * MILLISECS_PER_SECOND); }

void ZoGlfwGame::Sleep(double seconds) {
  const int ms = static_cast<int>(seconds * MILLISECS_PER_SECOND);
  // Delays under a millisecond are skipped: 0.0009 s truncates to 0 ms.
  if (ms > 0) _platform->SleepMillisecs(ms);
}

void ZoGlfwGame::SetSwapInterval(int interval) {
  // A negative interval leaves the driver's default; the stored value is applied again to each
  // window the desktop host creates.
  _swapInterval = interval;
  if (interval >= 0 && _window) glfwSwapInterval(interval);
}

int ZoGlfwGame::GetDeviceWidth() { return _width; }
int ZoGlfwGame::GetDeviceHeight() { return _height; }

// --- Display modes -------------------------------------------------------------------------------

Array<ZoDisplayMode*> ZoGlfwGame::GetDisplayModes() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  int count = 0;
  const GLFWvidmode* modes = monitor ? glfwGetVideoModes(monitor, &count) : nullptr;
  if (!modes) count = 0;
  int kept = 0;
  // Modes are counted first so the array is allocated at its exact size. Of modes at 60, 75 and 0
  // Hz, two are kept.
  for (int i = 0; i < count; ++i) {
    if (modes[i].refreshRate == UNKNOWN_REFRESH_RATE || modes[i].refreshRate == OFFERED_REFRESH_RATE) ++kept;
  }
  Array<ZoDisplayMode*> result(kept);
  int next = 0;
  for (int i = 0; i < count; ++i) {
    if (modes[i].refreshRate != UNKNOWN_REFRESH_RATE && modes[i].refreshRate != OFFERED_REFRESH_RATE) continue;
    // Only width and height are copied; the colour depth and rate are not.
    ZoDisplayMode* mode = new ZoDisplayMode;
    mode->width = modes[i].width;
    mode->height = modes[i].height;
    gc_assign(result[next++], mode);
  }
  return result;
}

ZoDisplayMode* ZoGlfwGame::GetDesktopMode() {
  // A new object on every call, holding only the size captured at construction.
  ZoDisplayMode* mode = new ZoDisplayMode;
  mode->width = _desktopMode.width;
  mode->height = _desktopMode.height;
  return mode;
}

// --- Windows -------------------------------------------------------------------------------------

// So that no key stays held across the change of window.
void ZoGlfwGame::ReleaseHeldKeys() {
  // The loop covers every key code GLFW reports; keys TransKey maps to 0 are skipped. Each held
  // key gets a KeyUp now and is marked carried and not yet seen up.
  for (int key = 0; key <= GLFW_KEY_QUERY_LAST; ++key) {
    const int code = TransKey(key);
    if (code != 0 && glfwGetKey(_window, key) == GLFW_PRESS) {
      KeyEvent(c_ZoGameEvent::KeyUp, code);
      _carriedKeys[key] = true;
      _carriedKeysUp[key] = false;
      _anyCarriedKey = true;
    }
  }
}

void ZoGlfwGame::ForgetReleasedCarriedKeys() {
  if (!_anyCarriedKey) return;
  // Keys NoteReleasedCarriedKeys found up lose their marks; _anyCarriedKey is then rebuilt from
  // those still carried.
  _anyCarriedKey = false;
  for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
    if (_carriedKeysUp[key]) _carriedKeys[key] = _carriedKeysUp[key] = false;
    _anyCarriedKey = _anyCarriedKey || _carriedKeys[key];
  }
}

bool ZoGlfwGame::IsCarriedRepeat(int glfwKey, int action) {
  // Out-of-range codes such as GLFW_KEY_UNKNOWN (-1) are never carried. A carried key's press or
  // repeat returns true; its release clears both marks and returns false.
  if (glfwKey < 0 || glfwKey > GLFW_KEY_LAST || !_carriedKeys[glfwKey]) return false;
  if (action == GLFW_RELEASE) {
    _carriedKeys[glfwKey] = _carriedKeysUp[glfwKey] = false;
    return false;
  }
  return true;
}

GLFWwindow* ZoGlfwGame::CreateWindow(int width, int height, int flags) {
  auto hint = [](int name, bool on) { glfwWindowHint(name, on ? GLFW_TRUE : GLFW_FALSE); };
  // The framebuffer is 8-bit RGB with no alpha, stencil or multisampling; depth is 32 bits only
  // with WINDOW_DEPTH_BUFFER.
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, (flags & WINDOW_DEPTH_BUFFER) ? 32 : 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  hint(GLFW_RESIZABLE, flags & WINDOW_RESIZABLE);
  hint(GLFW_DECORATED, flags & WINDOW_DECORATED);
  hint(GLFW_FLOATING, flags & WINDOW_FLOATING);
  // A windowed window starts hidden; the desktop host shows it once it is centred. A fullscreen
  // one is visible at once.
  hint(GLFW_VISIBLE, flags & WINDOW_FULLSCREEN);
  hint(GLFW_DOUBLEBUFFER, !(flags & WINDOW_SINGLE_BUFFERED));
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_REFRESH_RATE, OFFERED_REFRESH_RATE);

  GLFWmonitor* monitor = nullptr;
  if (flags & WINDOW_FULLSCREEN) {
    int count = 0;
    GLFWmonitor** monitors = _platform->Monitors(&count);
    // The second monitor falls back to the last one present: with one monitor, index 1 becomes 0.
    // Callers must ensure a monitor exists; desktop SetDeviceWindow drops fullscreen when there is
    // none.
    int index = (flags & WINDOW_SECOND_MONITOR) ? 1 : 0;
    if (index > count - 1) index = count - 1;
    monitor = monitors[index];
  }
  return glfwCreateWindow(width, height, WINDOW_TITLE, monitor, nullptr);
}

void ZoGlfwGame::InstallCallbacks() {
  glfwSetKeyCallback(_window, OnKey);
  glfwSetCharCallback(_window, OnChar);
  glfwSetMouseButtonCallback(_window, OnMouseButton);
  glfwSetCursorPosCallback(_window, OnCursorPos);
  glfwSetWindowCloseCallback(_window, OnWindowClose);
  glfwSetWindowSizeCallback(_window, OnWindowSize);
}

void ZoGlfwGame::OnWindowClose(GLFWwindow* window) {
  // The close request is cancelled and becomes a KEY_CLOSE press and release, so the game decides
  // whether and when to quit.
  glfwSetWindowShouldClose(window, GLFW_FALSE);
  _glfwGame->KeyEvent(c_ZoGameEvent::KeyDown, KEY_CLOSE);
  _glfwGame->KeyEvent(c_ZoGameEvent::KeyUp, KEY_CLOSE);
}

bool LimitWindowShape(int* width, int* height) {
  // Non-positive sizes are left alone. At most one side shrinks, and the result says whether
  // either changed.
  if (*width <= 0 || *height <= 0) return false;
  if (*width > WINDOW_MAX_WIDTH_PER_HEIGHT * *height) {
    *width = WINDOW_MAX_WIDTH_PER_HEIGHT * *height;
    return true;
  }
  if (*height > WINDOW_MAX_HEIGHT_PER_WIDTH * *width) {
    *height = WINDOW_MAX_HEIGHT_PER_WIDTH * *width;
    return true;
  }
  return false;
}

// A windowed window resized to a shape outside the allowed range is brought
// back to the nearest allowed one; the size callback then reports that size.
void ZoGlfwGame::OnWindowSize(GLFWwindow* window, int width, int height) {
  // The size is stored as reported; resizing to the limited shape triggers this callback again
  // with the allowed size. Fullscreen windows are never reshaped.
  _glfwGame->_width = width;
  _glfwGame->_height = height;
  if (!glfwGetWindowMonitor(window) && LimitWindowShape(&width, &height)) glfwSetWindowSize(window, width, height);
}

// --- The loop ------------------------------------------------------------------------------------

void ZoGlfwGame::UpdateEvents() {
  // Order matters: the keyboard state is read before the pump, the pump may deliver releases, and
  // only then are the keys seen up forgotten.
  NoteReleasedCarriedKeys();
  // While suspended the pump waits for events instead of polling, so a suspended game does not
  // spin.
  _platform->PumpEvents(_suspended);
  ForgetReleasedCarriedKeys();
  // _focus is set only once focus has been seen, so a window that never had it does not suspend.
  // Clearing _nextUpdate on either change keeps time spent suspended from being caught up.
  if (_platform->HasFocus(_window)) {
    _focus = true;
    if (_suspended) {
      ResumeGame();
      _nextUpdate = 0;
    }
  } else if (_focus && !_suspended) {
    SuspendGame();
    _nextUpdate = 0;
  }
}

void ZoGlfwGame::CatchEndSignals() {
  for (const EndSignal& signal : END_SIGNALS) {
    struct sigaction current = {};
    // A signal that was ignored at start, as under nohup for SIGHUP, stays ignored.
    if (sigaction(signal.number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after the first delivery, so a second identical
    // signal ends the process at once; SA_RESTART resumes interrupted system calls.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal.number, &action, nullptr);
  }
}

// The game ends as on the close button: through the application, which
// saves what it must first.
void ZoGlfwGame::EndOnSignal() {
  const char* name = "a signal";
  for (const EndSignal& signal : END_SIGNALS)
    if (signal.number == g_endSignal) name = signal.name;
  // Clearing it makes each signal act once.
  g_endSignal = 0;
  std::fprintf(stderr, "Lantern Lou ends on %s.\n", name);
  KeyEvent(c_ZoGameEvent::KeyDown, KEY_CLOSE);
  KeyEvent(c_ZoGameEvent::KeyUp, KEY_CLOSE);
}

void ZoGlfwGame::RunPass() {
  RenderGame();
  _platform->SwapBuffers(_window);
  // Zero means no schedule yet, so there is no sleep.
  if (_nextUpdate != 0) {
    const double delay = _nextUpdate - GetTime();
    if (delay > 0) Sleep(delay);
  }
  UpdateEvents();
  if (g_endSignal != 0) EndOnSignal();
  if (_suspended) return;
  if (_updateRate == 0) {
    UpdateGame();
    return;
  }
  RunUpdates();
}

// Catches up with the schedule, at most MAX_UPDATES_PER_PASS updates; a longer
// backlog is dropped and the next pass starts a new schedule.
void ZoGlfwGame::RunUpdates() {
  // With a period of 1/60 s, _nextUpdate 10.000 and the time 10.040, updates run for 10.000,
  // 10.0167 and 10.0333, then 10.05 is ahead of the time: three updates.
  if (_nextUpdate == 0) _nextUpdate = GetTime();
  for (int i = 0; i < MAX_UPDATES_PER_PASS; ++i) {
    UpdateGame();
    // The update itself can clear the schedule, for instance through SetUpdateRate, and then
    // nothing more runs this pass.
    if (_nextUpdate == 0) return;
    _nextUpdate += _updatePeriod;
    if (_nextUpdate > GetTime()) return;
  }
  _nextUpdate = 0;
}
