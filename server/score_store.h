// What the server keeps, in either engine: each player's latest name and best
// score with its awards per difficulty, a log of accepted submissions with
// their time and source address, and per-minute submission counts for the
// rate limits. Schema and queries are the same for SQLite and PostgreSQL.
//
// A ScoreStore owns one database connection and is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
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

enum class Verdict { Accepted, TooManyFromAddress, TooManyForPlayer };

// Submissions allowed per minute; 0 means no limit.
struct RateLimits {
  int perAddress = 0;
  int perPlayer = 0;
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

constexpr int SCHEMA_VERSION = 1;
constexpr int SECONDS_PER_MINUTE = 60;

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
  // counts each against the rate limits, logs the accepted ones, updates
  // their players' names and keeps each better score. Returns one verdict per
  // entry; `hidden`, when given, tells for each accepted entry whether its
  // player is hidden from the lists. Throws StoreError (nothing is then recorded).
  std::vector<Verdict> Record(const std::vector<ScoreEntry>& entries, const RateLimits& limits,
                              std::vector<bool>* hidden = nullptr);

  // The best `limit` visible players of a difficulty (1..SCORE_DIFFICULTIES),
  // best score first; equal scores rank by the earlier submission.
  TopList Top(int difficulty, int limit);

  // Lets the database plan the top lists from up-to-date figures about the
  // tables they read (see Database::UpdateStatistics). Throws StoreError.
  void UpdateStatistics();

  // Hides a player from the top lists or shows them again. False when no
  // player has that id.
  bool SetHidden(const std::string& playerId, bool hidden);

  // Drops the rate counts of minutes before `minute`.
  void ForgetRatesBefore(int64_t minute);

  // The number of logged submissions of a player (for moderation and tests).
  int64_t SubmissionCount(const std::string& playerId);

 private:
  void Migrate(Schema schema);
  void PrepareStatements();
  void AddRows(int kind, std::vector<std::vector<SqlValue>> rows, std::vector<Database::Call>& calls);
  std::vector<Verdict> Count(const std::vector<ScoreEntry>& entries, const RateLimits& limits);
  std::vector<bool> Keep(const std::vector<ScoreEntry>& entries, const std::vector<Verdict>& verdicts);
  std::vector<int64_t> Log(const std::vector<ScoreEntry>& entries, const std::vector<std::size_t>& accepted);

  std::unique_ptr<Database> db_;
  std::set<int> prepared_;  // the many-row statements prepared so far
};
