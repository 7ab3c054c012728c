// The game host: the one native object that owns the window, the OpenGL
// context, the clock and the fixed-rate update loop.
//
// ZoGame holds what any platform needs (delegate, update rate, the started and
// suspended flags, the guarded dispatchers, files and state); ZoGlfwGame is
// the host on GLFW (window, loop, time, display modes, input callbacks,
// paths, joysticks), the desktop's GLFW or Emscripten's in a browser page:
// what differs between the two is in host/desktop_host.cpp and
// host/browser_host.cpp, one of which CMake builds; ZoVelkGame
// (host/velk_game.h) is the class the program instantiates. The host calls the application layer only through a
// ZoGameDelegate and runs one collector step after every such call.
#pragma once

#include <GLFW/glfw3.h>

#include <climits>
#include <cstdio>
#include <set>
#include <utility>

#include "host/platform.h"
#include "runtime/array.h"
#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// --- Event codes ---------------------------------------------------------------------------------
class c_ZoGameEvent : public Object {
 public:
  static constexpr int KeyDown = 1;
  static constexpr int KeyUp = 2;
  static constexpr int KeyChar = 3;
  static constexpr int MouseDown = 4;
  static constexpr int MouseUp = 5;
  static constexpr int MouseMove = 6;
  static constexpr int TouchDown = 7;
  static constexpr int TouchUp = 8;
  static constexpr int TouchMove = 9;
  static constexpr int MotionAccel = 10;
};

// --- Window flags of SetDeviceWindow -------------------------------------------------------------
constexpr int WINDOW_FULLSCREEN = 1;
constexpr int WINDOW_RESIZABLE = 2;
constexpr int WINDOW_DECORATED = 4;
constexpr int WINDOW_FLOATING = 8;
constexpr int WINDOW_DEPTH_BUFFER = 16;
constexpr int WINDOW_SINGLE_BUFFERED = 32;
constexpr int WINDOW_SECOND_MONITOR = 64;

// The first window and the title of every window.
constexpr int FIRST_WINDOW_WIDTH = 640;
constexpr int FIRST_WINDOW_HEIGHT = 480;
constexpr int FIRST_WINDOW_FLAGS = WINDOW_RESIZABLE | WINDOW_DECORATED;
extern const char* const WINDOW_TITLE;

// A window's shape is kept within 1:3 .. 4:1 (width:height), so that no
// shape leaves the game a board too small to play.
constexpr int WINDOW_MAX_WIDTH_PER_HEIGHT = 4;
constexpr int WINDOW_MAX_HEIGHT_PER_WIDTH = 3;
// Brings a size outside the allowed shapes to the nearest one by shortening
// its longer side; true when it changed anything. An empty size is left alone.
bool LimitWindowShape(int* width, int* height);

// At most this many updates run in one pass of the loop; a longer backlog is dropped.
constexpr int MAX_UPDATES_PER_PASS = 4;

// --- Host-side classes ---------------------------------------------------------------------------
// A display mode as the host reports it.
class ZoDisplayMode : public Object {
 public:
  int width = 0;
  int height = 0;
  int depth = 0;
  int hertz = 0;
  int flags = 0;
};

// The application layer as the host sees it (c_GameDelegate implements it).
class ZoGameDelegate : public Object {
 public:
  virtual void StartGame() {}
  virtual void SuspendGame() {}
  virtual void ResumeGame() {}
  virtual void UpdateGame() {}
  virtual void RenderGame() {}
  virtual void KeyEvent(int event, int data) {}
  virtual void MouseEvent(int event, int data, float x, float y) {}
  // Touch and motion events belong to the interface; the desktop host never sends them.
  virtual void TouchEvent(int event, int data, float x, float y) {}
  virtual void MotionEvent(int event, int data, float x, float y, float z) {}
  virtual void DiscardGraphics() {}
};

// --- ZoGame --------------------------------------------------------------------------------------
class ZoGame {
 public:
  static ZoGame* _game;

  ZoGame();
  virtual ~ZoGame();

  virtual void SetDelegate(ZoGameDelegate* delegate);
  virtual ZoGameDelegate* Delegate();
  // Kept, with no caller, for the host's promised interface: the on-screen keyboard's flag.
  virtual void SetKeyboardEnabled(bool enabled);
  virtual bool KeyboardEnabled();
  virtual void SetUpdateRate(int hertz);
  virtual int UpdateRate();
  // Kept, with no caller, for the host's promised interface: the queries of its state.
  virtual bool Started();
  virtual bool Suspended();
  virtual int Millisecs();

  // Files and state (host/data.cpp).
  virtual void GetDate(Array<int> date);
  // Replaces the state file whole; 0, or -1 (cannot create or replace it),
  // -2 (short write) or -3 (kept: it existed but could not be read). Each
  // kind of failure is reported once per session on standard error.
  virtual int SaveState(String state);
  // The saved text, at most STATE_READ_LIMIT bytes of it; empty when there is
  // none. A state file that exists but cannot be read is reported and then
  // never saved over in this session.
  virtual String LoadState();
  // The state just loaded is not the program's state at all (another
  // program's file, junk): the next save keeps it beside the new state, under
  // a name of its own that no earlier one has, and says so on standard error.
  virtual void KeepStateAside();
  virtual String LoadString(String path);

  // Joysticks (host/glfw_input.cpp for the desktop).
  virtual int CountJoysticks(bool update);
  virtual bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons);

  virtual void OpenUrl(String url);
  virtual void SetMouseVisible(bool visible);

  // Window and display.
  virtual int GetDeviceWidth();
  virtual int GetDeviceHeight();
  virtual void SetDeviceWindow(int width, int height, int flags);
  virtual Array<ZoDisplayMode*> GetDisplayModes();
  virtual ZoDisplayMode* GetDesktopMode();
  virtual void SetSwapInterval(int interval);

  // Paths and loading (host/data.cpp).
  virtual String PathToFilePath(String path);
  // A C file opened by its mapped path with the C mode string; null on failure.
  virtual FILE* OpenFile(String path, String mode);
  // The whole file in one malloc'd buffer the caller frees; null when it
  // cannot be read, holds more than maxBytes or memory runs out. The graphics
  // and audio devices decode what it hands out.
  unsigned char* ReadFile(String path, int* length, int maxBytes = INT_MAX);
  // ReadFile, with the bytes counted as memory allocated outside the collector.
  virtual unsigned char* LoadData(String path, int* length);

  // Prints "Velk Runtime Error : Uncaught Velk Exception" and exits with status -1.
  [[noreturn]] virtual void Die(ThrowableObject* exception);
  // Marks the delegate, then one collector step.
  virtual void gc_collect();

  // The guarded dispatchers: each passes its call to the delegate when its
  // guard allows, then runs one collector step; an escaping script exception
  // ends the program through Die. A dispatch made while the application is
  // already running one (keys released when the window is replaced during an
  // update) skips the step: the collector never runs under script code.
  virtual void StartGame();
  virtual void SuspendGame();
  virtual void ResumeGame();
  virtual void UpdateGame();
  virtual void RenderGame();
  virtual void KeyEvent(int event, int data);
  virtual void MouseEvent(int event, int data, float x, float y);
  virtual void TouchEvent(int event, int data, float x, float y);
  virtual void MotionEvent(int event, int data, float x, float y, float z);
  virtual void DiscardGraphics();

 protected:
  ZoGameDelegate* _delegate = nullptr;
  bool _keyboardEnabled = false;
  int _updateRate = 0;
  bool _started = false;
  bool _suspended = false;

 private:
  int _dispatchDepth = 0;                               // calls into the application in progress
  bool _stateUnreadable = false;                        // kept from being saved over
  bool _stateAside = false;                             // moved aside by the next save
  std::set<std::pair<int, int>> _reportedSaveFailures;  // (step, errno) already said

  // Reports a failed save once per step and cause; returns `result`.
  int SaveFailed(int step, int error, int result);
  // Gives the state file a second, unused name; 0 or the error.
  int SetStateAside();

  // Runs one call into the application and the collector step after it.
  template <class Call>
  void Dispatch(Call call);
};

// --- The windowing system as the loop uses it ----------------------------------------------------
// Everything the desktop host asks of GLFW while it runs: the clock, sleeping,
// the event pump, focus, buffer swaps, the close request, monitors and
// joysticks. The
// host speaks to GLFW through the default one; tests install their own to
// drive the loop with a clock and focus they control.
class ZoHostPlatform {
 public:
  virtual ~ZoHostPlatform() = default;
  // Seconds since the windowing library started.
  virtual double Now();
  virtual void SleepMillisecs(int ms);
  // Processes pending window events; with wait, blocks until at least one
  // arrives or a short while has passed (so that a termination signal is
  // seen while the game waits without focus).
  virtual void PumpEvents(bool wait);
  virtual bool HasFocus(GLFWwindow* window);
  virtual void SwapBuffers(GLFWwindow* window);
  virtual bool ShouldClose(GLFWwindow* window);
  // The connected monitors, for fullscreen windows.
  virtual GLFWmonitor** Monitors(int* count);
  virtual bool JoystickPresent(int jid);
  // The pad's values and their count, or null when the pad is gone.
  virtual const float* JoystickAxes(int jid, int* count);
  virtual const unsigned char* JoystickButtons(int jid, int* count);
};

// --- ZoGlfwGame ----------------------------------------------------------------------------------
class ZoGlfwGame : public ZoGame {
 public:
  static ZoGlfwGame* _glfwGame;

  static constexpr int MAX_JOYSTICKS = 4;

  // GLFW must already be initialised (the desktop mode is read here).
  ZoGlfwGame();
  // The program's host lives as long as the process; tests make and drop hosts.
  ~ZoGlfwGame() override;

  void SetUpdateRate(int hertz) override;
  int Millisecs() override;
  int CountJoysticks(bool update) override;
  bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) override;
  void OpenUrl(String url) override;
  void SetMouseVisible(bool visible) override;
  int GetDeviceWidth() override;
  int GetDeviceHeight() override;
  void SetDeviceWindow(int width, int height, int flags) override;
  Array<ZoDisplayMode*> GetDisplayModes() override;
  ZoDisplayMode* GetDesktopMode() override;
  void SetSwapInterval(int interval) override;
  String PathToFilePath(String path) override;

  // Opens the first window, starts the game and runs the loop until the window
  // should close. SIGTERM, SIGINT and SIGHUP (unless ignored from the start,
  // as under nohup) end the game as the window's close button does, from the
  // loop and with one line on standard error; a second one ends it at once.
  // In a browser page the loop never ends.
  void Run();
  // The page's canvas took this size (a browser page only).
  void OnPageResized(int width, int height);
  // One pass of the loop: render, swap, sleep until the next update is due,
  // pump events, then zero to four updates.
  void RunPass();
  // The event pump with focus tracking (suspends and resumes the game).
  void UpdateEvents();
  double GetTime();
  // Sleeps whole milliseconds: less than one does not sleep.
  void Sleep(double seconds);

  // Input translation (host/glfw_input.cpp).
  static int TransKey(int glfwKey);
  static int KeyToChar(int key);

  // A key held while the window was replaced keeps auto-repeating on the new
  // window, where each repeat would arrive as a fresh press. Until the key is
  // seen up, its presses and repeats are dropped: one press, one action
  // (F11 toggles fullscreen once however long it is held). Called by OnKey;
  // true when the event is such a carried repeat.
  bool IsCarriedRepeat(int glfwKey, int action);

  // Window callbacks.
  static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void OnChar(GLFWwindow* window, unsigned int codepoint);
  static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
  static void OnCursorPos(GLFWwindow* window, double x, double y);
  static void OnWindowClose(GLFWwindow* window);
  static void OnWindowSize(GLFWwindow* window, int width, int height);

  // --- Seams -------------------------------------------------------------------------------------
  // Replaces the windowing system the loop uses; null restores GLFW.
  void SetPlatform(ZoHostPlatform* platform);
  ZoHostPlatform* Platform() { return _platform; }
  // Sets the executable's directory that data URLs are mapped under.
  void SetAppDir(String dir);
  GLFWwindow* Window() { return _window; }
  // When the next update is due (0: none scheduled).
  double NextUpdate() const { return _nextUpdate; }

 protected:
  struct DesktopMode {
    int width = 0, height = 0, redBits = 0, greenBits = 0, blueBits = 0, refreshRate = 0;
  };

  DesktopMode _desktopMode;
  GLFWwindow* _window = nullptr;
  int _width = 0;
  int _height = 0;
  int _swapInterval = 1;
  bool _focus = true;
  double _updatePeriod = 0;
  double _nextUpdate = 0;
  String _appDir;
  String _internalDir;
  int _joysticks[MAX_JOYSTICKS] = {};
  int _joystickCount = 0;
  bool _joysticksCounted = false;
  ZoHostPlatform* _platform;
  // GLFW keys held when the window was last replaced and not seen up since,
  // and which of them the X server already reports up.
  bool _carriedKeys[GLFW_KEY_LAST + 1] = {};
  bool _carriedKeysUp[GLFW_KEY_LAST + 1] = {};
  bool _anyCarriedKey = false;

 private:
  void ReleaseHeldKeys();
  // Notes which carried keys are physically up again (before the event pump)
  // and lets go of them (after it): the repeats the key sent before it came
  // up are still queued when the server says it is up, and the pump in
  // between drops them.
  void NoteReleasedCarriedKeys();
  void ForgetReleasedCarriedKeys();
  GLFWwindow* CreateWindow(int width, int height, int flags);
  void InstallCallbacks();
  void CatchEndSignals();
  void EndOnSignal();
  void RunUpdates();
  String AppDir();
};
