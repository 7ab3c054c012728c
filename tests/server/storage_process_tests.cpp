// The real lantern-scores and its database in operation: PostgreSQL
// restarting under it, databases it must refuse at start, and
// administrative commands that never create a database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "server/score_store.h"
#include "tests/support/score_server.h"

namespace {

using servertest::GameReport;
using servertest::HttpGet;
using servertest::PlayerId;
using servertest::RunCommand;
using servertest::ServerProcess;

std::string Report(int player, long score) {
  return "/Scores.php?Game=0523&Score=" + GameReport(PlayerId(player), "P" + std::to_string(player), score, 0, 0);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool Listed(int port, const std::string& name) {
  std::string json;
  return HttpGet(port, "/api/top?difficulty=1&limit=100", &json) == 200 &&
         json.find('"' + name + '"') != std::string::npos;
}

// Waits for `done` with a generous deadline, checking every 20 ms.
template <class Done>
bool WaitFor(Done done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class PostgresRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster_.ok()) << cluster_.error();
    url_ = cluster_.NewDatabase();
  }
  servertest::PostgresCluster cluster_;
  std::string url_;
};

// A restart while the server is idle is found only by the next report's
// batch failing on the dead connection: the batch is run again on a fresh
// one, so the report is acknowledged. The location's scheme in capitals is
// PostgreSQL's too.
TEST_F(PostgresRestart, TheFirstReportAfterAQuietRestartIsAcknowledged) {
  std::string upper = url_;
  for (std::size_t i = 0; i < upper.find("://"); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  ServerProcess server(LL_SCORES_EXE, {"--database", upper, "--cache-ms", "60000"});
  ASSERT_GT(server.port(), 0) << server.Log();
  ASSERT_EQ(HttpGet(server.port(), Report(1, 10)), 200) << server.Log();
  ASSERT_EQ(cluster_.Stop(), "");
  ASSERT_EQ(cluster_.Start(), "");
  EXPECT_EQ(HttpGet(server.port(), Report(2, 20)), 200) << server.Log();
  EXPECT_EQ(server.Log().find("storage error"), std::string::npos) << server.Log();
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_EQ(ScoreStore(OpenDatabase(url_)).SubmissionCount(PlayerId(2)), 1);
}

// PostgreSQL down for a while under a stream of reports: refused reports
// get 503, the fault is told once with its time and once when it is over,
// and afterwards both the writer and the reader of the top lists work again:
// a player hidden by the administrative command (a libpq key=value location)
// leaves the lists the server reads.
TEST_F(PostgresRestart, EveryConnectionReconnectsAndTheOutageIsToldOnce) {
  ServerProcess server(LL_SCORES_EXE, {"--database", url_, "--cache-ms", "100", "--per-address", "0"});
  const int port = server.port();
  ASSERT_GT(port, 0) << server.Log();
  ASSERT_EQ(HttpGet(port, Report(1, 500000)), 200);
  ASSERT_TRUE(WaitFor([&] { return Listed(port, "P1"); }));

  std::atomic<bool> stop{false};
  std::atomic<int> acknowledged{0}, refused{0};
  std::thread sender([&] {
    for (int n = 100; !stop; ++n) {
      const int status = HttpGet(port, Report(n, n));
      (status == 200 ? acknowledged : refused)++;
    }
  });
  ASSERT_TRUE(WaitFor([&] { return acknowledged > 20; }));
  ASSERT_EQ(cluster_.Stop(), "");
  EXPECT_TRUE(server.WaitForLog("storage error")) << server.Log();
  ASSERT_TRUE(WaitFor([&] { return refused > 20; }));
  ASSERT_EQ(cluster_.Start(), "");
  EXPECT_TRUE(server.WaitForLog("storage works again", std::chrono::seconds(60))) << server.Log();
  const int before = acknowledged;
  EXPECT_TRUE(WaitFor([&] { return acknowledged > before + 20; }));

  int status = 0;
  const std::string hide = RunCommand(
      std::string(LL_SCORES_EXE) + " hide " + PlayerId(1) + " --database '" + cluster_.KeyValueLocation(url_) + "'",
      &status);
  EXPECT_EQ(status, 0) << hide;
  EXPECT_TRUE(WaitFor([&] { return !Listed(port, "P1"); })) << "the reader never read the lists again";
  stop = true;
  sender.join();

  const std::string log = server.Log();
  EXPECT_EQ(Count(log, "storage error"), 1u) << log;
  EXPECT_EQ(Count(log, "storage works again"), 1u) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ lantern-scores: storage error)")))
      << log;
  EXPECT_EQ(server.Stop(), 0);
}

// --- At start ------------------------------------------------------------------------------------

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = servertest::MakeTempDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A database of the server's with some reports, closed.
  std::string Filled(const std::string& name) {
    const std::string path = Path(name);
    ScoreStore store(OpenDatabase(path));
    std::vector<ScoreEntry> entries;
    for (int n = 1; n <= 2000; ++n) {
      Submission s;
      s.userId = PlayerId(n);
      s.name = "P" + std::to_string(n);
      s.best[0] = {n, 1};
      entries.push_back({s, "10.0.0.1", 1000000});
    }
    store.Record(entries, {});
    return path;
  }

  // Starts the server on the database with a deadline; its output and exit status.
  std::string Start(const std::string& database, int* status, const std::string& asUser = "") {
    const std::string runAs = asUser.empty() ? "" : "runuser -u " + asUser + " -- ";
    return RunCommand("timeout 60 " + runAs + LL_SCORES_EXE + " --listen 127.0.0.1:0 --database '" + database + "'",
                      status);
  }
  std::string dir_;
};

// Each database the server could not record a report in stops the start
// with exit status 1 and one line naming the file and the fault.
TEST_F(StartTest, ADatabaseThatCannotTakeReportsStopsTheStart) {
  struct Case {
    const char* name;
    std::function<std::string()> make;  // returns the location
    const char* says;
    std::string user = "";
  };
  const std::vector<Case> cases = {
      {"damaged",
       [&] {
         const std::string path = Filled("damaged.db");
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4096 * 3);
         const std::string garbage(2048, '\x5a');
         f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         return path;
       },
       "is damaged"},
      {"not a database",
       [&] {
         std::ofstream(Path("text.db")) << std::string(8192, 'x');
         return Path("text.db");
       },
       "file is not a database"},
      {"another program's",
       [&] {
         const auto db = OpenDatabase(Path("notes.db"));
         db->Execute("CREATE TABLE notes (body TEXT)");
         return Path("notes.db");
       },
       "holds tables of another program"},
      {"newer schema",
       [&] {
         const std::string path = Filled("newer.db");
         OpenDatabase(path)->Execute("UPDATE schema_version SET version = 99");
         return path;
       },
       "newer lantern-scores"},
      {"read-only",
       [&] {
         const std::string path = Filled("readonly.db");
         if (geteuid() == 0) {
           chmod(dir_.c_str(), 0755);  // others may read it, only its owner write
           chmod(path.c_str(), 0644);
         } else {
           chmod(path.c_str(), 0444);
           chmod(dir_.c_str(), 0555);
         }
         return path;
       },
       "read-only", geteuid() == 0 ? "nobody" : ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    const std::string out = Start(c.make(), &status, c.user);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(Count(out, "\n"), 1u) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find("listening"), std::string::npos) << out;
  }
  chmod(dir_.c_str(), 0700);
}

// An administrative command never creates a database or its tables: a
// mistyped location is one line and a failed exit, and leaves nothing behind.
TEST_F(StartTest, AdministrativeCommandsNeverCreateADatabase) {
  ASSERT_TRUE(servertest::SharedCluster().ok()) << servertest::SharedCluster().error();
  const std::string emptyPostgres = servertest::SharedCluster().NewDatabase();
  for (const char* command : {"hide", "show"}) {
    for (const std::string& location : {Path("mistyped.db"), emptyPostgres}) {
      SCOPED_TRACE(std::string(command) + " on " + location);
      int status = 0;
      const std::string out = RunCommand(
          std::string(LL_SCORES_EXE) + " " + command + " " + PlayerId(7) + " --database '" + location + "'", &status);
      EXPECT_NE(status, 0) << out;
      EXPECT_EQ(Count(out, "\n"), 1u) << out;
      EXPECT_EQ(out.find("no player"), std::string::npos) << out;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Path("mistyped.db")));
  EXPECT_TRUE(OpenDatabase(emptyPostgres)->TableNames().empty());
}

}  // namespace
