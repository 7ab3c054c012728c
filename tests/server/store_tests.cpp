// The score store and the recorder, the same tests on SQLite and on a real
// PostgreSQL cluster.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "server/recorder.h"
#include "tests/support/score_server.h"

namespace {

using servertest::SharedCluster;

Submission Player(const std::string& id, const std::string& name, std::array<int64_t, 3> scores) {
  Submission s;
  s.userId = id;
  s.name = name;
  s.version = 1;
  for (int d = 0; d < 3; ++d) s.best[static_cast<std::size_t>(d)] = {scores[static_cast<std::size_t>(d)], d + 1};
  return s;
}

std::string Id(int n) {
  std::string id = std::to_string(n);
  return std::string(17 - id.size(), '0') + id;
}

ScoreEntry Entry(const Submission& s, const std::string& source = "10.0.0.1", int64_t at = 1000000) {
  return {s, source, at};
}

// Submits and waits for the outcome, as a request does.
Outcome SubmitAndWait(Recorder& recorder, ScoreEntry entry) {
  std::promise<Outcome> outcome;
  std::future<Outcome> answered = outcome.get_future();
  recorder.Submit(std::move(entry), [&outcome](Outcome o) { outcome.set_value(o); });
  return answered.get();
}

class StoreTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "sqlite") {
      dir_ = servertest::MakeTempDir();
      location_ = dir_ + "/scores.db";
    } else {
      ASSERT_TRUE(SharedCluster().ok()) << SharedCluster().error();
      location_ = SharedCluster().NewDatabase();
    }
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::unique_ptr<ScoreStore> Open() { return std::make_unique<ScoreStore>(OpenDatabase(location_)); }

  std::string location_;
  std::string dir_;
};

std::vector<std::string> Names(const TopList& list) {
  std::vector<std::string> names;
  for (const TopEntry& e : list) names.push_back(e.name);
  return names;
}

TEST_P(StoreTest, BetterScoresReplaceWorseOnesAndTiesRankByTheEarlierSubmission) {
  auto store = Open();
  store->Record({Entry(Player(Id(1), "Ann", {500, 0, 0})), Entry(Player(Id(2), "Bob", {700, 0, 9}))}, {});
  store->Record({Entry(Player(Id(3), "Cid", {500, 0, 0}))}, {});
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Bob", "Ann", "Cid"}));

  // A worse score changes nothing but the name; a better one replaces the score and its awards.
  store->Record({Entry(Player(Id(2), "Bobby", {600, 0, 0}), "10.0.0.1", 1000100)}, {});
  store->Record({Entry(Player(Id(1), "Ann", {800, 0, 0}), "10.0.0.1", 1000200)}, {});
  const TopList top = store->Top(1, 10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(Names(top), (std::vector<std::string>{"Ann", "Bobby", "Cid"}));
  EXPECT_EQ(top[0].score, 800);
  EXPECT_EQ(top[0].achieved, 1000200);
  EXPECT_EQ(top[1].score, 700);
  EXPECT_EQ(top[1].achieved, 1000000);
  EXPECT_EQ(Names(store->Top(3, 10)), (std::vector<std::string>{"Bobby"})) << "difficulties never played stay out";
  EXPECT_EQ(store->Top(3, 10)[0].awards, 3);
  EXPECT_EQ(Names(store->Top(1, 2)).size(), 2u);
  EXPECT_EQ(store->SubmissionCount(Id(2)), 2);
}

// A batch writes its rows in statements of many rows; a player may have
// several entries in it, and a large batch spans statements of every size.
// All of it falls in one minute of the rate counts.
TEST_P(StoreTest, ABatchKeepsEachPlayersEntriesInOrderWhateverItsSize) {
  auto store = Open();
  std::vector<ScoreEntry> batch = {Entry(Player(Id(1), "A1", {5, 0, 0}), "10.0.0.1", 1000000),
                                   Entry(Player(Id(1), "A2", {9, 0, 0}), "10.0.0.1", 1000005),
                                   Entry(Player(Id(2), "B", {9, 0, 0}), "10.0.0.2", 1000010),
                                   Entry(Player(Id(1), "A3", {9, 0, 0}), "10.0.0.1", 1000015)};
  for (int k = 0; k < 300; ++k) batch.push_back(Entry(Player(Id(1000 + k), "P", {1 + k % 8, 1, 0})));
  const std::vector<Verdict> v = store->Record(batch, {0, 3});
  EXPECT_EQ(std::count(v.begin(), v.end(), Verdict::Accepted), 304);
  const TopList top = store->Top(1, 400);
  ASSERT_EQ(top.size(), 302u);
  EXPECT_EQ(Names(TopList(top.begin(), top.begin() + 2)), (std::vector<std::string>{"A3", "B"}))
      << "the latest name; the equal score that came first ranks first";
  EXPECT_EQ(top[0].achieved, 1000005);
  EXPECT_EQ(store->Top(2, 400).size(), 300u);
  EXPECT_EQ(store->SubmissionCount(Id(1)), 3);
  EXPECT_EQ(store->Record({Entry(Player(Id(1), "A4", {1, 0, 0}), "10.0.0.1", 1000019)}, {0, 3})[0],
            Verdict::TooManyForPlayer);
}

TEST_P(StoreTest, RateLimitsCountPerMinutePerAddressAndPerPlayer) {
  auto store = Open();
  const RateLimits limits{3, 2};
  std::vector<ScoreEntry> batch;
  for (int i = 0; i < 3; ++i) batch.push_back(Entry(Player(Id(7), "Dee", {10 + i, 0, 0}), "10.0.0.7"));
  batch.push_back(Entry(Player(Id(8), "Eve", {5, 0, 0}), "10.0.0.7"));
  batch.push_back(Entry(Player(Id(9), "Fay", {5, 0, 0}), "10.0.0.9"));
  const std::vector<Verdict> v = store->Record(batch, limits);
  EXPECT_EQ(v, (std::vector<Verdict>{Verdict::Accepted, Verdict::Accepted, Verdict::TooManyForPlayer,
                                     Verdict::TooManyFromAddress, Verdict::Accepted}));
  // The counts carry across transactions within the minute, and start again in the next.
  EXPECT_EQ(store->Record({Entry(Player(Id(9), "Fay", {6, 0, 0}), "10.0.0.9")}, limits)[0], Verdict::Accepted);
  EXPECT_EQ(store->Record({Entry(Player(Id(9), "Fay", {7, 0, 0}), "10.0.0.9")}, limits)[0], Verdict::TooManyForPlayer);
  EXPECT_EQ(store->Record({Entry(Player(Id(9), "Fay", {8, 0, 0}), "10.0.0.9", 1000060)}, limits)[0], Verdict::Accepted);
  EXPECT_EQ(store->SubmissionCount(Id(7)), 2);
  EXPECT_EQ(store->Top(1, 10)[0].score, 11) << "refused submissions keep nothing";
  store->ForgetRatesBefore(1000000 / 60 + 5);
  EXPECT_EQ(store->Record({Entry(Player(Id(9), "Fay", {9, 0, 0}), "10.0.0.9", 1000060)}, limits)[0], Verdict::Accepted);
}

TEST_P(StoreTest, HiddenPlayersLeaveTheListsUntilShown) {
  auto store = Open();
  store->Record({Entry(Player(Id(1), "Ann", {5, 0, 0})), Entry(Player(Id(2), "Bob", {9, 0, 0}))}, {});
  EXPECT_TRUE(store->SetHidden(Id(2), true));
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Ann"}));
  EXPECT_TRUE(store->SetHidden(Id(2), false));
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Bob", "Ann"}));
  EXPECT_FALSE(store->SetHidden(Id(3), true));
}

TEST_P(StoreTest, SchemaIsKeptAcrossOpeningsAndANewerOneIsRefused) {
  Open()->Record({Entry(Player(Id(1), "Ann", {5, 0, 0}))}, {});
  EXPECT_EQ(Names(Open()->Top(1, 10)), (std::vector<std::string>{"Ann"}));
  auto db = OpenDatabase(location_);
  db->Execute("UPDATE schema_version SET version = 99");
  db.reset();
  EXPECT_THROW(Open(), StoreError);
}

TEST_P(StoreTest, RecorderAnswersAfterTheCommitWithFreshTopLists) {
  std::vector<std::unique_ptr<ScoreStore>> stores;
  stores.push_back(Open());
  stores.push_back(Open());
  Recorder recorder(std::move(stores), Open(), {{0, 0}, std::chrono::milliseconds(60000)});
  EXPECT_TRUE(recorder.Tops()->lists[0].empty());
  std::vector<std::thread> senders;
  std::atomic<int> accepted{0};
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        const int n = t * 100 + i;
        if (SubmitAndWait(recorder, Entry(Player(Id(n), "P" + std::to_string(n), {n + 1, 0, 0}))) == Outcome::Accepted)
          ++accepted;
      }
    });
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(accepted, 200);
  // The cache period is a minute: the lists are the commits merged into the
  // first reading, and match the database's.
  const TopList easy = recorder.Tops()->lists[0];
  ASSERT_EQ(easy.size(), 100u);
  EXPECT_EQ(easy[0].score, 725);
  const TopList stored = Open()->Top(1, 100);
  for (std::size_t i = 0; i < easy.size(); ++i) EXPECT_EQ(easy[i].playerId, stored[i].playerId) << i;

  // A worse score keeps the place and takes the new name; an equal better
  // score ranks below the earlier one; a hidden player leaves the lists.
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(Id(724), "Renamed", {1, 0, 0}))), Outcome::Accepted);
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(Id(9999), "Tie", {725, 0, 0}))), Outcome::Accepted);
  Open()->SetHidden(Id(723), true);
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(Id(723), "Hidden", {1, 0, 0}))), Outcome::Accepted);
  EXPECT_EQ(Names(TopList(recorder.Tops()->lists[0].begin(), recorder.Tops()->lists[0].begin() + 3)),
            (std::vector<std::string>{"Renamed", "Tie", "P722"}));
  EXPECT_EQ(Names(Open()->Top(1, 3)), (std::vector<std::string>{"Renamed", "Tie", "P722"}));
  recorder.Stop();
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(Id(2), "Late", {1, 0, 0}))), Outcome::StoreFailed);
  EXPECT_EQ(Open()->Top(1, 200).size(), 200u);
}

// The reader replaces the lists with a reading from the database while the
// finisher merges commits into them; a commit the reading missed must still
// be in the lists its reply reads. The players fit in one list, and each
// round raises their scores.
TEST_P(StoreTest, EveryReplySeesItsSubmissionWhileTheListsAreReadAgain) {
  constexpr int THREADS = 4, PLAYERS = TOP_LIST_SIZE / THREADS, ROUNDS = 8;
  std::vector<std::unique_ptr<ScoreStore>> stores;
  stores.push_back(Open());
  Recorder recorder(std::move(stores), Open(), {{0, 0}, std::chrono::milliseconds(1)});
  std::vector<std::thread> senders;
  std::atomic<int> stale{0};
  for (int t = 0; t < THREADS; ++t) {
    senders.emplace_back([&, t] {
      for (int round = 1; round <= ROUNDS; ++round) {
        for (int i = 0; i < PLAYERS; ++i) {
          const std::string id = Id(t * 1000 + i);
          ASSERT_EQ(SubmitAndWait(recorder, Entry(Player(id, "P", {round, 0, 0}))), Outcome::Accepted);
          const std::shared_ptr<const TopLists> tops = recorder.Tops();
          const TopList& easy = tops->lists[0];
          auto held = std::find_if(easy.begin(), easy.end(), [&](const TopEntry& e) { return e.playerId == id; });
          if (held == easy.end() || held->score < round) ++stale;
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(stale, 0);
}

TEST_P(StoreTest, TwoServersShareOneDatabase) {
  auto first = Open();
  auto second = Open();
  first->Record({Entry(Player(Id(1), "Ann", {5, 0, 0}))}, {1, 0});
  EXPECT_EQ(second->Record({Entry(Player(Id(2), "Bob", {6, 0, 0}))}, {1, 0})[0], Verdict::TooManyFromAddress)
      << "the rate counts live in the database";
  EXPECT_EQ(Names(second->Top(1, 10)), (std::vector<std::string>{"Ann"}));
}

// PostgreSQL plans the top lists from the row counts and value spreads it
// last gathered; the reader asks for new ones when a reading was slow.
TEST(PostgresStatistics, UpdatingThemCountsThePlayersAndTheirBests) {
  ASSERT_TRUE(SharedCluster().ok()) << SharedCluster().error();
  const std::string location = SharedCluster().NewDatabase();
  ScoreStore store(OpenDatabase(location));
  store.Record({Entry(Player(Id(1), "Ann", {5, 6, 0})), Entry(Player(Id(2), "Bob", {9, 0, 0}))}, {});
  store.UpdateStatistics();
  auto db = OpenDatabase(location);
  db->Prepare(0, "SELECT relname, reltuples FROM pg_class WHERE relname IN ('players', 'bests') ORDER BY relname");
  EXPECT_EQ(db->Run(0, {}), (std::vector<SqlRow>{{"bests", "3"}, {"players", "2"}}));
}

// A server's SQLite writer leaves copying its log into the database to a
// thread of its own; under a steady stream of submissions the log must still
// restart, not grow without end. Small limits make many restarts.
TEST(SqliteLog, StaysWithinItsLargestSizeUnderSteadyWrites) {
  constexpr int LOG_PAGES_MAX = 256, THREADS = 8, EACH = 250;
  const std::string dir = servertest::MakeTempDir();
  const std::string path = dir + "/scores.db";
  std::uintmax_t largestLog = 0;
  {
    std::vector<std::unique_ptr<ScoreStore>> stores;
    stores.push_back(std::make_unique<ScoreStore>(OpenSqlite(path, {64, LOG_PAGES_MAX})));
    Recorder recorder(std::move(stores), std::make_unique<ScoreStore>(OpenSqlite(path)),
                      {{0, 0}, std::chrono::milliseconds(60000)});
    std::vector<std::thread> senders;
    std::atomic<int> accepted{0};
    for (int t = 0; t < THREADS; ++t) {
      senders.emplace_back([&, t] {
        for (int i = 0; i < EACH; ++i) {
          const int n = t * 1000 + i;
          if (SubmitAndWait(recorder, Entry(Player(Id(n), "P" + std::to_string(n), {n + 1, n + 2, n + 3}))) ==
              Outcome::Accepted)
            ++accepted;
        }
      });
    }
    std::atomic<bool> sent{false};
    std::thread measurer([&] {
      while (!sent) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path + "-wal", error);
        if (!error) largestLog = std::max(largestLog, size);
        std::this_thread::yield();
      }
    });
    for (auto& s : senders) s.join();
    sent = true;
    measurer.join();
    EXPECT_EQ(accepted, THREADS * EACH);
  }
  // The log holds each page with a 24-byte frame header. Past its largest
  // size only the transaction that reached it lands before the restart
  // (a batch of at most THREADS submissions writes far fewer than 64 pages),
  // however busy the machine. Without the writer's own copy it reaches 53 MB.
  EXPECT_GT(largestLog, 0u);
  EXPECT_LE(largestLog, (LOG_PAGES_MAX + 64u) * (4096 + 24)) << "the submissions wrote many times that";
  EXPECT_EQ(ScoreStore(OpenSqlite(path)).Top(3, 2 * THREADS * EACH).size(), static_cast<std::size_t>(THREADS * EACH));
  std::filesystem::remove_all(dir);
}

// Copying the log into the database is the copier's work: with a largest
// size the log never reaches, the writer never copies, and the database
// file still fills.
TEST(SqliteLog, IsCopiedIntoTheDatabaseInTheBackground) {
  const std::string dir = servertest::MakeTempDir();
  const std::string path = dir + "/scores.db";
  std::vector<std::unique_ptr<ScoreStore>> stores;
  stores.push_back(std::make_unique<ScoreStore>(OpenSqlite(path, {64, 1 << 30})));
  Recorder recorder(std::move(stores), std::make_unique<ScoreStore>(OpenSqlite(path)),
                    {{0, 0}, std::chrono::milliseconds(60000)});
  const std::uintmax_t before = std::filesystem::file_size(path);
  for (int n = 0; n < 200; ++n)
    ASSERT_EQ(SubmitAndWait(recorder, Entry(Player(Id(n), "P" + std::to_string(n), {n + 1, n + 2, n + 3}))),
              Outcome::Accepted);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::filesystem::file_size(path) < before + 8 * 4096 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(std::filesystem::file_size(path), before + 8 * 4096) << before;
  recorder.Stop();
  std::filesystem::remove_all(dir);
}

// The database a test wants, with a commit sync that always fails.
class FailingSyncDatabase : public Database {
 public:
  explicit FailingSyncDatabase(std::unique_ptr<Database> inner) : inner_(std::move(inner)) {}
  std::string Describe() const override { return inner_->Describe(); }
  const char* AutoKey() const override { return inner_->AutoKey(); }
  void BeginWrite() override { inner_->BeginWrite(); }
  void LockSchema() override { inner_->LockSchema(); }
  void Execute(const std::string& sql) override { inner_->Execute(sql); }
  void Prepare(int id, const std::string& sql) override { inner_->Prepare(id, sql); }
  std::vector<SqlRow> Run(int id, const std::vector<SqlValue>& params) override { return inner_->Run(id, params); }
  std::vector<std::string> TableNames() override { return inner_->TableNames(); }
  std::unique_ptr<CommitSync> DeferCommitSync() override {
    struct Failing : CommitSync {
      void Sync() override { throw StoreError("the disk is gone"); }
    };
    return std::make_unique<Failing>();
  }

 private:
  std::unique_ptr<Database> inner_;
};

TEST(CommitSync, ASubmissionWhoseSyncFailsIsRefusedAndLeavesTheListsAlone) {
  const std::string dir = servertest::MakeTempDir();
  std::vector<std::unique_ptr<ScoreStore>> stores;
  stores.push_back(std::make_unique<ScoreStore>(std::make_unique<FailingSyncDatabase>(OpenSqlite(dir + "/scores.db"))));
  Recorder recorder(std::move(stores), std::make_unique<ScoreStore>(OpenSqlite(dir + "/scores.db")),
                    {{0, 0}, std::chrono::milliseconds(60000)});
  testing::internal::CaptureStderr();
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(Id(1), "Ann", {5, 0, 0}))), Outcome::StoreFailed);
  recorder.Stop();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("storage error syncing submissions to disk: the disk is gone"),
            std::string::npos);
  EXPECT_TRUE(recorder.Tops()->lists[0].empty());
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
