// What the server keeps, in either engine: each player's latest name, last
// accepted report and best score with its awards per difficulty, a log of
// accepted submissions with their time and source address, and per-second
// submission counts for the rate limits over the last minute. Schema and
// queries are the same for SQLite and PostgreSQL.
//
// A ScoreStore owns one database connection. Thread safety: one thread at a
// time, for every member (see server/THREADS.md for which thread has which).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/database.h"
#include "server/submission.h"

// One submission as received.
struct ScoreEntry {
  Submission submission;
  std::string source;    // the client's address
  int64_t received = 0;  // seconds since 1970
};

// Repeated: the same report as the player's last accepted one, acknowledged
// but not stored again.
enum class Verdict { Accepted, TooManyFromAddress, TooManyForPlayer, Repeated };

// Submissions allowed in any 60 seconds; 0 means no limit.
struct RateLimits {
  int perAddress = 0;
  int perPlayer = 0;
};

// A best score above its difficulty's threshold is kept but left out of the
// lists until an operator approves it; 0 means no review.
using ReviewThresholds = std::array<int64_t, SCORE_DIFFICULTIES>;

// Where an accepted entry left its player: hidden from the lists, and for
// each difficulty whether its score became the player's best, and whether
// that best waits for review.
struct Placement {
  bool hidden = false;
  std::array<bool, SCORE_DIFFICULTIES> raised{};
  std::array<bool, SCORE_DIFFICULTIES> held{};
};

// One player matched by a moderation command.
struct PlayerMatch {
  std::string playerId;
  std::string name;
  int64_t submissions = 0;  // in the matched address and window
  int64_t latest = 0;       // seconds since 1970 of the latest of them
};

// One line of a top list.
struct TopEntry {
  std::string playerId;
  std::string name;
  int64_t score = 0;
  int64_t awards = 0;
  int64_t achieved = 0;  // seconds since 1970 of the submission that set the score
};
using TopList = std::vector<TopEntry>;

constexpr int SCHEMA_VERSION = 3;

// What opening a store does with a database that has no score tables yet.
enum class Schema { CreateOrMigrate, MustExist };

class ScoreStore {
 public:
  // Creates or migrates the schema, or with MustExist only checks that it is
  // there. Refuses a database that holds other tables but not ours, or a
  // newer schema, and checks that the database takes a write. Throws StoreError.
  explicit ScoreStore(std::unique_ptr<Database> db, Schema schema = Schema::CreateOrMigrate);

  std::string Describe() const { return db_->Describe(); }
  // See Database::DeferCommitSync: Record may then return before the disk has its changes.
  std::unique_ptr<CommitSync> DeferCommitSync() { return db_->DeferCommitSync(); }

  // Records the entries in one transaction, committed when this returns:
  // counts each against the rate limits over the 60 seconds up to its
  // arrival (every entry counts, refused or not; exactly with one writing
  // connection, see Judge for several), logs the accepted ones
  // that differ from their player's last accepted report, updates their
  // players' names and keeps each better score, held for review above
  // `review`. Returns one verdict per entry; `placed`, when given, tells
  // where each accepted entry left its player. Throws StoreError (nothing is
  // then recorded).
  std::vector<Verdict> Record(const std::vector<ScoreEntry>& entries, const RateLimits& limits,
                              std::vector<Placement>* placed = nullptr, const ReviewThresholds& review = {});

  // The best `limit` visible players of a difficulty (1..SCORE_DIFFICULTIES),
  // best score first; equal scores rank by the earlier submission.
  TopList Top(int difficulty, int limit);

  // Lets the database plan the top lists from up-to-date figures about the
  // tables they read (see Database::UpdateStatistics). Throws StoreError.
  void UpdateStatistics();

  // Hides a player from the top lists or shows them again. False when no
  // player has that id.
  bool SetHidden(const std::string& playerId, bool hidden);

  // The visible players with a submission accepted at or after `since`
  // (seconds since 1970) from `address` (any address when empty), by id.
  // With `hide` they are hidden too, in the same transaction.
  std::vector<PlayerMatch> HideMatching(const std::string& address, int64_t since, bool hide);

  // Lets a player's best scores held for review into the lists. False when
  // no player has that id; `held` tells how many of their bests were held.
  bool Approve(const std::string& playerId, int* held);

  // Drops the rate counts of seconds before `second`.
  void ForgetRatesBefore(int64_t second);

  // The number of logged submissions of a player (for moderation and tests).
  int64_t SubmissionCount(const std::string& playerId);

 private:
  void Migrate(Schema schema);
  void PrepareStatements();
  void AddRows(int kind, std::vector<std::vector<SqlValue>> rows, std::vector<Database::Call>& calls);
  std::vector<Verdict> Judge(const std::vector<ScoreEntry>& entries, const RateLimits& limits);
  void DropRepeats(const std::vector<ScoreEntry>& entries, std::map<std::string, std::string>& last,
                   std::vector<Verdict>& verdicts);
  std::vector<Placement> Keep(const std::vector<ScoreEntry>& entries, const std::vector<Verdict>& verdicts,
                              const ReviewThresholds& review);
  std::vector<int64_t> Log(const std::vector<ScoreEntry>& entries, const std::vector<std::size_t>& accepted);

  std::unique_ptr<Database> db_;
  std::set<int> prepared_;  // the many-row statements prepared so far
};
