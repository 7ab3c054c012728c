#include "server/score_store.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

namespace {

// --- Schema --------------------------------------------------------------------------------------

std::vector<std::string> SchemaStatements(const char* autoKey) {
  return {
      "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
      " hidden INTEGER NOT NULL DEFAULT 0, updated BIGINT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS bests (player_id TEXT NOT NULL, difficulty INTEGER NOT NULL,"
      " score BIGINT NOT NULL, awards BIGINT NOT NULL, achieved BIGINT NOT NULL, seq BIGINT NOT NULL,"
      " PRIMARY KEY (player_id, difficulty))",
      "CREATE INDEX IF NOT EXISTS bests_by_rank ON bests (difficulty, score DESC, seq)",
      std::string("CREATE TABLE IF NOT EXISTS submissions (seq ") + autoKey +
          ", received BIGINT NOT NULL, source TEXT NOT NULL, player_id TEXT NOT NULL, name TEXT NOT NULL,"
          " version INTEGER NOT NULL, scores TEXT NOT NULL)",
      "CREATE INDEX IF NOT EXISTS submissions_by_player ON submissions (player_id, seq)",
      "CREATE TABLE IF NOT EXISTS rate_counts (scope TEXT NOT NULL, subject TEXT NOT NULL,"
      " minute BIGINT NOT NULL, hits INTEGER NOT NULL, PRIMARY KEY (scope, subject, minute))",
  };
}

// --- Queries -------------------------------------------------------------------------------------

enum Statement {
  SCHEMA_VERSION_READ,
  SCHEMA_VERSION_WRITE,
  RATE_COUNT,
  LOG_SUBMISSION,
  KEEP_PLAYER,
  KEEP_BEST,
  TOP_LIST,
  SET_HIDDEN,
  FORGET_RATES,
  COUNT_SUBMISSIONS,
};

const std::map<int, const char*> QUERIES = {
    {SCHEMA_VERSION_READ, "SELECT version FROM schema_version"},
    {SCHEMA_VERSION_WRITE, "INSERT INTO schema_version (version) VALUES ($1)"},
    // Adds the hits and answers the minute's new total.
    {RATE_COUNT,
     "INSERT INTO rate_counts (scope, subject, minute, hits) VALUES ($1, $2, $3, $4)"
     " ON CONFLICT (scope, subject, minute) DO UPDATE SET hits = rate_counts.hits + excluded.hits"
     " RETURNING hits"},
    {LOG_SUBMISSION,
     "INSERT INTO submissions (received, source, player_id, name, version, scores)"
     " VALUES ($1, $2, $3, $4, $5, $6) RETURNING seq"},
    {KEEP_PLAYER,
     "INSERT INTO players (id, name, hidden, updated) VALUES ($1, $2, 0, $3)"
     " ON CONFLICT (id) DO UPDATE SET name = excluded.name, updated = excluded.updated RETURNING hidden"},
    // A better score replaces a worse one; an equal or worse one changes nothing.
    {KEEP_BEST,
     "INSERT INTO bests (player_id, difficulty, score, awards, achieved, seq) VALUES ($1, $2, $3, $4, $5, $6)"
     " ON CONFLICT (player_id, difficulty) DO UPDATE SET score = excluded.score, awards = excluded.awards,"
     " achieved = excluded.achieved, seq = excluded.seq WHERE excluded.score > bests.score"},
    {TOP_LIST,
     "SELECT p.id, p.name, b.score, b.awards, b.achieved FROM bests b JOIN players p ON p.id = b.player_id"
     " WHERE b.difficulty = $1 AND p.hidden = 0 ORDER BY b.score DESC, b.seq ASC LIMIT $2"},
    {SET_HIDDEN, "UPDATE players SET hidden = $2 WHERE id = $1 RETURNING id"},
    {FORGET_RATES, "DELETE FROM rate_counts WHERE minute < $1"},
    {COUNT_SUBMISSIONS, "SELECT COUNT(*) FROM submissions WHERE player_id = $1"},
};

constexpr const char* ADDRESS_SCOPE = "address";
constexpr const char* PLAYER_SCOPE = "player";

std::string ScoresText(const Submission& s) {
  std::string text;
  for (const BestScore& b : s.best) {
    if (!text.empty()) text += ' ';
    text += std::to_string(b.score) + ' ' + std::to_string(b.awards);
  }
  return text;
}

// Runs a transaction body; rolls back when it throws.
template <class Body>
void InTransaction(Database& db, Body body) {
  db.BeginWrite();
  try {
    body();
    db.Execute("COMMIT");
  } catch (...) {
    try {
      db.Execute("ROLLBACK");
    } catch (const StoreError&) {
      // The connection itself failed; the first error says why.
    }
    throw;
  }
}

}  // namespace

ScoreStore::ScoreStore(std::unique_ptr<Database> db) : db_(std::move(db)) {
  Migrate();
  PrepareStatements();
}

void ScoreStore::Migrate() {
  InTransaction(*db_, [&] {
    db_->LockSchema();
    for (const std::string& sql : SchemaStatements(db_->AutoKey())) db_->Execute(sql);
    db_->Prepare(SCHEMA_VERSION_READ, QUERIES.at(SCHEMA_VERSION_READ));
    db_->Prepare(SCHEMA_VERSION_WRITE, QUERIES.at(SCHEMA_VERSION_WRITE));
    const std::vector<SqlRow> rows = db_->Run(SCHEMA_VERSION_READ, {});
    if (rows.empty()) {
      db_->Run(SCHEMA_VERSION_WRITE, {int64_t{SCHEMA_VERSION}});
    } else if (std::stoi(rows[0][0]) > SCHEMA_VERSION) {
      throw StoreError("the database was made by a newer lantern-scores (schema version " + rows[0][0] + ")");
    }
  });
}

void ScoreStore::PrepareStatements() {
  for (const auto& [id, sql] : QUERIES) {
    if (id != SCHEMA_VERSION_READ && id != SCHEMA_VERSION_WRITE) db_->Prepare(id, sql);
  }
}

std::vector<Verdict> ScoreStore::Record(const std::vector<ScoreEntry>& entries, const RateLimits& limits,
                                        std::vector<bool>* hidden) {
  std::vector<Verdict> verdicts;
  InTransaction(*db_, [&] {
    verdicts = Count(entries, limits);
    std::vector<bool> h = Keep(entries, verdicts);
    if (hidden) *hidden = std::move(h);
  });
  return verdicts;
}

// Counts every entry against its address's and its player's minute, one
// statement per counted row in sorted order, so that servers sharing a
// database always take row locks in the same order.
std::vector<Verdict> ScoreStore::Count(const std::vector<ScoreEntry>& entries, const RateLimits& limits) {
  std::vector<Verdict> verdicts(entries.size(), Verdict::Accepted);
  struct Counted {
    std::vector<std::size_t> entries;  // in arrival order
    int limit;
    Verdict over;
  };
  std::map<std::tuple<std::string, std::string, int64_t>, Counted> rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int64_t minute = entries[i].received / SECONDS_PER_MINUTE;
    if (limits.perAddress > 0) {
      Counted& c = rows[{ADDRESS_SCOPE, entries[i].source, minute}];
      c.entries.push_back(i);
      c.limit = limits.perAddress;
      c.over = Verdict::TooManyFromAddress;
    }
    if (limits.perPlayer > 0) {
      Counted& c = rows[{PLAYER_SCOPE, entries[i].submission.userId, minute}];
      c.entries.push_back(i);
      c.limit = limits.perPlayer;
      c.over = Verdict::TooManyForPlayer;
    }
  }
  std::vector<Database::Call> calls;
  for (const auto& [key, counted] : rows) {
    const int64_t added = static_cast<int64_t>(counted.entries.size());
    calls.push_back({RATE_COUNT, {std::get<0>(key), std::get<1>(key), std::get<2>(key), added}});
  }
  const std::vector<std::vector<SqlRow>> totals = db_->RunAll(calls);
  std::size_t k = 0;
  for (const auto& [key, counted] : rows) {
    const int64_t added = static_cast<int64_t>(counted.entries.size());
    const int64_t before = std::stoll(totals.at(k++).at(0).at(0)) - added;
    for (std::size_t n = 0; n < counted.entries.size(); ++n) {
      Verdict& v = verdicts[counted.entries[n]];
      if (before + static_cast<int64_t>(n) + 1 > counted.limit && v == Verdict::Accepted) v = counted.over;
    }
  }
  return verdicts;
}

// Logs the accepted entries, then keeps names and better scores in player order.
std::vector<bool> ScoreStore::Keep(const std::vector<ScoreEntry>& entries, const std::vector<Verdict>& verdicts) {
  std::vector<bool> hidden(entries.size(), false);
  std::vector<std::size_t> accepted;
  std::vector<Database::Call> logs;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (verdicts[i] != Verdict::Accepted) continue;
    const ScoreEntry& e = entries[i];
    logs.push_back({LOG_SUBMISSION,
                    {e.received, e.source, e.submission.userId, e.submission.name, int64_t{e.submission.version},
                     ScoresText(e.submission)}});
    accepted.push_back(i);
  }
  if (accepted.empty()) return hidden;
  const std::vector<std::vector<SqlRow>> logged = db_->RunAll(logs);
  std::vector<int64_t> seq(entries.size(), 0);
  for (std::size_t k = 0; k < accepted.size(); ++k) seq[accepted[k]] = std::stoll(logged.at(k).at(0).at(0));

  std::stable_sort(accepted.begin(), accepted.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].submission.userId < entries[b].submission.userId;
  });
  std::vector<Database::Call> keeps;
  for (std::size_t i : accepted) {
    const ScoreEntry& e = entries[i];
    keeps.push_back({KEEP_PLAYER, {e.submission.userId, e.submission.name, e.received}});
  }
  for (std::size_t i : accepted) {
    const ScoreEntry& e = entries[i];
    for (int d = 0; d < SCORE_DIFFICULTIES; ++d) {
      const BestScore& b = e.submission.best[static_cast<std::size_t>(d)];
      if (b.score <= 0) continue;  // a difficulty never played
      keeps.push_back({KEEP_BEST, {e.submission.userId, int64_t{d + 1}, b.score, b.awards, e.received, seq[i]}});
    }
  }
  const std::vector<std::vector<SqlRow>> kept = db_->RunAll(keeps);
  for (std::size_t k = 0; k < accepted.size(); ++k) hidden[accepted[k]] = kept.at(k).at(0).at(0) != "0";
  return hidden;
}

TopList ScoreStore::Top(int difficulty, int limit) {
  TopList list;
  for (const SqlRow& row : db_->Run(TOP_LIST, {int64_t{difficulty}, int64_t{limit}}))
    list.push_back({row[0], row[1], std::stoll(row[2]), std::stoll(row[3]), std::stoll(row[4])});
  return list;
}

void ScoreStore::UpdateStatistics() { db_->UpdateStatistics({"players", "bests"}); }

bool ScoreStore::SetHidden(const std::string& playerId, bool hidden) {
  bool found = false;
  InTransaction(*db_, [&] { found = !db_->Run(SET_HIDDEN, {playerId, int64_t{hidden ? 1 : 0}}).empty(); });
  return found;
}

void ScoreStore::ForgetRatesBefore(int64_t minute) {
  InTransaction(*db_, [&] { db_->Run(FORGET_RATES, {minute}); });
}

int64_t ScoreStore::SubmissionCount(const std::string& playerId) {
  return std::stoll(db_->Run(COUNT_SUBMISSIONS, {playerId}).at(0).at(0));
}
