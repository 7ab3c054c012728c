// The real game reporting to the real score server: a player enters a name,
// plays a game and quits it to the menu; the first game is reported, the
// menu's Online panel shows the name and the score, and the database holds
// the row. Every step waits for what it needs to see, with a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "game_session.h"
#include "server/score_store.h"
#include "tests/support/score_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeadlineSeconds = 30;
// The saved record: the Normal difficulty's best score and its awards (scores
// 40 and 50 of the table, each after one block check value).
constexpr int kNormalBestField = 222 + 40 + 1;
constexpr int kNormalAwardsField = 222 + 50 + 1;
constexpr const char* kSeededBest = "4321";

bool waitUntil(const std::function<bool()>& done, int seconds = kDeadlineSeconds) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return done();
}

// Mean red, green and blue (0..1) of a region of a screenshot.
std::vector<double> regionColour(const std::string& shot, const std::string& region) {
    std::istringstream in(runCommand("/usr/bin/convert '" + shot + "' -crop " + region +
                                     " +repage -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:"));
    std::vector<double> rgb(3, -1);
    in >> rgb[0] >> rgb[1] >> rgb[2];
    return rgb;
}

// The share of a region's pixels bright enough to be the panels' white text.
double textShare(const std::string& shot, const std::string& region) {
    std::istringstream in(runCommand("/usr/bin/convert '" + shot + "' -crop " + region +
                                     " +repage -colorspace Gray -threshold 85% -format '%[fx:mean]' info:"));
    double share = -1;
    in >> share;
    return share;
}

// The loading screen's plain beige background fills its corner.
bool pastLoading(GameSession& game) {
    const std::string shot = game.workDir() + "/wait.png";
    if (!game.screenshot(shot)) return false;
    const std::vector<double> c = regionColour(shot, "8x8+0+0");
    return std::abs(c[0] - 0.706) > 0.05 || std::abs(c[2] - 0.471) > 0.05;
}

// The name entry's deep blue background.
bool onNameEntry(GameSession& game) {
    const std::string shot = game.workDir() + "/wait.png";
    if (!game.screenshot(shot)) return false;
    const std::vector<double> c = regionColour(shot, "8x8+0+0");
    return c[0] < 0.1 && c[2] > 0.3;
}

double difference(const std::string& a, const std::string& b) {
    const std::string rmse = runCommand("/usr/bin/compare -metric RMSE '" + a + "' '" + b +
                                        "' null: 2>&1 | sed 's/.*(\\(.*\\))/\\1/'");
    std::istringstream in(rmse);
    double value = 1.0;  // no comparison (a missing shot) counts as different
    return in >> value ? value : 1.0;
}

bool differsFrom(GameSession& game, const std::string& before) {
    const std::string shot = game.workDir() + "/wait.png";
    return game.screenshot(shot) && difference(before, shot) > 0.05;
}

// Two screenshots in a row alike: a screen has finished sliding in. The
// shot is left in `shot`.
bool settled(GameSession& game, const std::string& shot) {
    const std::string previous = game.workDir() + "/previous.png";
    runCommand("cp '" + shot + "' '" + previous + "' 2>/dev/null");
    return game.screenshot(shot) && difference(previous, shot) < 0.02;
}

bool waitForTitleMenu(GameSession& game) {
    const std::string shot = game.workDir() + "/title.png";
    return waitUntil([&] { return pastLoading(game) && settled(game, shot); });
}

std::vector<std::string> splitRecord(const std::string& record) {
    std::vector<std::string> parts;
    std::string::size_type start = 0, bar;
    while ((bar = record.find('|', start)) != std::string::npos) {
        parts.push_back(record.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

// A first run saves a complete profile (leaving the options saves it). It
// comes back cut short after the Normal best score and its awards, which
// are set: a shortened record loads without the checks of its missing
// fields, so the player starts with a best score to report.
std::string profileWithANormalBest() {
    GameSession game;
    if (!game.start() || !game.waitForWindow() || !waitForTitleMenu(game)) return "";
    game.hold("Down");
    game.hold("Down");
    game.hold("Return");  // Options
    game.hold("Escape");  // back: the profile is saved
    if (!waitUntil([&] { return !game.savedState().empty(); })) return "";
    game.hold("F4");
    game.waitExit();
    std::vector<std::string> parts = splitRecord(game.savedState());
    if (parts.size() <= kNormalAwardsField) return "";
    parts.resize(kNormalAwardsField + 1);
    parts[kNormalBestField] = kSeededBest;
    parts[kNormalAwardsField] = "3";
    std::string record;
    for (const std::string& p : parts) record += p + "|";
    return record;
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
    ASSERT_TRUE(waitForTitleMenu(game));

    // Name entry: the default name "Name" becomes "Oame", and finishing it
    // sends the first report.
    game.hold("Down");
    game.hold("Return");
    ASSERT_TRUE(waitUntil([&] { return onNameEntry(game); }));
    game.hold("Up");
    game.hold("Return");
    ASSERT_TRUE(server.WaitForLog("accepted player")) << server.Log();

    // Start Game, the difficulty list (its cursor on Normal), and a game.
    game.hold("Up");
    game.hold("Return");
    const std::string list = game.workDir() + "/list.png";
    ASSERT_TRUE(waitUntil([&] { return !onNameEntry(game) && settled(game, list); }));
    game.hold("Return");
    ASSERT_TRUE(waitUntil([&] { return differsFrom(game, list); })) << "the game never started";

    // Pause, Quit: back on the list, the first game played is reported.
    game.hold("Escape");
    game.hold("Up");
    game.hold("Up");
    game.hold("z");
    ASSERT_TRUE(waitUntil([&] { return countOf(server.Log(), "accepted player") >= 2; })) << server.Log();

    // The Online panel's first line holds the name and the score; the
    // lines below only a 0.
    const std::string shot = game.workDir() + "/online.png";
    const std::string firstName = "40x16+0+266", firstScore = "44x18+38+278", secondScore = "44x22+38+296";
    ASSERT_TRUE(waitUntil([&] { return game.screenshot(shot) && textShare(shot, firstName) > 0.05; }))
        << "no name in the Online panel: see " << shot;
    EXPECT_GT(textShare(shot, firstScore), 2 * textShare(shot, secondScore)) << "no score beside the name";
    runCommand("cp '" + shot + "' '" + std::string(LL_BINARY_DIR) + "/online_scores_e2e.png'");

    game.hold("F4");
    EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
    EXPECT_EQ(server.Stop(), 0);

    ScoreStore store(OpenDatabase(database));
    const TopList normal = store.Top(2, 10);
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_EQ(normal[0].name, "Oame");
    EXPECT_EQ(normal[0].score, 4321);
    EXPECT_EQ(normal[0].awards, 3);
    EXPECT_EQ(store.SubmissionCount(normal[0].playerId), 2);
    runCommand("rm -rf '" + dir + "'");
}
