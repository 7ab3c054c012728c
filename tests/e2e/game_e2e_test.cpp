// The real game under Xvfb, driven as a player would drive it.
#include "game_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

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
    EXPECT_EQ(game.waitExit(), 0) << game.output();
}

TEST(GameEndToEnd, F4QuitsWithStatusZero) {
    GameSession game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitForWindow()) << game.output();
    pause(1500);
    game.hold("F4");
    EXPECT_EQ(game.waitExit(), 0) << game.output();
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
    EXPECT_EQ(game.waitExit(), 0);
}
