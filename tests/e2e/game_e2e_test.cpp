// The real game under Xvfb, driven as a player would drive it.
#include "game_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace {

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Mean and standard deviation of a screenshot's brightness, 0..1.
void imageStats(const std::string& path, double& mean, double& deviation) {
    std::istringstream in(runCommand("/usr/bin/convert '" + path +
                                     "' -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]' info:"));
    mean = deviation = -1;
    in >> mean >> deviation;
}

int windowDimension(const std::string& window, const std::string& field) {
    std::istringstream in(runCommand("xwininfo -id " + window + " | awk '/" + field + ":/ {print $2}'"));
    int value = -1;
    in >> value;
    return value;
}

}  // namespace

TEST(GameEndToEnd, OpensItsWindowAndTheCloseButtonEndsWithStatusZero) {
    GameSession game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitForWindow()) << game.output();
    EXPECT_EQ(windowDimension(game.windowId(), "Width"), 640);
    EXPECT_EQ(windowDimension(game.windowId(), "Height"), 480);
    pause(500);
    game.requestClose();
    EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
}

TEST(GameEndToEnd, F4QuitsWithStatusZero) {
    GameSession game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitForWindow()) << game.output();
    pause(1500);
    game.hold("F4");
    EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
}

TEST(GameEndToEnd, TheTitleScreenIsDrawnAfterLoading) {
    GameSession game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitForWindow()) << game.output();
    pause(3000);  // the loading screen lasts about a second at 60 updates per second
    std::string shot = game.workDir() + "/title.png";
    ASSERT_TRUE(game.screenshot(shot));
    double mean = 0, deviation = 0;
    imageStats(shot, mean, deviation);
    EXPECT_GT(deviation, 0.05) << "the title screen looks blank";
    EXPECT_TRUE(game.running()) << game.output();
    game.requestClose();
    EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
}

namespace {

const int kProfileParts = 10535;    // a complete record split at "|"
const int kUserIdFirstField = 219;  // the two halves of the player's id
const int kGamesPlayedField = 6;    // setting 5, the number of games played

std::vector<std::string> splitRecord(const std::string& record) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type bar = record.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(record.substr(start));
            return parts;
        }
        parts.push_back(record.substr(start, bar - start));
        start = bar + 1;
    }
}

// Title menu -> Options -> back: the options screen saves the profile when left.
void visitOptions(GameSession& game) {
    game.hold("Down");
    game.hold("Down");
    game.hold("Return");
    pause(800);
    game.hold("Escape");
    pause(800);
}

std::string runAndVisitOptions(const std::string& profile) {
    GameSession game(profile);
    if (!game.start() || !game.waitForWindow()) return "";
    pause(3000);
    visitOptions(game);
    game.hold("F4");
    EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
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

TEST(GameEndToEnd, ADifficultyStartsAGameThatIsPlayedPausedAndQuitToTheMenu) {
    GameSession game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitForWindow()) << game.output();
    pause(3000);
    std::string menuShot = game.workDir() + "/menu.png";
    ASSERT_TRUE(game.screenshot(menuShot));

    game.hold("Return", 300);  // Start Game opens the difficulty list
    pause(400);
    game.hold("Return", 300);  // the list's cursor starts on a difficulty
    pause(1500);
    std::string playShot = game.workDir() + "/play.png";
    ASSERT_TRUE(game.screenshot(playShot));
    std::string difference = runCommand("/usr/bin/compare -metric RMSE '" + menuShot + "' '" + playShot +
                                        "' null: 2>&1 | sed 's/.*(\\(.*\\))/\\1/'");
    EXPECT_GT(std::stod(difference.empty() ? "0" : difference), 0.05) << "the board never appeared";

    // Walk about and drop bombs for a few seconds: the game keeps running.
    for (const char* key : {"Right", "Down", "space", "Left", "Up", "space", "Right", "Down"}) {
        game.hold(key, 300);
    }
    pause(2500);  // the bombs' fuses burn down and they blow
    EXPECT_TRUE(game.running()) << game.output();

    // Pause, choose Quit (the top entry), and let the banner run its course:
    // back on the menu the finished game is counted and the profile saved.
    game.hold("Escape");
    game.hold("Up");
    game.hold("Up");
    game.hold("z");
    pause(4500);
    std::vector<std::string> parts = splitRecord(game.savedState());
    ASSERT_EQ(static_cast<int>(parts.size()), kProfileParts) << "no profile saved after the game";
    EXPECT_EQ(parts[kGamesPlayedField], "1");

    game.hold("F4");
    EXPECT_EQ(game.waitExit(), 0) << game.output() << game.hangReport();
}
