// The real game reporting to the real score server: a player enters a name,
// plays a game and quits it to the menu; the first game is reported, the
// menu's Online panel shows the name and the score, and the database holds
// the row. Every step waits for what it needs to see, with a deadline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_session.h"
#include "server/score_store.h"
#include "tests/support/score_server.h"

namespace {

// The saved record: the table of scores starts at field 222, and each block
// of 32 scores is followed by its check value. The Normal difficulty's best
// score and its awards are scores 40 and 50, in the second block.
constexpr int kScoresField = 222;
constexpr int kScoreBlock = 32;
constexpr int kNormalBest = 40;
constexpr int kNormalAwards = 50;
constexpr const char* kSeededBest = "4321";
// The block check's modulus for this game (number 523).
constexpr long long kBlockModulus = 7000003 + 3 * 523;

// The share of a region's pixels bright enough to be the panels' white text.
double textShare(const WindowImage& image, int x, int y, int w, int h) {
  const int bright = image.count(x, y, w, h, [](int r, int g, int b) { return r + g + b > 3 * 217; });
  return static_cast<double>(bright) / (w * h);
}

// The name entry's deep blue background.
bool onNameEntry(const WindowImage& image) {
  if (image.empty()) return false;
  const uint32_t corner = image.at(2, 2);
  const int r = corner >> 16, b = corner & 0xFF;
  return r < 26 && b > 77;
}

int scoreField(int k) { return kScoresField + k + k / kScoreBlock; }

// The check value that follows the block of scores holding score k.
void recheckBlock(std::vector<std::string>& parts, int k) {
  const int first = k - k % kScoreBlock;
  long long value = 0;
  for (int j = first; j < first + kScoreBlock; ++j) {
    value = (value * 37 + std::stoll(parts[scoreField(j)]) * (j + 1) + j) % kBlockModulus;
  }
  parts[scoreField(first + kScoreBlock - 1) + 1] = std::to_string(value);
}

// A first run saves a complete profile (leaving the options saves it); it
// comes back with a Normal best score and awards, and their block's check
// value to match, so the player starts with a best score to report.
std::string profileWithANormalBest() {
  GameSession game;
  if (!game.start() || !game.waitForWindow() || !visitOptions(game)) return "";
  if (!game.waitForFile(".velkstate", isCompleteRecord)) return "";
  quitWithF4(game);
  std::vector<std::string> parts = splitRecord(game.savedState());
  if (static_cast<int>(parts.size()) != kProfileParts) return "";
  parts[scoreField(kNormalBest)] = kSeededBest;
  parts[scoreField(kNormalAwards)] = "3";
  recheckBlock(parts, kNormalBest);
  return joinRecord(parts);
}

long countOf(const std::string& text, const std::string& word) {
  long n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(OnlineScoresEndToEnd, AReportedGameShowsInTheOnlinePanelAndTheDatabase) {
  const std::string profile = profileWithANormalBest();
  ASSERT_FALSE(profile.empty()) << "the first run saved no profile";

  const std::string dir = servertest::MakeTempDir();
  const std::string database = dir + "/scores.db";
  servertest::ServerProcess server(LL_SCORES_EXE, {"--database", database});
  ASSERT_GT(server.port(), 0) << server.Log();

  GameSession game(profile);
  game.setScoreServer(server.base());
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.waitForWindow()) << game.output();
  ASSERT_TRUE(game.waitForTitle()) << game.output();

  // Name entry: the default name "Name" becomes "Oame", and finishing it
  // sends the first report.
  ASSERT_TRUE(game.pressUntilScreenChanges("Down"));
  ASSERT_TRUE(game.pressUntil("Return", [&] { return onNameEntry(game.grab()); }));
  ASSERT_TRUE(game.pressUntilScreenChanges("Up"));
  ASSERT_TRUE(game.pressUntil("Return", [&] { return server.Log().find("accepted player") != std::string::npos; }))
      << server.Log();

  // Start Game, the difficulty list (its cursor on Normal), and a game.
  ASSERT_TRUE(game.waitForScreen([](const WindowImage& image) { return !onNameEntry(image); }));
  ASSERT_TRUE(game.waitForTitle());
  ASSERT_TRUE(game.pressUntilScreenChanges("Up"));
  ASSERT_TRUE(game.pressUntilScreenChanges("Return"));
  ASSERT_TRUE(game.pressUntil("Return", [&] { return showsTheBoard(game.grab()); })) << "the game never started";

  // Pause, Quit: back on the list, the first game played is reported.
  for (const char* key : {"Escape", "Up", "Up", "z"}) ASSERT_TRUE(game.press(key)) << key;
  ASSERT_TRUE(waitUntil([&] { return countOf(server.Log(), "accepted player") >= 2; })) << server.Log();

  // The Online panel's first line holds the name and the score; the
  // lines below only a 0.
  WindowImage panel;
  const bool named = game.waitForScreen([&](const WindowImage& image) {
    panel = image;
    return textShare(image, 0, 266, 40, 16) > 0.05;
  });
  const std::string shot = std::string(LL_BINARY_DIR) + "/online_scores_e2e.png";
  runCommand("import -window " + game.windowId() + " '" + shot + "'");
  ASSERT_TRUE(named) << "no name in the Online panel: see " << shot;
  EXPECT_GT(textShare(panel, 38, 278, 44, 18), 2 * textShare(panel, 38, 296, 44, 22)) << "no score beside the name";

  EXPECT_EQ(quitWithF4(game), 0) << game.output() << game.hangReport();
  EXPECT_EQ(server.Stop(), 0);

  ScoreStore store(OpenDatabase(database));
  const TopList normal = store.Top(2, 10);
  ASSERT_EQ(normal.size(), 1u);
  EXPECT_EQ(normal[0].name, "Oame");
  EXPECT_EQ(normal[0].score, 4321);
  EXPECT_EQ(normal[0].awards, 3);
  // The game's second report repeats its first (the game played scored nothing
  // better), so it is acknowledged but not stored again.
  EXPECT_EQ(store.SubmissionCount(normal[0].playerId), 1);
  runCommand("rm -rf '" + dir + "'");
}
