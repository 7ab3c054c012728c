// Every screen runs once per update, and an update allocates nothing: no heap
// block and no collected byte once a screen has run. A sanitizer build owns
// malloc, so there the heap blocks are not counted and the test is skipped.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "tests/kesh/profile_fixture.h"
#include "tests/support/heap_counter.h"

namespace {

using namespace keshtest;

class ScreensAllocationTest : public ProfileTest {
 protected:
  void SetUp() override {
    if (!heap_counter_enabled()) GTEST_SKIP() << "heap blocks are counted only without a sanitizer";
    ProfileTest::SetUp();
    zo_kesh_DefaultCredits();
    zo_kesh_AddCredit(String(), String(), String(), String(), String());
    zo_kesh_KESH_GameType = 1;
    zo_kesh_KESH_MenuPos[12] = 3;
    zo_kesh_KESH_OnlineBoard = 1;
    for (int i = 0; i < 5; ++i) {
      zo_kesh_KESH_Score[20 + i] = 5000 - 1000 * i;
      zo_kesh_KESH_OnScore[20 + i] = 9000 - 1000 * i;
      zo_kesh_KESH_OnName[20 + i] = String("Mia");
    }
    zo_kesh_plr[PLR_SCORE] = 2600;
    zo_kesh_plr[PLR_LIVES] = 3;
  }

  // Heap blocks and collected bytes taken by 20 updates of a screen that has
  // already run a few times.
  void ExpectNoAllocation(const char* name, const std::function<void()>& screen) {
    for (int i = 0; i < 3; ++i) Update(screen);
    const int blocksBefore = heap_blocks();
    const int bytesBefore = gc_new_bytes;
    for (int i = 0; i < 20; ++i) Update(screen);
    EXPECT_EQ(heap_blocks() - blocksBefore, 0) << name;
    EXPECT_EQ(gc_new_bytes - bytesBefore, 0) << name;
  }
};

TEST_F(ScreensAllocationTest, ScreensAllocateNothingPerUpdate) {
  const int probe = heap_blocks();
  const String made("a text made for the probe");
  ASSERT_GT(heap_blocks(), probe) << "the heap counter must see a new string";
  const std::function<void()> scores = [] { zo_kesh_ShowScores(1, 1, 0, 0, 0, 0); };
  ExpectNoAllocation("score line", scores);
  ExpectNoAllocation("score board", [] { zo_kesh_Draw_Scoreboard(200, 300, 0, 0); });
  zo_kesh_KESH_GameMode = GAMEMODE_PLAY;
  ExpectNoAllocation("in game", [] { zo_kesh_InGame(); });
  zo_kesh_KESH_Paused = 1;
  ExpectNoAllocation("pause", [] { zo_kesh_InGame(); });
  zo_kesh_EndGame(END_CAUGHT);
  ExpectNoAllocation("banner", [] { zo_kesh_GameOver(); });
  zo_kesh_KESH_OptCred = OPTCRED_OPTIONS;
  ExpectNoAllocation("options", [] { zo_kesh_Options(); });
  zo_kesh_KESH_OptCred = OPTCRED_CREDITS;
  ExpectNoAllocation("credits", [] { zo_kesh_Credits(); });
  zo_kesh_KESH_OptCred = OPTCRED_NAME;
  zo_kesh_KESH_MenuPos[MENUPOS_LIST_TARGET] = 0;
  ExpectNoAllocation("name entry", [] { zo_kesh_EnterName(); });
}

}  // namespace
