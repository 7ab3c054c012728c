// A running lantern-lou for end-to-end tests: its own working folder (so its
// own profile), real X input through xdotool, real close requests, and the
// window's picture read back from the X server.
//
// Nothing here sleeps for a fixed time: every wait polls for what the test
// needs to see (the window, the title at rest, a file's content, a picture,
// the process gone) until a generous deadline, so a loaded machine makes a
// test slower, never wrong. A picture that changes proves that the game ran
// an update (a render only replays what the last update drew), which is how
// keys are held until the game has seen them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How long any one wait may take: far beyond what a step needs even on a
// loaded machine or in a sanitizer build (the longest, start-up to the title,
// took 30 s in an address-sanitizer build with both cores loaded six times
// over), so that only a hang runs into it.
constexpr int E2E_DEADLINE_MS = 120000;

// Polls `condition` every `pollMilliseconds` until it holds (true) or the
// deadline passes (false).
bool waitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = E2E_DEADLINE_MS,
               int pollMilliseconds = 20);

// A picture of a window: 0xRRGGBB per pixel, rows top first.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool empty() const { return pixels.empty(); }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // How many pixels of the rectangle (clipped to the picture) pass `test`.
  int count(int x, int y, int w, int h, const std::function<bool(int r, int g, int b)>& test) const;
  // Standard deviation of the brightness (0..1) of all pixels: near 0 for a blank picture.
  double deviation() const;
};

// Root-mean-square difference of two pictures, 0 (the same) .. 1; 1 when
// their sizes differ or one is empty.
double difference(const WindowImage& a, const WindowImage& b);

// The score line's green digits at the top of the board: no menu shows them.
bool showsTheBoard(const WindowImage& image);

class GameSession {
 public:
  // Makes a fresh working folder; `profile`, when not empty, is written
  // there as the saved state before the game starts.
  explicit GameSession(const std::string& profile = "");
  ~GameSession();

  // The score server the game reports to; by default a port nobody serves.
  void setScoreServer(const std::string& address) { scoreServer_ = address; }
  bool start();                               // spawns the game in its folder
  bool start(const std::string& executable);  // spawns a copy of it installed elsewhere

  // --- Waiting: each returns whether it saw what it waits for in time. ---------------------------
  bool waitForWindow(int timeoutMilliseconds = E2E_DEADLINE_MS);  // by title and process
  // The title menu drawn and at rest (loading over, its slide-in done), ready for keys.
  bool waitForTitle(int timeoutMilliseconds = E2E_DEADLINE_MS);
  // A picture of the window for which `condition` holds.
  bool waitForScreen(const std::function<bool(const WindowImage&)>& condition,
                     int timeoutMilliseconds = E2E_DEADLINE_MS);
  // The picture changing `changes` times: the game ran at least that many updates.
  bool waitForUpdates(int changes, int timeoutMilliseconds = E2E_DEADLINE_MS);
  // A file of the working folder existing, with content for which `condition` holds.
  bool waitForFile(const std::string& name, const std::function<bool(const std::string&)>& condition,
                   int timeoutMilliseconds = E2E_DEADLINE_MS);
  // The process ending; returns its exit status (0..255), or -1 when it was
  // still running at the deadline (it is then killed, and hangReport() tells
  // where its threads were, when gdb is installed).
  int waitExit(int timeoutMilliseconds = E2E_DEADLINE_MS);

  // --- The window. -------------------------------------------------------------------------------
  std::string windowId() const { return window_; }
  WindowImage grab();  // the window's picture now; empty once it is gone

  // --- Input. A key the game reads as held must be down across an update. ------------------------
  // Holds `key` on a screen that moves (play, pause): down until the game
  // has run updates since, then up until it has run updates since.
  bool press(const std::string& key);
  // Holds `key` until `condition` holds (the key's effect: a changed
  // picture, a file written, the process gone). A press the game missed
  // (down and up seen in one go) is released and made again, longer each time.
  bool pressUntil(const std::string& key, const std::function<bool()>& condition,
                  int timeoutMilliseconds = E2E_DEADLINE_MS);
  // Holds `key` until the picture differs from the one before the press.
  bool pressUntilScreenChanges(const std::string& key, int timeoutMilliseconds = E2E_DEADLINE_MS);
  // Holds `key` as a keyboard does (to the window with the focus, with
  // auto-repeat, outliving a change of window) for at least `atLeastMs`
  // and until `condition` holds.
  bool holdOnKeyboardUntil(const std::string& key, int atLeastMs, const std::function<bool()>& condition,
                           int timeoutMilliseconds = E2E_DEADLINE_MS);
  void requestClose();  // the title bar's close button
  void sendSignal(int number);

  // --- The process and its folder. ---------------------------------------------------------------
  bool running();
  std::string hangReport() const { return hangReport_; }
  std::string workDir() const { return dir_; }
  std::string output() const;      // what the game printed
  std::string savedState() const;  // the state file's content

 private:
  void keyDown(const std::string& key);
  void keyUp(const std::string& key);

  std::string dir_;
  std::string window_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string hangReport_;
  std::string scoreServer_ = "http://127.0.0.1:9";
};

// Runs a shell command and returns what it printed on standard output.
std::string runCommand(const std::string& command);

// --- Player actions that more than one test takes ------------------------------------------------
// Title menu -> Options -> back to the title, where the cursor still stands on
// Options: the options screen saves the profile when it is left. False when
// a step never showed its effect.
bool visitOptions(GameSession& game);
// Quits with F4, held until the process is gone; its exit status.
int quitWithF4(GameSession& game);

// --- The saved profile ---------------------------------------------------------------------------
// Every field of the save record, the last one too, is followed by "|".
constexpr int kProfileParts = 10535;  // a complete record split at "|"

// The parts between the bars, with the empty part after the last "|".
std::vector<std::string> splitRecord(const std::string& record);
// The parts with "|" between them, so that joinRecord(splitRecord(r)) == r.
std::string joinRecord(const std::vector<std::string>& parts);
bool isCompleteRecord(const std::string& record);
