// The game's own score client (the HTTP client, its event pump and the reply
// reader) against the real lantern-scores: every reply it gets is read.
#include <chrono>
#include <filesystem>
#include <thread>

#include "game/gameplay.h"
#include "game/level.h"
#include "scores/wire.h"
#include "server/score_ceiling.h"
#include "tests/game/game_support.h"
#include "tests/support/score_reference.h"
#include "tests/support/score_server.h"

namespace {

class GameClientTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    dir_ = servertest::MakeTempDir();
    zo_kesh_SetGameNumber(LANTERN_GAME_NUMBER);
    zo_kesh_SetKeyword(zo_kesh_ScrambleKeyword());
    zo_kesh_KESH_AllowName = 1;
    zo_kesh_KESH_GameVersion = 1;
    zo_kesh_KESH_Levels = 3;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    GameTest::TearDown();
  }

  void SetPlayer(const std::string& name, int idB, int easy, int hard) {
    for (int i = 0; i < 16; ++i) zo_kesh_KESH_Username[i] = 0;
    for (size_t i = 0; i < name.size(); ++i) zo_kesh_KESH_Username[i] = name[i] - 32;
    zo_kesh_KESH_UserIDA = 20140307;
    zo_kesh_KESH_UserIDB = idB;
    for (int& s : zo_kesh_KESH_Score) s = 0;
    zo_kesh_KESH_Score[20] = easy;
    zo_kesh_KESH_Score[60] = hard;
  }

  // Sends the scores and pumps the events until the reply has been handled.
  void SendAndWait() {
    zo_kesh_KESH_CanSend = 1;
    game->p_SendScores(0);
    ASSERT_EQ(zo_kesh_KESH_WebQueue, 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (zo_kesh_KESH_WebQueue != 2 && std::chrono::steady_clock::now() < deadline) {
      zo_asyncevent_UpdateAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(zo_kesh_KESH_WebQueue, 2);
  }

  std::string dir_;
};

// The server's default ceilings count points and time by the game's rules:
// they must be the rules the game plays by.
TEST(ScoreCeiling, CountsByTheGamesOwnRules) {
  EXPECT_EQ(score_rules::RUBBLE_POINTS, RUBBLE_POINTS);
  EXPECT_EQ(score_rules::BLOCK_CELL_POINTS, BLOCK_CELL_POINTS);
  EXPECT_EQ(score_rules::MUMMY_POINTS, MUMMY_POINTS);
  EXPECT_EQ(score_rules::LEVEL_POINTS, LEVEL_POINTS);
  EXPECT_EQ(score_rules::BOMB_UPDATES, BOMB_FUSE - 1);
  EXPECT_EQ(score_rules::BLAST_CELLS, 9 + 4 * (BLAST_ARM - 1));
  EXPECT_EQ(score_rules::BANNER_UPDATES, COMPLETE_UPDATES + 1);
  EXPECT_FLOAT_EQ(score_rules::UPDATES_PER_CELL * STEP, 1.0f);
  EXPECT_EQ(score_rules::MUMMIES_PLACED_MAX, MAX_EXTRA_MUMMIES + 1);
  EXPECT_EQ(score_rules::FIELD_W, zo_game_FieldW(800));
  EXPECT_EQ(score_rules::FIELD_H, zo_game_FieldH(800));
}

TEST_F(GameClientTest, TheGameReadsEveryReplyTheServerSends) {
  servertest::ServerProcess server(LL_SCORES_EXE, {"--database", dir_ + "/scores.db"});
  ASSERT_GT(server.port(), 0) << server.Log();
  zo_game_ScoreServer = String(server.base().c_str());

  SetPlayer(score_reference::NAME, 90503042, 1200, 55);
  SendAndWait();
  ASSERT_EQ(game->m_request->m_status, 200) << server.Log();
  EXPECT_EQ(zo_kesh_KESH_OnlineBoard, 1);
  EXPECT_EQ(zo_kesh_KESH_OnName[20].ToUtf8(), "Lou (Brave}");
  EXPECT_EQ(zo_kesh_KESH_OnScore[20], 1200);
  EXPECT_EQ(zo_kesh_KESH_OnScore[21], 0);
  EXPECT_EQ(zo_kesh_KESH_OnScore[40], 0) << "no one has played Normal";
  EXPECT_EQ(zo_kesh_KESH_OnName[60].ToUtf8(), "Lou (Brave}");
  EXPECT_EQ(zo_kesh_KESH_OnScore[60], 55);

  // A second player with a better Easy score: the next reply ranks them first.
  SetPlayer("Ann", 1, 3000, 0);
  SendAndWait();
  EXPECT_EQ(zo_kesh_KESH_OnName[20].ToUtf8(), "Ann");
  EXPECT_EQ(zo_kesh_KESH_OnScore[20], 3000);
  EXPECT_EQ(zo_kesh_KESH_OnName[21].ToUtf8(), "Lou (Brave}");
  EXPECT_EQ(zo_kesh_KESH_OnScore[21], 1200);
  EXPECT_EQ(zo_kesh_KESH_OnScore[60], 55);

  // A refused report (its name is blank) leaves the tables as they are.
  SetPlayer(" ", 2, 10, 0);
  zo_kesh_KESH_Username[0] = 0;
  SendAndWait();
  EXPECT_EQ(game->m_request->m_status, 400);
  EXPECT_EQ(zo_kesh_KESH_OnlineBoard, 1);
  EXPECT_EQ(zo_kesh_KESH_OnScore[20], 3000);
  EXPECT_TRUE(server.WaitForLog("refused: name is blank"));
}

}  // namespace
