// Index of this file:
// - Waiting and pictures
// - The session
// - The window
// - Input
// - The process and its folder
// - Player actions that more than one test takes
// - The saved profile

#include "game_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const char* kTitle = "Lantern Lou in the Shifting Crypt";

// The loading screen fills the window with this colour; before it the window is black.
constexpr uint32_t kLoadingBackdrop = 0xB4A078;  // (180, 160, 120)
// The title's slide-in lasts about a second of updates; once it is over the
// title does not change until a key is pressed.
constexpr int kTitleRestMs = 1000;
constexpr int kTitlePollMs = 100;
// A picture seen soon after a key went down may come from an update that ran
// before the game read the key; three changes span a whole pass of its loop
// (render, event pump, updates) after the key.
constexpr int kUpdatesToSeeAKey = 3;
// How often a picture is read while counting its changes: often enough to
// see most frames, and each one seen is at least one update.
constexpr int kChangePollMs = 5;
// The first hold of pressUntil; each retry holds twice as long.
constexpr int kFirstHoldMs = 500;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A window that went away between two requests is no error to a test: the
// default handler would end the test program.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// One connection to the test's X display for reading pictures.
Display* testDisplay() {
  static Display* display = [] {
    XSetErrorHandler(ignoreXError);
    return XOpenDisplay(nullptr);
  }();
  return display;
}

// A colour channel of an X pixel, as 0..255.
uint32_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

double brightness(uint32_t rgb) { return (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / (3 * 255.0); }

}  // namespace

// --- Waiting and pictures ------------------------------------------------------------------------

bool waitUntil(const std::function<bool()>& condition, int timeoutMilliseconds, int pollMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
  }
}

int WindowImage::count(int x, int y, int w, int h, const std::function<bool(int r, int g, int b)>& test) const {
  int n = 0;
  for (int j = std::max(y, 0); j < std::min(y + h, height); ++j) {
    for (int i = std::max(x, 0); i < std::min(x + w, width); ++i) {
      const uint32_t p = at(i, j);
      if (test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) ++n;
    }
  }
  return n;
}

double WindowImage::deviation() const {
  if (pixels.empty()) return 0;
  double sum = 0, squares = 0;
  for (uint32_t p : pixels) {
    const double v = brightness(p);
    sum += v;
    squares += v * v;
  }
  const double mean = sum / pixels.size();
  return std::sqrt(std::max(0.0, squares / pixels.size() - mean * mean));
}

double difference(const WindowImage& a, const WindowImage& b) {
  if (a.empty() || a.width != b.width || a.height != b.height) return 1;
  double squares = 0;
  for (size_t k = 0; k < a.pixels.size(); ++k) {
    for (int shift : {16, 8, 0}) {
      const double d =
          (static_cast<int>((a.pixels[k] >> shift) & 0xFF) - static_cast<int>((b.pixels[k] >> shift) & 0xFF)) / 255.0;
      squares += d * d;
    }
  }
  return std::sqrt(squares / (3.0 * a.pixels.size()));
}

// The score line's green digits at the top of the board: no menu shows them.
bool showsTheBoard(const WindowImage& image) {
  const int greenDigits =
      image.count(image.width / 2 - 40, 0, 80, 40, [](int r, int g, int b) { return g > r + 80 && g > b + 80; });
  return greenDigits > 20;
}

std::string runCommand(const std::string& command) {
  std::string result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.append(buffer, n);
  pclose(pipe);
  return result;
}

// --- The session ---------------------------------------------------------------------------------

GameSession::GameSession(const std::string& profile) {
  char pattern[] = "/tmp/lantern-e2e-XXXXXX";
  dir_ = mkdtemp(pattern);
  if (!profile.empty()) {
    std::ofstream(dir_ + "/.velkstate", std::ios::binary) << profile;
  }
}

GameSession::~GameSession() {
  if (pid_ > 0 && running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  runCommand("rm -rf '" + dir_ + "'");
}

bool GameSession::start() { return start(LL_GAME_EXE); }

bool GameSession::start(const std::string& executable) {
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Whatever the test runner ignores, the game gets the signals a desktop sends.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) signal(number, SIG_DFL);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("LANTERN_SCORE_SERVER", scoreServer_.c_str(), 1);
    execl(executable.c_str(), executable.c_str(), (char*)nullptr);
    _exit(127);
  }
  return true;
}

// The window is looked up by title and by process: a test program of the host
// may show a window with the same title.
bool GameSession::waitForWindow(int timeoutMilliseconds) {
  const int seconds = (timeoutMilliseconds + 999) / 1000;
  std::string command = "timeout " + std::to_string(seconds) + " xdotool search --sync --all --pid " +
                        std::to_string(pid_) + " --name '^" + kTitle + "$' 2>/dev/null | head -n 1";
  std::string id = runCommand(command);
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  window_ = id;
  return !window_.empty();
}

// The title at rest: neither black (nothing drawn yet) nor the loading
// screen in the window's corner, and the same picture for a while.
bool GameSession::waitForTitle(int timeoutMilliseconds) {
  WindowImage resting;
  auto restingSince = Clock::now();
  return waitUntil(
      [&] {
        WindowImage now = grab();
        const bool title = !now.empty() && now.at(0, 0) != 0 && now.at(0, 0) != kLoadingBackdrop;
        if (!title || now.pixels != resting.pixels) {
          resting = std::move(now);
          restingSince = Clock::now();
          return false;
        }
        return Clock::now() - restingSince >= std::chrono::milliseconds(kTitleRestMs);
      },
      timeoutMilliseconds, kTitlePollMs);
}

bool GameSession::waitForScreen(const std::function<bool(const WindowImage&)>& condition, int timeoutMilliseconds) {
  return waitUntil(
      [&] {
        const WindowImage now = grab();
        return !now.empty() && condition(now);
      },
      timeoutMilliseconds);
}

bool GameSession::waitForUpdates(int changes, int timeoutMilliseconds) {
  WindowImage last = grab();
  int seen = 0;
  return waitUntil(
      [&] {
        WindowImage now = grab();
        if (!now.empty() && now.pixels != last.pixels) {
          ++seen;
          last = std::move(now);
        }
        return seen >= changes;
      },
      timeoutMilliseconds, kChangePollMs);
}

bool GameSession::waitForFile(const std::string& name, const std::function<bool(const std::string&)>& condition,
                              int timeoutMilliseconds) {
  const std::string path = dir_ + "/" + name;
  return waitUntil([&] { return access(path.c_str(), F_OK) == 0 && condition(readFile(path)); }, timeoutMilliseconds);
}

bool GameSession::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
  }
  return true;
}

int GameSession::waitExit(int timeoutMilliseconds) {
  if (waitUntil([&] { return !running(); }, timeoutMilliseconds)) return status_;
  hangReport_ = runCommand("command -v gdb >/dev/null && gdb -p " + std::to_string(pid_) +
                           " -batch -ex 'thread apply all bt' 2>/dev/null | grep -E '^#|^Thread'");
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

// --- The window ----------------------------------------------------------------------------------

WindowImage GameSession::grab() {
  WindowImage image;
  Display* display = testDisplay();
  if (!display || window_.empty()) return image;
  const Window window = std::strtoul(window_.c_str(), nullptr, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return image;
  XImage* x = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!x) return image;
  image.width = x->width;
  image.height = x->height;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // The usual layout (32 bits a pixel, 8 per colour) is copied as it is:
  // pictures are read many times a second while a test counts updates.
  const bool direct = x->bits_per_pixel == 32 && x->byte_order == LSBFirst && x->red_mask == 0xFF0000 &&
                      x->green_mask == 0xFF00 && x->blue_mask == 0xFF;
  for (int j = 0; j < image.height; ++j) {
    uint32_t* row = &image.pixels[static_cast<size_t>(j) * image.width];
    if (direct) {
      const auto* source = reinterpret_cast<const uint32_t*>(x->data + static_cast<size_t>(j) * x->bytes_per_line);
      for (int i = 0; i < image.width; ++i) row[i] = source[i] & 0xFFFFFF;
      continue;
    }
    for (int i = 0; i < image.width; ++i) {
      const unsigned long p = XGetPixel(x, i, j);
      row[i] = channel(p, x->red_mask) << 16 | channel(p, x->green_mask) << 8 | channel(p, x->blue_mask);
    }
  }
  XDestroyImage(x);
  return image;
}

// --- Input ---------------------------------------------------------------------------------------

void GameSession::keyDown(const std::string& key) {
  runCommand("xdotool keydown --window " + window_ + " " + key + " 2>/dev/null");
}

// A key the game took while the window had the focus went down on the X
// server itself: it is let go even when the window is gone, or the next
// game would start with it held.
void GameSession::keyUp(const std::string& key) {
  const std::string target = running() ? "--window " + window_ + " " : "";
  runCommand("xdotool keyup " + target + key + " 2>/dev/null");
}

bool GameSession::press(const std::string& key) {
  keyDown(key);
  const bool down = waitForUpdates(kUpdatesToSeeAKey);
  keyUp(key);
  return down && waitForUpdates(kUpdatesToSeeAKey);
}

bool GameSession::pressUntil(const std::string& key, const std::function<bool()>& condition, int timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  auto left = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
  };
  for (int hold = kFirstHoldMs;; hold *= 2) {
    keyDown(key);
    const bool seen = waitUntil(condition, std::min(hold, left()));
    keyUp(key);
    // Released, the game reads the key as up and the next press as new;
    // an effect that comes late still counts.
    if (seen || waitUntil(condition, std::min(hold, left()))) return true;
    if (left() == 0) return false;
  }
}

bool GameSession::pressUntilScreenChanges(const std::string& key, int timeoutMilliseconds) {
  const WindowImage before = grab();
  return pressUntil(
      key,
      [&] {
        const WindowImage now = grab();
        return !now.empty() && now.pixels != before.pixels;
      },
      timeoutMilliseconds);
}

bool GameSession::holdOnKeyboardUntil(const std::string& key, int atLeastMs, const std::function<bool()>& condition,
                                      int timeoutMilliseconds) {
  runCommand("xdotool keydown " + key + " 2>/dev/null");
  const auto heldUntil = Clock::now() + std::chrono::milliseconds(atLeastMs);
  const bool seen = waitUntil([&] { return Clock::now() >= heldUntil && condition(); }, timeoutMilliseconds);
  runCommand("xdotool keyup " + key + " 2>/dev/null");
  return seen;
}

void GameSession::requestClose() { runCommand(std::string(LL_SEND_CLOSE_EXE) + " " + window_); }

void GameSession::sendSignal(int number) { kill(pid_, number); }

// --- The process and its folder ------------------------------------------------------------------

std::string GameSession::output() const { return readFile(dir_ + "/stdout.txt"); }

std::string GameSession::savedState() const { return readFile(dir_ + "/.velkstate"); }

// --- Player actions that more than one test takes ------------------------------------------------

bool visitOptions(GameSession& game) {
  if (!game.waitForTitle() || !game.pressUntilScreenChanges("Down") || !game.pressUntilScreenChanges("Down")) {
    return false;
  }
  const WindowImage title = game.grab();
  return game.pressUntilScreenChanges("Return") &&
         game.pressUntil("Escape", [&] { return game.grab().pixels == title.pixels; });
}

int quitWithF4(GameSession& game) {
  game.pressUntil("F4", [&] { return !game.running(); });
  return game.waitExit();
}

// --- The saved profile ---------------------------------------------------------------------------

std::vector<std::string> splitRecord(const std::string& record) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type bar = record.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(record.substr(start));
      return parts;
    }
    parts.push_back(record.substr(start, bar - start));
    start = bar + 1;
  }
}

std::string joinRecord(const std::vector<std::string>& parts) {
  std::string record;
  for (std::size_t i = 0; i < parts.size(); ++i) record += (i == 0 ? "" : "|") + parts[i];
  return record;
}

bool isCompleteRecord(const std::string& record) {
  return static_cast<int>(std::count(record.begin(), record.end(), '|')) == kProfileParts - 1;
}
