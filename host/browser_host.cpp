// What the host does in a browser page: the browser calls the loop once a
// frame (nothing may block or sleep), events reach the callbacks between
// frames, the canvas follows the page's size, fullscreen is the page's own,
// the data package sits at the root of the page's file system and the
// profile folder lives in IndexedDB (host/browser_host.js mounts it and makes
// it the working folder before the program starts).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>

#include "host/data.h"
#include "host/glfw_game.h"

namespace {

// The canvas element the page draws on (host/browser_host.js and the page agree on it).
const char* const CANVAS = "#canvas";

// The page's inner size in CSS pixels.
void PageSize(int* width, int* height) {
  *width = EM_ASM_INT({ return window.innerWidth; });
  *height = EM_ASM_INT({ return window.innerHeight; });
}

// The canvas takes the largest allowed shape within the page; the page
// centres it.
void FitCanvas(ZoGlfwGame* host, int pageWidth, int pageHeight) {
  int width = pageWidth, height = pageHeight;
  LimitWindowShape(&width, &height);
  if (width <= 0 || height <= 0) return;
  emscripten_set_canvas_element_size(CANVAS, width, height);
  host->OnPageResized(width, height);
}

EM_BOOL OnPageResize(int eventType, const EmscriptenUiEvent* event, void* host) {
  FitCanvas(static_cast<ZoGlfwGame*>(host), event->windowInnerWidth, event->windowInnerHeight);
  return EM_FALSE;
}

// What the page's passes cost, for the figures a test reads (ll_pass_figure):
// passes run, updates run in them (from the advance of the update schedule)
// and the milliseconds spent in them.
struct PassFigures {
  double passes = 0;
  double updates = 0;
  double busyMs = 0;
} figures;

// A browser shows a game pad to the page only once a button on it has been
// pressed, so every pad arrives after the start: the pads are counted again
// before the pass after one comes or goes, where the desktop counts them once.
bool padsChanged = false;

void OnPadChanged(int jid, int event) { padsChanged = true; }

void RunBrowserPass(void* data) {
  auto* host = static_cast<ZoGlfwGame*>(data);
  if (padsChanged) {
    padsChanged = false;
    host->CountJoysticks(true);
  }
  const double start = emscripten_get_now();
  const double due = host->NextUpdate();
  host->RunPass();
  const double next = host->NextUpdate();
  if (due != 0 && next != 0) figures.updates += std::lround((next - due) * host->UpdateRate());
  figures.busyMs += emscripten_get_now() - start;
  ++figures.passes;
}

}  // namespace

// 0: passes, 1: updates, 2: milliseconds spent in passes, since the start.
extern "C" EMSCRIPTEN_KEEPALIVE double ll_pass_figure(int which) {
  return which == 0 ? figures.passes : which == 1 ? figures.updates : figures.busyMs;
}

// --- The windowing system ------------------------------------------------------------------------

// The browser calls each pass when the next frame is due: a pass never waits.
void ZoHostPlatform::SleepMillisecs(int ms) {}

// Events were delivered to the callbacks before the pass began.
void ZoHostPlatform::PumpEvents(bool wait) {}

// A page in a hidden tab or a minimised window counts as unfocused: the game
// suspends as it does when its desktop window loses the focus.
bool ZoHostPlatform::HasFocus(GLFWwindow* window) {
  return window && EM_ASM_INT({ return document.hidden ? 0 : 1; }) != 0;
}

// --- Windows -------------------------------------------------------------------------------------

void ZoGlfwGame::OnPageResized(int width, int height) {
  _width = width;
  _height = height;
}

// The first call makes the one window on the page's canvas, at the page's
// size; later calls only enter or leave fullscreen: the page keeps its
// canvas and its OpenGL context, and the canvas follows the page.
void ZoGlfwGame::SetDeviceWindow(int width, int height, int flags) {
  if (_window) {
    if (flags & WINDOW_FULLSCREEN) {
      EM_ASM({
        if (!document.fullscreenElement) document.documentElement.requestFullscreen().catch(function(){});
      });
    } else {
      EM_ASM({
        if (document.fullscreenElement) document.exitFullscreen().catch(function(){});
      });
    }
    return;
  }
  int pageWidth = 0, pageHeight = 0;
  PageSize(&pageWidth, &pageHeight);
  int w = pageWidth, h = pageHeight;
  LimitWindowShape(&w, &h);
  _window = CreateWindow(w, h, flags & ~(WINDOW_FULLSCREEN | WINDOW_SECOND_MONITOR));
  if (!_window) {
    zoPrint("glfwCreateWindow FAILED!");
    std::abort();
  }
  ++glfwGraphicsSeq;
  glfwMakeContextCurrent(_window);
  InstallCallbacks();
  glfwSetJoystickCallback(OnPadChanged);
  FitCanvas(this, pageWidth, pageHeight);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnPageResize);
}

// No window is ever replaced, so no key is carried from one to another.
void ZoGlfwGame::NoteReleasedCarriedKeys() {}

// --- The loop ------------------------------------------------------------------------------------

// The browser runs one pass a frame (its own display rate); the call never
// returns, and the page keeps the program alive.
void ZoGlfwGame::Run() {
  SetDeviceWindow(FIRST_WINDOW_WIDTH, FIRST_WINDOW_HEIGHT, FIRST_WINDOW_FLAGS);
  StartGame();
  emscripten_set_main_loop_arg(RunBrowserPass, this, 0, 1);
}

// --- Paths, state and URLs -----------------------------------------------------------------------

// The data package is mounted at the root of the page's file system.
String ZoGlfwGame::AppDir() { return _appDir; }

void zo_data_StateReplaced() {
  EM_ASM({ Module.storeProfile(); });
}

// A new tab, the page's own opener kept from it.
void ZoGlfwGame::OpenUrl(String url) {
  const std::string text = url.ToUtf8();
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, text.c_str());
}

// WebGL 1 has none.
bool zo_platform_Has3DTextures() { return false; }
