// What the host does on the desktop and nowhere else: the blocking loop with
// its sleeps, the event pump, focus and windows from GLFW on X, the
// executable's own folder and the desktop's URL opener. A browser page does
// these its own way (host/browser_host.cpp); CMake builds one of the two.
#include <X11/Xlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "host/data.h"
#include "host/glfw_game.h"

namespace {

const char* const URL_OPENER = "xdg-open";
// How long the pump waits for an event while the game is suspended.
constexpr double SUSPENDED_WAIT_SECONDS = 0.25;

// The executable's directory: its path with backslashes turned into slashes,
// up to the last slash; a path without one means the current directory.
String ExecutableDir() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  String exe =
      n > 0 ? String::FromBytes(reinterpret_cast<unsigned char*>(buffer), static_cast<std::size_t>(n)) : String();
  exe = exe.Replace("\\", "/");
  const int slash = exe.FindLast("/");
  if (slash < 0) return ".";
  return exe.Slice(0, slash);
}

}  // namespace

// --- The windowing system ------------------------------------------------------------------------

void ZoHostPlatform::SleepMillisecs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ZoHostPlatform::PumpEvents(bool wait) {
  if (wait) {
    glfwWaitEventsTimeout(SUSPENDED_WAIT_SECONDS);
  } else {
    glfwPollEvents();
  }
}

bool ZoHostPlatform::HasFocus(GLFWwindow* window) { return window && glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0; }

// --- Windows -------------------------------------------------------------------------------------

void ZoGlfwGame::SetDeviceWindow(int width, int height, int flags) {
  if ((flags & WINDOW_FULLSCREEN)) {
    int monitorCount = 0;
    _platform->Monitors(&monitorCount);
    // Fullscreen needs a monitor: without one the request is refused and an
    // existing window stays as it is (a first window opens windowed instead).
    if (monitorCount == 0) {
      if (_window) return;
      flags &= ~(WINDOW_FULLSCREEN | WINDOW_SECOND_MONITOR);
    }
  }
  _focus = false;
  if (_window) {
    ReleaseHeldKeys();
    glfwDestroyWindow(_window);
    _window = nullptr;
  }
  _window = CreateWindow(width, height, flags);
  if (!_window) {
    zoPrint("glfwCreateWindow FAILED!");
    std::abort();
  }
  ++glfwGraphicsSeq;
  _width = width;
  _height = height;
  if (!(flags & WINDOW_FULLSCREEN)) {
    glfwSetWindowPos(_window, (_desktopMode.width - width) / 2, (_desktopMode.height - height) / 2);
    glfwShowWindow(_window);
  }
  glfwMakeContextCurrent(_window);
  if (_swapInterval >= 0) glfwSwapInterval(_swapInterval);
  InstallCallbacks();
}

// GLFW's native access to the X display (its own header also wants the
// Xrandr headers, which nothing else needs).
extern "C" Display* glfwGetX11Display(void);

// The new window's GLFW never saw the carried keys go down, so it drops their
// release: the X server's keyboard state tells when they are up. Without an X
// display the keys are let go at once.
void ZoGlfwGame::NoteReleasedCarriedKeys() {
  if (!_anyCarriedKey) return;
  char down[32] = {};
  Display* display = glfwGetX11Display();
  if (display) XQueryKeymap(display, down);
  for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
    if (!_carriedKeys[key]) continue;
    const int scancode = glfwGetKeyScancode(key);
    const bool held = display && scancode > 0 && scancode < 256 && (down[scancode / 8] >> (scancode % 8)) & 1;
    _carriedKeysUp[key] = !held;
  }
}

// --- The loop ------------------------------------------------------------------------------------

void ZoGlfwGame::Run() {
  CatchEndSignals();
  SetDeviceWindow(FIRST_WINDOW_WIDTH, FIRST_WINDOW_HEIGHT, FIRST_WINDOW_FLAGS);
  StartGame();
  while (!_platform->ShouldClose(_window)) RunPass();
}

// --- Paths, state and URLs -----------------------------------------------------------------------

String ZoGlfwGame::AppDir() {
  if (_appDir.IsEmpty()) _appDir = ExecutableDir();
  return _appDir;
}

// The file system's own rename is the whole of the save.
void zo_data_StateReplaced() {}

// The URL goes to the desktop's opener as one argument of its own, never
// through a shell, so no character of it can change what is run. The opener
// runs in a grandchild so that no child is left to be reaped.
void ZoGlfwGame::OpenUrl(String url) {
  const std::string text = url.ToCString();
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      execlp(URL_OPENER, URL_OPENER, text.c_str(), static_cast<char*>(nullptr));
    }
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

// OpenGL 1.2 and later have them.
bool zo_platform_Has3DTextures() { return true; }
