// The real lantern-scores process: the wire format over HTTP/1.0 and 1.1,
// refusals with their statuses, the limits against abuse, the hide command,
// a graceful stop, and no acknowledged submission lost to kill -9.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "server/score_store.h"
#include "server/settings.h"
#include "tests/support/score_reference.h"
#include "tests/support/score_server.h"

namespace {

using servertest::GameReport;
using servertest::HttpGet;
using servertest::ServerProcess;

std::string Id(int n) {
  std::string id = std::to_string(n);
  return std::string(17 - id.size(), '0') + id;
}

std::string ScoresTarget(const std::string& report, const std::string& game = "0523") {
  return "/Scores.php?Game=" + game + "&Score=" + report;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  *status = p ? pclose(p) : -1;
  return out;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = servertest::MakeTempDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Db() const { return dir_ + "/scores.db"; }
  std::string dir_;
};

TEST_F(ProcessTest, ReferenceReportIsAnsweredOverBothHttpVersionsAndLoggedWithoutTheKey) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db()});
  ASSERT_GT(server.port(), 0) << server.Log();
  for (bool http10 : {true, false}) {
    std::string body;
    EXPECT_EQ(HttpGet(server.port(), ScoresTarget(score_reference::ESCAPED), &body, http10), 200);
    EXPECT_EQ(body.rfind("OnlineScores{1{Lou (Brave}{1200{", 0), 0u) << body;
  }
  std::string json;
  EXPECT_EQ(HttpGet(server.port(), "/api/top?difficulty=3", &json), 200);
  EXPECT_NE(json.find("\"name\":\"Lou {Brave}\",\"score\":55"), std::string::npos) << json;
  ASSERT_TRUE(server.WaitForLog("/api/top 200"));
  EXPECT_EQ(server.Stop(), 0);
  const std::string log = server.Log();
  EXPECT_NE(log.find("GET /Scores.php 200"), std::string::npos) << log;
  EXPECT_EQ(log.find("lantern high"), std::string::npos) << "the keyword is never logged";
  EXPECT_NE(log.find("lantern-scores: stopped"), std::string::npos);
  EXPECT_EQ(ScoreStore(OpenDatabase(Db())).SubmissionCount(score_reference::USER_ID), 2);
}

TEST_F(ProcessTest, RefusalsGetAStatusAndAOneLineReason) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--per-player", "1", "--max-score", "100,100,100"});
  ASSERT_GT(server.port(), 0) << server.Log();
  const std::string good = GameReport(Id(5), "Kim", 50, 0, 0);
  struct Case {
    std::string target;
    int status;
    const char* reason;
  } cases[] = {
      {ScoresTarget(good), 200, "OnlineScores"},
      {ScoresTarget(good), 429, "too many submissions for this player"},
      {ScoresTarget(good, "0524"), 400, "wrong game number"},
      {ScoresTarget(GameReport(Id(6), "Kim", 101, 0, 0)), 400, "above the ceiling"},
      {ScoresTarget("garbage"), 400, "truncated"},
      {"/Scores.php", 400, "wrong game number"},
      {"/api/top?difficulty=4", 400, "difficulty must be"},
      {"/nothing", 404, ""},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(HttpGet(server.port(), c.target, &body), c.status) << c.target;
    EXPECT_NE(body.find(c.reason), std::string::npos) << c.target << ": " << body;
    if (c.status != 200) {
      EXPECT_LE(std::count(body.begin(), body.end(), '\n'), 1) << body;
    }
  }
  EXPECT_TRUE(server.WaitForLog("refused: score of difficulty 1 is above the ceiling"));
}

TEST_F(ProcessTest, LimitsAgainstAbuse) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--timeout", "1", "--max-connections", "1"});
  ASSERT_GT(server.port(), 0) << server.Log();
  // A request line beyond the library's cap is refused.
  EXPECT_GE(HttpGet(server.port(), "/?" + std::string(20000, 'a')), 400);

  // A client that sends nothing is dropped after the time-out.
  const int idle = Connect(server.port());
  const auto start = std::chrono::steady_clock::now();
  char c;
  EXPECT_LE(recv(idle, &c, 1, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  close(idle);

  // One connection served, 64 waiting: the next gets 503 at once.
  std::vector<int> held;
  for (int i = 0; i < 1 + WAITING_CONNECTIONS_MAX; ++i) held.push_back(Connect(server.port()));
  std::string body;
  EXPECT_EQ(HttpGet(server.port(), "/", &body), 503);
  EXPECT_EQ(body, "server busy\n");
  for (int fd : held) close(fd);
}

TEST_F(ProcessTest, HideCommandTakesAPlayerOffTheListsAndShowBringsThemBack) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--cache-ms", "50"});
  ASSERT_GT(server.port(), 0) << server.Log();
  ASSERT_EQ(HttpGet(server.port(), ScoresTarget(GameReport(Id(7), "Hidden", 70, 0, 0))), 200);
  ASSERT_EQ(HttpGet(server.port(), ScoresTarget(GameReport(Id(8), "Shown", 60, 0, 0))), 200);
  auto listed = [&](const std::string& name) {
    std::string json;
    HttpGet(server.port(), "/api/top?difficulty=1", &json);
    return json.find(name) != std::string::npos;
  };
  auto waitFor = [&](bool want) {
    for (int i = 0; i < 400 && listed("Hidden") != want; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return listed("Hidden") == want;
  };
  int status = 0;
  RunCommand(std::string(LL_SCORES_EXE) + " hide " + Id(7) + " --database " + Db(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(waitFor(false));
  EXPECT_TRUE(listed("Shown"));
  RunCommand(std::string(LL_SCORES_EXE) + " show " + Id(7) + " --database " + Db(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(waitFor(true));
  const std::string out = RunCommand(std::string(LL_SCORES_EXE) + " hide " + Id(9) + " --database " + Db(), &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("no player with id"), std::string::npos) << out;
}

// Every submission the server acknowledged is in the database after kill -9.
void AcknowledgedSurviveKill(const std::string& database) {
  auto server = std::make_unique<ServerProcess>(LL_SCORES_EXE,
                                                std::vector<std::string>{"--database", database, "--per-address", "0"});
  const int port = server->port();
  ASSERT_GT(port, 0) << server->Log();
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; !stop && i < 5000; ++i) {
        const std::string id = Id(t * 100000 + i + 1);
        std::string body;
        if (HttpGet(port, ScoresTarget(GameReport(id, "P", i + 1, 0, 0)), &body) == 200 &&
            body.rfind("OnlineScores", 0) == 0) {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.insert(id);
        }
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (acknowledged.size() >= 300) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  server->Kill9();
  stop = true;
  for (auto& s : senders) s.join();
  ASSERT_GE(acknowledged.size(), 300u);
  ScoreStore store(OpenDatabase(database));
  int missing = 0;
  for (const std::string& id : acknowledged) missing += store.SubmissionCount(id) == 1 ? 0 : 1;
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged";
}

TEST_F(ProcessTest, AcknowledgedSubmissionsSurviveKill9OnSqlite) { AcknowledgedSurviveKill(Db()); }

TEST_F(ProcessTest, AcknowledgedSubmissionsSurviveKill9OnPostgres) {
  ASSERT_TRUE(servertest::SharedCluster().ok()) << servertest::SharedCluster().error();
  AcknowledgedSurviveKill(servertest::SharedCluster().NewDatabase());
}

TEST_F(ProcessTest, HelpExplainsEveryOptionAndTheServerLinksNoWindowOrSound) {
  int status = 0;
  const std::string help = RunCommand(std::string(LL_SCORES_EXE) + " --help", &status);
  EXPECT_EQ(status, 0);
  for (const char* option : {"--listen", "--database", "--max-score", "--per-address", "--per-player",
                             "--max-connections", "--timeout", "--cache-ms", "--writers", "hide", "show"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  const std::string bad = RunCommand(std::string(LL_SCORES_EXE) + " --listen nowhere", &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(bad, "lantern-scores: unusable value for --listen: nowhere (see lantern-scores --help)\n");

  const std::string libraries = RunCommand("ldd " + std::string(LL_SCORES_EXE), &status);
  ASSERT_EQ(status, 0);
  for (const char* forbidden : {"libglfw", "libGL", "libopenal", "libX11"})
    EXPECT_EQ(libraries.find(forbidden), std::string::npos) << forbidden;
}

}  // namespace
