// The score store and the recorder, the same tests on SQLite and on a real
// PostgreSQL cluster.

// Index of this file:
// - Best scores and batches
// - Rate limits and repeated reports
// - Review and hiding
// - Schema versions
// - The recorder
// - PostgreSQL's statistics and SQLite's log
// - A commit sync that fails

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "server/recorder.h"
#include "tests/support/score_server.h"

namespace {

using servertest::PlayerId;
using servertest::SharedCluster;

Submission Player(const std::string& id, const std::string& name, std::array<int64_t, 3> scores) {
  Submission s;
  s.userId = id;
  s.name = name;
  s.version = 1;
  for (int d = 0; d < 3; ++d) s.best[static_cast<std::size_t>(d)] = {scores[static_cast<std::size_t>(d)], d + 1};
  return s;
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

// --- Best scores and batches ---------------------------------------------------------------------

TEST_P(StoreTest, BetterScoresReplaceWorseOnesAndTiesRankByTheEarlierSubmission) {
  auto store = Open();
  store->Record({Entry(Player(PlayerId(1), "Ann", {500, 0, 0})), Entry(Player(PlayerId(2), "Bob", {700, 0, 9}))}, {});
  store->Record({Entry(Player(PlayerId(3), "Cid", {500, 0, 0}))}, {});
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Bob", "Ann", "Cid"}));

  // A worse score changes nothing but the name; a better one replaces the score and its awards.
  store->Record({Entry(Player(PlayerId(2), "Bobby", {600, 0, 0}), "10.0.0.1", 1000100)}, {});
  store->Record({Entry(Player(PlayerId(1), "Ann", {800, 0, 0}), "10.0.0.1", 1000200)}, {});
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
  EXPECT_EQ(store->SubmissionCount(PlayerId(2)), 2);
}

// A batch writes its rows in statements of many rows; a player may have
// several entries in it, and a large batch spans statements of every size.
// All of it falls in one minute of the rate counts.
TEST_P(StoreTest, ABatchKeepsEachPlayersEntriesInOrderWhateverItsSize) {
  auto store = Open();
  std::vector<ScoreEntry> batch = {Entry(Player(PlayerId(1), "A1", {5, 0, 0}), "10.0.0.1", 1000000),
                                   Entry(Player(PlayerId(1), "A2", {9, 0, 0}), "10.0.0.1", 1000005),
                                   Entry(Player(PlayerId(2), "B", {9, 0, 0}), "10.0.0.2", 1000010),
                                   Entry(Player(PlayerId(1), "A3", {9, 0, 0}), "10.0.0.1", 1000015)};
  for (int k = 0; k < 300; ++k) batch.push_back(Entry(Player(PlayerId(1000 + k), "P", {1 + k % 8, 1, 0})));
  const std::vector<Verdict> v = store->Record(batch, {0, 3});
  EXPECT_EQ(std::count(v.begin(), v.end(), Verdict::Accepted), 304);
  const TopList top = store->Top(1, 400);
  ASSERT_EQ(top.size(), 302u);
  EXPECT_EQ(Names(TopList(top.begin(), top.begin() + 2)), (std::vector<std::string>{"A3", "B"}))
      << "the latest name; the equal score that came first ranks first";
  EXPECT_EQ(top[0].achieved, 1000005);
  EXPECT_EQ(store->Top(2, 400).size(), 300u);
  EXPECT_EQ(store->SubmissionCount(PlayerId(1)), 3);
  EXPECT_EQ(store->Record({Entry(Player(PlayerId(1), "A4", {1, 0, 0}), "10.0.0.1", 1000019)}, {0, 3})[0],
            Verdict::TooManyForPlayer);
}

// --- Rate limits and repeated reports ------------------------------------------------------------

// The limits count the 60 seconds up to each arrival, whatever the calendar
// minute: a burst across a minute's boundary gets the limit once, not twice.
// Every arrival counts, refused or not. The same arrivals give the same
// verdicts one transaction each and all in one batch, for an address's
// limit and for a player's.
TEST_P(StoreTest, RateLimitsCountASlidingMinute) {
  constexpr int64_t BOUNDARY = 1000020;  // a whole minute since 1970
  static_assert(BOUNDARY % 60 == 0, "the calendar minute starts here");
  const Verdict A = Verdict::Accepted;
  const struct Case {
    int64_t at;
    Verdict player, address;
  } cases[] = {
      {BOUNDARY - 10, A, A},
      {BOUNDARY - 5, A, A},
      {BOUNDARY - 1, A, A},
      {BOUNDARY + 1, Verdict::TooManyForPlayer, Verdict::TooManyFromAddress},   // 3 in the last minute
      {BOUNDARY + 49, Verdict::TooManyForPlayer, Verdict::TooManyFromAddress},  // 4, the first still in
      {BOUNDARY + 50, Verdict::TooManyForPlayer, Verdict::TooManyFromAddress},  // 4: the first is out, a refusal in
      {BOUNDARY + 60, Verdict::TooManyForPlayer, Verdict::TooManyFromAddress},  // 3: the last acceptance is out
      {BOUNDARY + 61, Verdict::TooManyForPlayer, Verdict::TooManyFromAddress},  // 3 refusals
      {BOUNDARY + 121, A, A},                                                   // the minute after the last refusal
  };
  auto store = Open();
  // A player's limit, reports from many addresses; an address's limit, many players.
  const RateLimits perPlayer{0, 3}, perAddress{3, 0};
  std::vector<ScoreEntry> playerBatch, addressBatch;
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    const ScoreEntry byPlayer = Entry(Player(PlayerId(1), "Dee", {n, 0, 0}), "10.0.1." + std::to_string(n), c.at);
    const ScoreEntry byAddress = Entry(Player(PlayerId(100 + n), "Eve", {n, 0, 0}), "10.0.0.7", c.at);
    EXPECT_EQ(store->Record({byPlayer}, perPlayer)[0], c.player) << "one at a time, +" << c.at - BOUNDARY;
    EXPECT_EQ(store->Record({byAddress}, perAddress)[0], c.address) << "one at a time, +" << c.at - BOUNDARY;
    playerBatch.push_back(Entry(Player(PlayerId(2), "Fay", {n, 0, 0}), "10.0.2." + std::to_string(n), c.at));
    addressBatch.push_back(Entry(Player(PlayerId(200 + n), "Gus", {n, 0, 0}), "10.0.0.8", c.at));
  }
  const std::vector<Verdict> players = store->Record(playerBatch, perPlayer);
  const std::vector<Verdict> addresses = store->Record(addressBatch, perAddress);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(players[i], cases[i].player) << "in one batch, +" << cases[i].at - BOUNDARY;
    EXPECT_EQ(addresses[i], cases[i].address) << "in one batch, +" << cases[i].at - BOUNDARY;
  }
  EXPECT_EQ(store->SubmissionCount(PlayerId(1)), 4) << "refused submissions are not logged";
  EXPECT_EQ(store->Top(1, 10)[0].score, 9);

  // Both limits at once: the address's is checked first.
  EXPECT_EQ(store->Record({Entry(Player(PlayerId(2), "Fay", {99, 0, 0}), "10.0.0.8", BOUNDARY + 62)}, {3, 3})[0],
            Verdict::TooManyFromAddress);
  // Seconds before the cut are forgotten (Fay's +49, +50 and +60), the later ones kept (+61, +62, +121).
  store->ForgetRatesBefore(BOUNDARY + 61);
  EXPECT_EQ(store->Record({Entry(Player(PlayerId(2), "Fay", {98, 0, 0}), "10.0.0.9", BOUNDARY + 100)}, {0, 4})[0],
            Verdict::Accepted);
  EXPECT_EQ(store->Record({Entry(Player(PlayerId(2), "Fay", {97, 0, 0}), "10.0.0.9", BOUNDARY + 101)}, {0, 4})[0],
            Verdict::TooManyForPlayer);
}

// A report that says what the player's last accepted one said (scores,
// awards, name and version) is acknowledged but not logged again, in a
// later transaction or later in the same batch; the next report that
// differs is.
TEST_P(StoreTest, ARepeatedReportIsAcknowledgedButNotStoredAgain) {
  auto store = Open();
  const Submission ann = Player(PlayerId(1), "Ann", {500, 0, 0});
  Submission renamed = ann;
  renamed.name = "Annie";
  EXPECT_EQ(store->Record({Entry(ann)}, {})[0], Verdict::Accepted);
  EXPECT_EQ(store->Record({Entry(ann, "10.0.0.2", 1000050)}, {})[0], Verdict::Repeated);
  EXPECT_EQ(store->Record({Entry(renamed), Entry(renamed), Entry(ann), Entry(ann)}, {}),
            (std::vector<Verdict>{Verdict::Accepted, Verdict::Repeated, Verdict::Accepted, Verdict::Repeated}));
  EXPECT_EQ(store->SubmissionCount(PlayerId(1)), 3);
  EXPECT_EQ(store->Record({Entry(ann), Entry(ann)}, {0, 1}),
            (std::vector<Verdict>{Verdict::Repeated, Verdict::TooManyForPlayer}))
      << "a repeat still counts against the limits";
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Ann"}));
}

// --- Review and hiding ---------------------------------------------------------------------------

// Above a difficulty's review threshold a better score is kept, held out of
// that list until approved; once approved it stays listed, and a still
// better one above the threshold is held again.
TEST_P(StoreTest, ScoresAboveTheReviewThresholdWaitForApproval) {
  auto store = Open();
  const ReviewThresholds review{1000, 0, 0};
  std::vector<Placement> placed;
  store->Record({Entry(Player(PlayerId(1), "Ann", {900, 0, 0})), Entry(Player(PlayerId(2), "Bob", {5000, 70, 0}))}, {},
                &placed, review);
  EXPECT_FALSE(placed[0].held[0]);
  EXPECT_TRUE(placed[0].raised[0]);
  EXPECT_TRUE(placed[1].held[0]);
  EXPECT_FALSE(placed[1].held[1]) << "no review on Normal";
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(Names(store->Top(2, 10)), (std::vector<std::string>{"Bob"}));

  int held = 0;
  EXPECT_TRUE(store->Approve(PlayerId(2), &held));
  EXPECT_EQ(held, 1);
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Bob", "Ann"}));
  store->Record({Entry(Player(PlayerId(2), "Bob", {4000, 71, 0}))}, {}, &placed, review);
  EXPECT_FALSE(placed[0].raised[0]) << "a worse score leaves the approved best";
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Bob", "Ann"}));
  store->Record({Entry(Player(PlayerId(2), "Bob", {6000, 71, 0}))}, {}, &placed, review);
  EXPECT_TRUE(placed[0].held[0]);
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Ann"}));
  EXPECT_TRUE(store->Approve(PlayerId(2), &held));
  EXPECT_EQ(store->Top(1, 10)[0].score, 6000);
  EXPECT_TRUE(store->Approve(PlayerId(2), &held));
  EXPECT_EQ(held, 0);
  EXPECT_FALSE(store->Approve(PlayerId(3), &held));
}

// Everything accepted from an address, or since a time, or both: a dry run
// lists the players and hides nothing; then they are hidden. Players hidden
// already are not listed again.
TEST_P(StoreTest, HideMatchingTakesAnAddressAndAWindow) {
  auto store = Open();
  store->Record({Entry(Player(PlayerId(1), "Ann", {5, 0, 0}), "10.0.0.1", 1000000),
                 Entry(Player(PlayerId(2), "Forger", {900, 0, 0}), "10.6.6.6", 1000000),
                 Entry(Player(PlayerId(3), "Forger2", {800, 0, 0}), "10.6.6.6", 1000100),
                 Entry(Player(PlayerId(3), "Forger2", {801, 0, 0}), "10.6.6.6", 1000200),
                 Entry(Player(PlayerId(4), "Late", {7, 0, 0}), "10.0.0.4", 1000300)},
                {});
  const auto ids = [](const std::vector<PlayerMatch>& matched) {
    std::vector<std::string> out;
    for (const PlayerMatch& m : matched) out.push_back(m.playerId);
    return out;
  };
  const std::vector<PlayerMatch> all = store->HideMatching("10.6.6.6", 0, false);
  EXPECT_EQ(ids(all), (std::vector<std::string>{PlayerId(2), PlayerId(3)}));
  EXPECT_EQ(all[1].name, "Forger2");
  EXPECT_EQ(all[1].submissions, 2);
  EXPECT_EQ(all[1].latest, 1000200);
  EXPECT_EQ(ids(store->HideMatching("10.6.6.6", 1000100, false)), (std::vector<std::string>{PlayerId(3)}));
  EXPECT_EQ(ids(store->HideMatching("", 1000200, false)), (std::vector<std::string>{PlayerId(3), PlayerId(4)}));
  EXPECT_EQ(store->Top(1, 10).size(), 4u) << "a dry run hides nothing";

  EXPECT_EQ(ids(store->HideMatching("10.6.6.6", 0, true)), (std::vector<std::string>{PlayerId(2), PlayerId(3)}));
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Late", "Ann"}));
  EXPECT_EQ(ids(store->HideMatching("", 0, false)), (std::vector<std::string>{PlayerId(1), PlayerId(4)}));
}

TEST_P(StoreTest, HiddenPlayersLeaveTheListsUntilShown) {
  auto store = Open();
  store->Record({Entry(Player(PlayerId(1), "Ann", {5, 0, 0})), Entry(Player(PlayerId(2), "Bob", {9, 0, 0}))}, {});
  EXPECT_TRUE(store->SetHidden(PlayerId(2), true));
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Ann"}));
  EXPECT_TRUE(store->SetHidden(PlayerId(2), false));
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Bob", "Ann"}));
  EXPECT_FALSE(store->SetHidden(PlayerId(3), true));
}

// --- Schema versions -----------------------------------------------------------------------------

TEST_P(StoreTest, SchemaIsKeptAcrossOpeningsAndANewerOneIsRefused) {
  Open()->Record({Entry(Player(PlayerId(1), "Ann", {5, 0, 0}))}, {});
  EXPECT_EQ(Names(Open()->Top(1, 10)), (std::vector<std::string>{"Ann"}));
  auto db = OpenDatabase(location_);
  db->Execute("UPDATE schema_version SET version = 99");
  db.reset();
  EXPECT_THROW(Open(), StoreError);
}

// A database of the first schema (counts per calendar minute, no last
// report, no review) is brought up to date at start and keeps its players.
TEST_P(StoreTest, AVersion1DatabaseIsMigratedAtStart) {
  {
    auto db = OpenDatabase(location_);
    for (const std::string& sql : {
             std::string("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
             std::string("INSERT INTO schema_version (version) VALUES (1)"),
             std::string("CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
                         " hidden INTEGER NOT NULL DEFAULT 0, updated BIGINT NOT NULL)"),
             std::string(
                 "CREATE TABLE bests (player_id TEXT NOT NULL, difficulty INTEGER NOT NULL,"
                 " score BIGINT NOT NULL, awards BIGINT NOT NULL, achieved BIGINT NOT NULL, seq BIGINT NOT NULL,"
                 " PRIMARY KEY (player_id, difficulty))"),
             std::string("CREATE TABLE submissions (seq ") + db->AutoKey() +
                 ", received BIGINT NOT NULL, source TEXT NOT NULL, player_id TEXT NOT NULL, name TEXT NOT NULL,"
                 " version INTEGER NOT NULL, scores TEXT NOT NULL)",
             std::string("CREATE TABLE rate_counts (scope TEXT NOT NULL, subject TEXT NOT NULL,"
                         " minute BIGINT NOT NULL, hits INTEGER NOT NULL, PRIMARY KEY (scope, subject, minute))"),
             "INSERT INTO players VALUES ('" + PlayerId(1) + "', 'Ann', 0, 1000000)",
             "INSERT INTO bests VALUES ('" + PlayerId(1) + "', 1, 500, 1, 1000000, 1)",
             "INSERT INTO submissions (received, source, player_id, name, version, scores) VALUES"
             " (1000000, '10.0.0.1', '" +
                 PlayerId(1) + "', 'Ann', 1, '500 1 0 0 0 0')",
         })
      db->Execute(sql);
  }
  auto store = Open();
  EXPECT_EQ(Names(store->Top(1, 10)), (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(store->Record({Entry(Player(PlayerId(1), "Ann", {600, 0, 0}), "10.0.0.1", 1000100),
                           Entry(Player(PlayerId(1), "Ann", {600, 0, 0}), "10.0.0.1", 1000101)},
                          {1, 0}),
            (std::vector<Verdict>{Verdict::Accepted, Verdict::TooManyFromAddress}));
  EXPECT_EQ(store->Top(1, 10)[0].score, 600);
  EXPECT_EQ(store->SubmissionCount(PlayerId(1)), 2);
  auto db = OpenDatabase(location_);
  db->Prepare(1, "SELECT version FROM schema_version");
  EXPECT_EQ(db->Run(1, {}), (std::vector<SqlRow>{{std::to_string(SCHEMA_VERSION)}}));
}

// --- The recorder --------------------------------------------------------------------------------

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
        if (SubmitAndWait(recorder, Entry(Player(PlayerId(n), "P" + std::to_string(n), {n + 1, 0, 0}))) ==
            Outcome::Accepted)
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
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(PlayerId(724), "Renamed", {1, 0, 0}))), Outcome::Accepted);
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(PlayerId(9999), "Tie", {725, 0, 0}))), Outcome::Accepted);
  Open()->SetHidden(PlayerId(723), true);
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(PlayerId(723), "Hidden", {1, 0, 0}))), Outcome::Accepted);
  EXPECT_EQ(Names(TopList(recorder.Tops()->lists[0].begin(), recorder.Tops()->lists[0].begin() + 3)),
            (std::vector<std::string>{"Renamed", "Tie", "P722"}));
  EXPECT_EQ(Names(Open()->Top(1, 3)), (std::vector<std::string>{"Renamed", "Tie", "P722"}));
  recorder.Stop();
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(PlayerId(2), "Late", {1, 0, 0}))), Outcome::StoreFailed);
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
          const std::string id = PlayerId(t * 1000 + i);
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
  first->Record({Entry(Player(PlayerId(1), "Ann", {5, 0, 0}))}, {1, 0});
  EXPECT_EQ(second->Record({Entry(Player(PlayerId(2), "Bob", {6, 0, 0}))}, {1, 0})[0], Verdict::TooManyFromAddress)
      << "the rate counts live in the database";
  EXPECT_EQ(Names(second->Top(1, 10)), (std::vector<std::string>{"Ann"}));
}

// --- PostgreSQL's statistics and SQLite's log ----------------------------------------------------

// PostgreSQL plans the top lists from the row counts and value spreads it
// last gathered; the reader asks for new ones when a reading was slow.
TEST(PostgresStatistics, UpdatingThemCountsThePlayersAndTheirBests) {
  ASSERT_TRUE(SharedCluster().ok()) << SharedCluster().error();
  const std::string location = SharedCluster().NewDatabase();
  ScoreStore store(OpenDatabase(location));
  store.Record({Entry(Player(PlayerId(1), "Ann", {5, 6, 0})), Entry(Player(PlayerId(2), "Bob", {9, 0, 0}))}, {});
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
          if (SubmitAndWait(recorder, Entry(Player(PlayerId(n), "P" + std::to_string(n), {n + 1, n + 2, n + 3}))) ==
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
    ASSERT_EQ(SubmitAndWait(recorder, Entry(Player(PlayerId(n), "P" + std::to_string(n), {n + 1, n + 2, n + 3}))),
              Outcome::Accepted);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::filesystem::file_size(path) < before + 8 * 4096 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(std::filesystem::file_size(path), before + 8 * 4096) << before;
  recorder.Stop();
  std::filesystem::remove_all(dir);
}

// --- A commit sync that fails --------------------------------------------------------------------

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
  EXPECT_EQ(SubmitAndWait(recorder, Entry(Player(PlayerId(1), "Ann", {5, 0, 0}))), Outcome::StoreFailed);
  recorder.Stop();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("storage error syncing submissions to disk: the disk is gone"),
            std::string::npos);
  EXPECT_TRUE(recorder.Tops()->lists[0].empty());
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
