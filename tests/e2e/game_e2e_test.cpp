// The real game under Xvfb, driven as a player would drive it.
#include "game_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

int windowDimension(const std::string& window, const std::string& field) {
  std::istringstream in(runCommand("xwininfo -id " + window + " | awk '/" + field + ":/ {print $2}'"));
  int value = -1;
  in >> value;
  return value;
}

// The pause screen's red quit icon in the icons' column at the left.
bool showsThePauseIcons(const WindowImage& image) {
  const auto red = [](int r, int g, int b) { return r > 180 && g < 90 && b < 90; };
  return !image.empty() && image.count(0, 0, image.width / 6, image.height, red) > 100;
}

// The game window's size as "WxH\n" (as the root's is read below); empty
// while no window is found.
std::string windowSize(GameSession& game) {
  return game.waitForWindow(1000) ? std::to_string(windowDimension(game.windowId(), "Width")) + "x" +
                                        std::to_string(windowDimension(game.windowId(), "Height")) + "\n"
                                  : std::string();
}

std::string rootSize() { return runCommand("xwininfo -root | awk '/Width:|Height:/ {print $2}' | paste -sd x"); }

// Starts the game and a level of the difficulty the list offers first.
bool startALevel(GameSession& game) {
  return game.start() && game.waitForWindow() && game.waitForTitle() && game.pressUntilScreenChanges("Return") &&
         game.pressUntil("Return", [&] { return showsTheBoard(game.grab()); });
}

}  // namespace

TEST(GameEndToEnd, OpensItsWindowAndTheCloseButtonEndsWithStatusZero) {
  GameSession game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.waitForWindow()) << game.output();
  EXPECT_EQ(windowDimension(game.windowId(), "Width"), 640);
  EXPECT_EQ(windowDimension(game.windowId(), "Height"), 480);
  ASSERT_TRUE(game.waitForTitle()) << game.output();
  game.requestClose();
  EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
}

TEST(GameEndToEnd, F4QuitsWithStatusZero) {
  GameSession game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.waitForWindow()) << game.output();
  ASSERT_TRUE(game.waitForTitle()) << game.output();
  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();
}

TEST(GameEndToEnd, TheTitleScreenIsDrawnAfterLoading) {
  GameSession game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.waitForWindow()) << game.output();
  ASSERT_TRUE(game.waitForTitle()) << game.output();
  EXPECT_GT(game.grab().deviation(), 0.05) << "the title screen looks blank";
  EXPECT_TRUE(game.running()) << game.output();
  game.requestClose();
  EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
}

namespace {

const int kUserIdFirstField = 219;  // the two halves of the player's id
const int kGamesPlayedField = 6;    // setting 5, the number of games played

std::string runAndVisitOptions(const std::string& profile) {
  GameSession game(profile);
  if (!game.start() || !game.waitForWindow()) return "";
  EXPECT_TRUE(visitOptions(game)) << game.output();
  EXPECT_TRUE(game.waitForFile(".velkstate", isCompleteRecord)) << game.output();
  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();
  return game.savedState();
}

}  // namespace

TEST(GameEndToEnd, LeavingTheOptionsSavesACompleteProfile) {
  std::string saved = runAndVisitOptions("");
  ASSERT_FALSE(saved.empty()) << "no profile was saved";
  std::vector<std::string> parts = splitRecord(saved);
  EXPECT_EQ(parts.front(), "KESH_v2.0");
  EXPECT_EQ(static_cast<int>(parts.size()), kProfileParts);
}

TEST(GameEndToEnd, TheSavedProfileKeepsItsIdentityAcrossRuns) {
  std::string first = runAndVisitOptions("");
  ASSERT_FALSE(first.empty());
  std::string second = runAndVisitOptions(first);
  ASSERT_FALSE(second.empty());
  std::vector<std::string> a = splitRecord(first), b = splitRecord(second);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a[kUserIdFirstField], b[kUserIdFirstField]);
  EXPECT_EQ(a[kUserIdFirstField + 1], b[kUserIdFirstField + 1]);
}

// A profile that exists but cannot be read (here an I/O error: /proc/self/mem
// opens, and its first page cannot be read) is reported once, and the game
// plays on with defaults without ever saving over it.
TEST(GameEndToEnd, AProfileThatCannotBeReadIsReportedAndNeverSavedOver) {
  GameSession game;
  const std::string state = game.workDir() + "/.velkstate";
  ASSERT_EQ(symlink("/proc/self/mem", state.c_str()), 0);
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.waitForWindow()) << game.output();
  ASSERT_TRUE(visitOptions(game)) << game.output();  // leaving the options saves
  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();

  char target[64] = {};
  ASSERT_GT(readlink(state.c_str(), target, sizeof target - 1), 0) << "the profile was replaced";
  EXPECT_STREQ(target, "/proc/self/mem");
  const std::string output = game.output();
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find("./.velkstate cannot be read (Input/output error)"), std::string::npos) << output;
}

// An option changed just before the game ends, the options screen still
// open, is in the profile on disk, whichever way the game is ended.
TEST(GameEndToEnd, EveryWayOutKeepsAnOptionChangedJustBefore) {
  const int kSfxField = 2;  // setting 1, the effects volume (7 by default)
  const struct {
    const char* name;
    std::function<void(GameSession&)> end;
  } waysOut[] = {
      {"F4", [](GameSession& game) { game.pressUntil("F4", [&] { return !game.running(); }); }},
      {"close button", [](GameSession& game) { game.requestClose(); }},
      {"SIGTERM", [](GameSession& game) { game.sendSignal(SIGTERM); }},
      {"SIGINT", [](GameSession& game) { game.sendSignal(SIGINT); }},
      {"SIGHUP", [](GameSession& game) { game.sendSignal(SIGHUP); }},
  };
  for (const auto& way : waysOut) {
    SCOPED_TRACE(way.name);
    GameSession game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitForWindow()) << game.output();
    // Title -> Options (its third entry); the options' third row, SFX, one step down.
    ASSERT_TRUE(game.waitForTitle() && game.pressUntilScreenChanges("Down") && game.pressUntilScreenChanges("Down") &&
                game.pressUntilScreenChanges("Return"))
        << game.output();
    for (const char* key : {"Down", "Down", "Left"}) ASSERT_TRUE(game.press(key)) << key << "\n" << game.output();
    way.end(game);
    EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
    const std::string saved = game.savedState();
    ASSERT_TRUE(isCompleteRecord(saved)) << "no complete profile saved: " << saved.substr(0, 40);
    EXPECT_EQ(splitRecord(saved)[kSfxField], "6");
    if (std::string(way.name).rfind("SIG", 0) == 0) {
      EXPECT_NE(game.output().find(std::string("Lantern Lou ends on ") + way.name + ".\n"), std::string::npos)
          << game.output();
    }
  }
}

// A state file that is no profile at all (here 100 MB of another program's
// bytes) is not lost to the first save: it is kept beside the new profile,
// under a name no earlier kept file has, and one line says where.
TEST(GameEndToEnd, AFileThatIsNoProfileIsKeptBesideTheNewOne) {
  constexpr long kJunkBytes = 100L * 1024 * 1024;
  GameSession game;
  const std::string state = game.workDir() + "/.velkstate";
  std::ofstream(state, std::ios::binary) << "\x89PNG\r\n not a profile";
  ASSERT_EQ(truncate(state.c_str(), kJunkBytes), 0);
  std::ofstream(game.workDir() + "/.velkstate.unrecognised") << "kept by an earlier run";
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.waitForWindow()) << game.output();
  ASSERT_TRUE(visitOptions(game)) << game.output();
  ASSERT_TRUE(game.waitForFile(".velkstate", isCompleteRecord)) << game.output();
  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();

  struct stat kept {};
  ASSERT_EQ(stat((state + ".unrecognised.1").c_str(), &kept), 0) << game.output();
  EXPECT_EQ(kept.st_size, kJunkBytes);
  std::ifstream earlier(state + ".unrecognised");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "kept by an earlier run");
  EXPECT_EQ(splitRecord(game.savedState()).front(), "KESH_v2.0");
  EXPECT_EQ(game.output(),
            "The file ./.velkstate held no profile: it is kept as ./.velkstate.unrecognised.1, and a new profile is "
            "saved in its place.\n");
}

TEST(GameEndToEnd, ADifficultyStartsAGameThatIsPlayedPausedAndQuitToTheMenu) {
  GameSession game;
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.waitForWindow()) << game.output();
  ASSERT_TRUE(game.waitForTitle()) << game.output();

  ASSERT_TRUE(game.pressUntilScreenChanges("Return")) << "Start Game opened no difficulty list";
  // The list's cursor starts on a difficulty.
  ASSERT_TRUE(game.pressUntil("Return", [&] { return showsTheBoard(game.grab()); })) << "the board never appeared";

  // Walk about and drop bombs, each key held until the game has run updates
  // with it down and then up: the game keeps running. (How bombs burn and
  // blast is for the gameplay tests; counting 120 updates from pictures
  // takes minutes in a sanitizer build on a loaded machine.)
  for (const char* key : {"space", "Right", "Down", "Left", "Up", "space", "Right", "Down"}) {
    ASSERT_TRUE(game.press(key)) << key << "\n" << game.output();
  }
  EXPECT_TRUE(game.running()) << game.output();

  // Pause, choose Quit (the top entry), and let the banner run its course:
  // back on the menu the finished game is counted and the profile saved.
  for (const char* key : {"Escape", "Up", "Up", "z"}) ASSERT_TRUE(game.press(key)) << key;
  EXPECT_TRUE(game.waitForScreen([](const WindowImage& image) { return !showsTheBoard(image); }))
      << "the game never left the board";
  EXPECT_TRUE(game.waitForFile(".velkstate",
                               [](const std::string& record) {
                                 return isCompleteRecord(record) && splitRecord(record)[kGamesPlayedField] == "1";
                               }))
      << "no profile saved after the game: " << game.savedState().substr(0, 40);

  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();
}

// F11 during a level, held long enough to auto-repeat, gives one fullscreen
// window at the screen's size; the next F11 brings back the 640 x 480 window.
// The level goes on, and the game ends cleanly without printing anything (an
// X error would show here).
TEST(GameEndToEnd, F11DuringALevelGoesFullscreenOnceAndBack) {
  // Longer than the X server's auto-repeat delay, so repeats are queued
  // while the window changes.
  constexpr int kAutoRepeatingHoldMs = 1500;
  constexpr int kUpdatesToPumpTheQueue = 10;

  GameSession game;
  ASSERT_TRUE(startALevel(game)) << "no level started\n" << game.output();

  const std::string root = rootSize();
  const auto windowSize = [&] { return ::windowSize(game); };
  ASSERT_TRUE(game.holdOnKeyboardUntil("F11", kAutoRepeatingHoldMs, [&] { return windowSize() == root; }))
      << "no fullscreen window of " << root;
  ASSERT_TRUE(game.waitForUpdates(kUpdatesToPumpTheQueue)) << game.output();
  EXPECT_EQ(windowSize(), root) << "the queued repeats toggled again";

  ASSERT_TRUE(game.holdOnKeyboardUntil("F11", 0, [&] { return windowSize() == "640x480\n"; }))
      << "the 640 x 480 window never came back";
  ASSERT_TRUE(game.waitForUpdates(kUpdatesToPumpTheQueue)) << game.output();
  EXPECT_EQ(windowSize(), "640x480\n");
  EXPECT_TRUE(game.running()) << game.output();

  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();
  EXPECT_EQ(game.output(), "");
}

// The pause screen's icons slide away after some ten seconds without input;
// F11 brings them back on the fullscreen window at once, as a key would.
TEST(GameEndToEnd, ThePauseIconsComeBackAfterF11) {
  GameSession game;
  ASSERT_TRUE(startALevel(game)) << "no level started\n" << game.output();
  ASSERT_TRUE(game.press("Right"));
  ASSERT_TRUE(game.press("Escape"));
  ASSERT_TRUE(game.waitForScreen(showsThePauseIcons)) << "no pause icons";
  ASSERT_TRUE(game.waitForScreen([](const WindowImage& image) { return !showsThePauseIcons(image); }))
      << "the idle icons never slid away";

  const std::string root = rootSize();
  ASSERT_TRUE(game.holdOnKeyboardUntil("F11", 0, [&] { return windowSize(game) == root; })) << "no fullscreen window";
  EXPECT_TRUE(game.waitForScreen(showsThePauseIcons)) << "the icons stayed away after F11";

  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();
}
