// The host's loop and dispatchers, driven by a scripted clock and focus: no
// window is opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/host/host_fixture.h"

using hosttest::RecordingDelegate;
using hosttest::ScriptedPlatform;
using hosttest::TestHost;

namespace {

constexpr double PERIOD_60 = 1.0 / 60;

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::InitRuntime();
    host = new TestHost;
    host->SetPlatform(&platform);
    delegate = new RecordingDelegate;
    host->SetDelegate(delegate);
  }
  void TearDown() override {
    host->SetDelegate(nullptr);
    delete host;
  }

  // Starts the game and clears what start-up logged.
  void Start(int rate) {
    host->StartGame();
    host->SetUpdateRate(rate);
    delegate->log.clear();
  }

  ScriptedPlatform platform;
  TestHost* host = nullptr;
  RecordingDelegate* delegate = nullptr;
};

TEST_F(LoopTest, SettlesAtOneUpdatePerPassSleepingUntilDue) {
  Start(60);
  host->RunPass();  // the schedule starts at this pass's time
  EXPECT_EQ(delegate->updates, 1);
  EXPECT_TRUE(platform.sleeps.empty());
  for (int pass = 0; pass < 5; ++pass) host->RunPass();
  EXPECT_EQ(delegate->updates, 6);
  EXPECT_EQ(delegate->renders, 6);
  ASSERT_EQ(platform.sleeps.size(), 5u);
  // 16.67 ms truncated to whole milliseconds; each pass is one update late
  // by the dropped fraction, never two.
  for (int ms : platform.sleeps) EXPECT_TRUE(ms == 16 || ms == 17) << ms;
}

TEST_F(LoopTest, BehindScheduleRunsFourUpdatesThenStartsAFreshSchedule) {
  Start(60);
  // The first four updates take five periods each: the pass cannot catch up.
  delegate->onUpdate = [this](int n) {
    if (n <= 4) platform.now += 5 * PERIOD_60;
  };
  host->RunPass();
  EXPECT_EQ(delegate->updates, 4);
  EXPECT_EQ(host->NextUpdate(), 0.0);

  const double secondPass = platform.now;
  host->RunPass();
  EXPECT_TRUE(platform.sleeps.empty());  // no sleep: the backlog was dropped
  EXPECT_EQ(delegate->updates, 5);
  EXPECT_DOUBLE_EQ(host->NextUpdate(), secondPass + PERIOD_60);
}

TEST_F(LoopTest, CatchUpStopsAsSoonAsTheScheduleIsAhead) {
  Start(60);
  host->RunPass();
  platform.now += 2.5 * PERIOD_60;  // late by one and a half periods
  host->RunPass();
  EXPECT_EQ(delegate->updates, 1 + 2);
  EXPECT_GT(host->NextUpdate(), platform.now);
}

TEST_F(LoopTest, SetUpdateRateInsideAnUpdateEndsTheCatchUp) {
  Start(60);
  delegate->onUpdate = [this](int n) {
    platform.now += 5 * PERIOD_60;
    if (n == 2) host->SetUpdateRate(60);
  };
  host->RunPass();
  EXPECT_EQ(delegate->updates, 2);
  EXPECT_EQ(host->NextUpdate(), 0.0);
  delegate->onUpdate = nullptr;
  host->RunPass();
  EXPECT_TRUE(platform.sleeps.empty());
  EXPECT_EQ(delegate->updates, 3);
}

TEST_F(LoopTest, RateZeroGivesOneUpdatePerRenderWithoutSleeping) {
  Start(0);
  delegate->onUpdate = [this](int) { platform.now += 1.0; };
  for (int pass = 0; pass < 3; ++pass) host->RunPass();
  EXPECT_EQ(delegate->updates, 3);
  EXPECT_EQ(delegate->renders, 3);
  EXPECT_TRUE(platform.sleeps.empty());
  const std::vector<std::string> expected = {"render", "update", "render", "update", "render", "update"};
  EXPECT_EQ(delegate->log, expected);
}

TEST_F(LoopTest, FocusSuspendsOnlyAfterTheWindowHadItOnce) {
  Start(0);
  host->_focus = false;  // as after a window is (re)created
  platform.focus = false;
  host->RunPass();
  host->RunPass();
  EXPECT_EQ(delegate->suspends, 0);
  EXPECT_EQ(delegate->updates, 2);

  platform.focus = true;
  host->RunPass();
  platform.focus = false;
  for (int pass = 0; pass < 3; ++pass) host->RunPass();
  EXPECT_EQ(delegate->suspends, 1);
  EXPECT_EQ(delegate->updates, 3);  // none while suspended
  EXPECT_EQ(delegate->renders, 6);  // rendering goes on
  EXPECT_EQ(platform.waits, 2);     // suspended passes block on events

  platform.focus = true;
  host->RunPass();
  host->RunPass();
  EXPECT_EQ(delegate->resumes, 1);
  EXPECT_EQ(delegate->updates, 5);
  EXPECT_FALSE(host->Suspended());
}

TEST_F(LoopTest, ResumingRestartsTheSchedule) {
  Start(60);
  host->RunPass();
  platform.focus = false;
  host->RunPass();
  EXPECT_TRUE(host->Suspended());
  EXPECT_EQ(host->NextUpdate(), 0.0);
  platform.now += 10;
  platform.focus = true;
  platform.sleeps.clear();
  host->RunPass();
  EXPECT_TRUE(platform.sleeps.empty());
  EXPECT_EQ(delegate->updates, 2);  // one, not a ten-second backlog
  EXPECT_DOUBLE_EQ(host->NextUpdate(), platform.now + PERIOD_60);
}

TEST_F(LoopTest, NothingReachesTheDelegateBeforeStartGame) {
  host->RunPass();
  host->KeyEvent(c_ZoGameEvent::KeyDown, KEY_A);
  host->MouseEvent(c_ZoGameEvent::MouseMove, -1, 1, 2);
  host->SuspendGame();
  host->ResumeGame();
  host->DiscardGraphics();
  EXPECT_TRUE(delegate->log.empty());
  EXPECT_FALSE(host->Suspended());
}

TEST_F(LoopTest, DispatcherGuards) {
  host->StartGame();
  host->StartGame();
  host->ResumeGame();  // not suspended: nothing
  host->SuspendGame();
  host->SuspendGame();
  host->UpdateGame();  // suspended: no update
  host->RenderGame();  // rendering is not stopped by suspension
  host->KeyEvent(c_ZoGameEvent::KeyDown, KEY_A);
  host->ResumeGame();
  const std::vector<std::string> expected = {"start", "suspend", "render", "key 1 65", "resume"};
  EXPECT_EQ(delegate->log, expected);
}

TEST_F(LoopTest, MillisecsAndSleepTruncateTowardZero) {
  platform.now = 0.9999;
  EXPECT_EQ(host->Millisecs(), 999);
  host->Sleep(0.0009);
  host->Sleep(0.0159);
  host->Sleep(-1);
  EXPECT_EQ(platform.sleeps, std::vector<int>{15});
}

TEST_F(LoopTest, AScriptExceptionFromTheApplicationEndsThroughDie) {
  host->StartGame();
  delegate->onUpdate = [](int) { throw new ThrowableObject; };
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        host->UpdateGame();
      },
      ::testing::ExitedWithCode(255), "Velk Runtime Error : Uncaught Velk Exception");
}

// The delegate is held only by the host, which marks it before every
// collector step, so a full collection must not sweep it.
class CountedDelegate : public RecordingDelegate {
 public:
  static inline int destroyed = 0;
  ~CountedDelegate() override { ++destroyed; }
};

class Filler : public Object {
 public:
  char bytes[1024];
};

TEST_F(LoopTest, CollectorStepAfterEachCallKeepsTheDelegate) {
  CountedDelegate::destroyed = 0;
  host->SetDelegate(new CountedDelegate);
  host->StartGame();
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (int i = 0; i < 9000; ++i) new Filler;  // past the full-collection threshold
    host->UpdateGame();
  }
  EXPECT_EQ(CountedDelegate::destroyed, 0);
  EXPECT_LT(gc_new_bytes, GC_FULL_COLLECTION_BYTES);  // full collections did run
}

}  // namespace

namespace {

TEST(WindowShape, SizesOutsideOneToThreeAndFourToOneAreShortened) {
  const struct {
    int w, h, limitedW, limitedH;
    bool changed;
  } cases[] = {
      {640, 480, 640, 480, false}, {400, 100, 400, 100, false}, {401, 100, 400, 100, true},
      {2000, 100, 400, 100, true}, {100, 300, 100, 300, false}, {100, 301, 100, 300, true},
      {10, 1000, 10, 30, true},    {0, 480, 0, 480, false},     {640, 0, 640, 0, false},
  };
  for (const auto& c : cases) {
    int w = c.w, h = c.h;
    EXPECT_EQ(LimitWindowShape(&w, &h), c.changed) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.limitedW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.limitedH) << c.w << "x" << c.h;
  }
}

}  // namespace

namespace {

class Watched : public Object {
 public:
  static inline int destroyed = 0;
  ~Watched() override { ++destroyed; }
};

class Filler2 : public Object {
 public:
  char bytes[1024];
};

// Replacing the window inside an update releases held keys through the
// dispatcher; that nested call must not run the collector while the update
// still holds objects in locals only.
TEST_F(LoopTest, ANestedDispatchDoesNotCollectUnderTheRunningUpdate) {
  host->StartGame();
  Watched::destroyed = 0;
  delegate->onUpdate = [this](int) {
    Watched* local = new Watched;
    for (int i = 0; i < 9000; ++i) new Filler2;  // past the full-collection threshold
    host->KeyEvent(c_ZoGameEvent::KeyUp, KEY_A);
    for (int i = 0; i < 9000; ++i) new Filler2;  // would destroy what a sweep freed
    EXPECT_EQ(Watched::destroyed, 0);
    EXPECT_NE(local, nullptr);
  };
  host->UpdateGame();
  EXPECT_LT(gc_new_bytes, GC_FULL_COLLECTION_BYTES);  // the step after the update did collect
}

}  // namespace
