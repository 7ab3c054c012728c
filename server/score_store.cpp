#include "server/score_store.h"

#include <algorithm>
#include <functional>
#include <map>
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
  SCHEMA_VERSION_TOUCH,
  TOP_LIST,
  SET_HIDDEN,
  FORGET_RATES,
  COUNT_SUBMISSIONS,
};

const std::map<int, const char*> QUERIES = {
    {SCHEMA_VERSION_READ, "SELECT version FROM schema_version"},
    {SCHEMA_VERSION_WRITE, "INSERT INTO schema_version (version) VALUES ($1)"},
    // Writes without changing anything: proves at start that the database takes writes.
    {SCHEMA_VERSION_TOUCH, "UPDATE schema_version SET version = version"},
    {TOP_LIST,
     "SELECT p.id, p.name, b.score, b.awards, b.achieved FROM bests b JOIN players p ON p.id = b.player_id"
     " WHERE b.difficulty = $1 AND p.hidden = 0 ORDER BY b.score DESC, b.seq ASC LIMIT $2"},
    {SET_HIDDEN, "UPDATE players SET hidden = $2 WHERE id = $1 RETURNING id"},
    {FORGET_RATES, "DELETE FROM rate_counts WHERE minute < $1"},
    {COUNT_SUBMISSIONS, "SELECT COUNT(*) FROM submissions WHERE player_id = $1"},
};

// --- Writes of many rows -------------------------------------------------------------------------
//
// A batch writes its rows with one statement per table for up to the
// engine's Database::RowsPerStatementMax rows. A statement's rows are the
// VALUES list between the query's head and tail; each row size is prepared
// once, and a batch is cut into statements of 256, 128, ..., 1 rows so that
// a store prepares at most nine sizes of each. Both engines write the rows
// in the order of the VALUES list, but neither promises to return them in
// that order: RETURNING names each row's key. An upsert names each key once,
// as PostgreSQL refuses to update a row twice in one statement.

enum RowsStatement { ADD_RATE_COUNTS, LOG_SUBMISSIONS, KEEP_PLAYERS, KEEP_BESTS, ROWS_STATEMENTS };

struct RowsQuery {
  const char* head;
  int columns;
  const char* tail;
};

const RowsQuery ROWS_QUERIES[ROWS_STATEMENTS] = {
    // Adds the hits and answers each minute's new total.
    {"INSERT INTO rate_counts (scope, subject, minute, hits) VALUES ", 4,
     " ON CONFLICT (scope, subject, minute) DO UPDATE SET hits = rate_counts.hits + excluded.hits"
     " RETURNING scope, subject, minute, hits"},
    {"INSERT INTO submissions (received, source, player_id, name, version, scores) VALUES ", 6,
     " RETURNING player_id, seq"},
    {"INSERT INTO players (id, name, hidden, updated) VALUES ", 4,
     " ON CONFLICT (id) DO UPDATE SET name = excluded.name, updated = excluded.updated RETURNING id, hidden"},
    // A better score replaces a worse one; an equal or worse one changes nothing.
    {"INSERT INTO bests (player_id, difficulty, score, awards, achieved, seq) VALUES ", 6,
     " ON CONFLICT (player_id, difficulty) DO UPDATE SET score = excluded.score, awards = excluded.awards,"
     " achieved = excluded.achieved, seq = excluded.seq WHERE excluded.score > bests.score"},
};

constexpr int ROW_SIZES = 9;                  // 1, 2, 4, ..., ROWS_PER_STATEMENT_MAX
constexpr int FIRST_ROWS_STATEMENT_ID = 100;  // after every Statement
static_assert(std::size_t{1} << (ROW_SIZES - 1) == ROWS_PER_STATEMENT_MAX, "the largest size is the limit");

int RowsStatementId(RowsStatement kind, int sizeIndex) {
  return FIRST_ROWS_STATEMENT_ID + static_cast<int>(kind) * ROW_SIZES + sizeIndex;
}

std::string RowsQueryText(RowsStatement kind, std::size_t rows) {
  const RowsQuery& q = ROWS_QUERIES[kind];
  std::string sql = q.head;
  int parameter = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r ? ", (" : "(";
    for (int c = 0; c < q.columns; ++c) sql += (c ? ", $" : "$") + std::to_string(++parameter);
    sql += ')';
  }
  return sql + q.tail;
}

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
    db.Commit();
  } catch (...) {
    try {
      db.Rollback();
    } catch (const StoreError&) {
      // The connection itself failed; the first error says why.
    }
    throw;
  }
}

}  // namespace

ScoreStore::ScoreStore(std::unique_ptr<Database> db, Schema schema) : db_(std::move(db)) {
  Migrate(schema);
  PrepareStatements();
}

void ScoreStore::Migrate(Schema schema) {
  InTransaction(*db_, [&] {
    db_->LockSchema();
    const std::vector<std::string> tables = db_->TableNames();
    if (std::find(tables.begin(), tables.end(), "schema_version") == tables.end()) {
      if (schema == Schema::MustExist) throw StoreError(db_->Describe() + " holds no score tables");
      if (!tables.empty())
        throw StoreError(db_->Describe() + " holds tables of another program (" + tables[0] + ", ...), not scores");
    }
    if (schema == Schema::CreateOrMigrate) {
      for (const std::string& sql : SchemaStatements(db_->AutoKey())) db_->Execute(sql);
    }
    for (Statement id : {SCHEMA_VERSION_READ, SCHEMA_VERSION_WRITE, SCHEMA_VERSION_TOUCH})
      db_->Prepare(id, QUERIES.at(id));
    const std::vector<SqlRow> rows = db_->Run(SCHEMA_VERSION_READ, {});
    if (rows.empty()) {
      db_->Run(SCHEMA_VERSION_WRITE, {int64_t{SCHEMA_VERSION}});
    } else if (std::stoi(rows[0][0]) > SCHEMA_VERSION) {
      throw StoreError(db_->Describe() + " was made by a newer lantern-scores (schema version " + rows[0][0] + ")");
    }
    db_->Run(SCHEMA_VERSION_TOUCH, {});
  });
}

void ScoreStore::PrepareStatements() {
  for (const auto& [id, sql] : QUERIES) {
    if (id != SCHEMA_VERSION_READ && id != SCHEMA_VERSION_WRITE && id != SCHEMA_VERSION_TOUCH) db_->Prepare(id, sql);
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

// Appends the statements that write `rows` (each one's values in column
// order) with the many-row query `kind`, preparing the sizes it needs.
void ScoreStore::AddRows(int kind, std::vector<std::vector<SqlValue>> rows, std::vector<Database::Call>& calls) {
  for (std::size_t at = 0; at < rows.size();) {
    const std::size_t most = std::min(rows.size() - at, db_->RowsPerStatementMax());
    int sizeIndex = ROW_SIZES - 1;
    while ((std::size_t{1} << sizeIndex) > most) --sizeIndex;
    const std::size_t size = std::size_t{1} << sizeIndex;
    const int id = RowsStatementId(static_cast<RowsStatement>(kind), sizeIndex);
    if (prepared_.insert(id).second) db_->Prepare(id, RowsQueryText(static_cast<RowsStatement>(kind), size));
    Database::Call call{id, {}};
    for (std::size_t r = at; r < at + size; ++r) {
      for (SqlValue& v : rows[r]) call.params.push_back(std::move(v));
    }
    calls.push_back(std::move(call));
    at += size;
  }
}

// Counts every entry against its address's and its player's minute, the
// counted rows in sorted order, so that servers sharing a database always
// take row locks in the same order.
std::vector<Verdict> ScoreStore::Count(const std::vector<ScoreEntry>& entries, const RateLimits& limits) {
  std::vector<Verdict> verdicts(entries.size(), Verdict::Accepted);
  struct Counted {
    std::vector<std::size_t> entries;  // in arrival order
    int limit;
    Verdict over;
  };
  using Key = std::tuple<std::string, std::string, int64_t>;  // scope, subject, minute
  std::map<Key, Counted> rows;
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
  if (rows.empty()) return verdicts;
  std::vector<std::vector<SqlValue>> values;
  for (const auto& [key, counted] : rows)
    values.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), int64_t(counted.entries.size())});
  std::vector<Database::Call> calls;
  AddRows(ADD_RATE_COUNTS, std::move(values), calls);
  std::map<Key, int64_t> totals;
  for (const std::vector<SqlRow>& result : db_->RunAll(calls)) {
    for (const SqlRow& row : result) totals[{row.at(0), row.at(1), std::stoll(row.at(2))}] = std::stoll(row.at(3));
  }
  for (const auto& [key, counted] : rows) {
    const int64_t before = totals.at(key) - static_cast<int64_t>(counted.entries.size());
    for (std::size_t n = 0; n < counted.entries.size(); ++n) {
      Verdict& v = verdicts[counted.entries[n]];
      if (before + static_cast<int64_t>(n) + 1 > counted.limit && v == Verdict::Accepted) v = counted.over;
    }
  }
  return verdicts;
}

// Logs the accepted entries, then keeps names and better scores. A player
// with several entries in the batch has them kept in rounds, the first of
// each player's entries in the first round and so on, so that a statement
// names each player once and a player's entries keep their order.
std::vector<bool> ScoreStore::Keep(const std::vector<ScoreEntry>& entries, const std::vector<Verdict>& verdicts) {
  std::vector<std::size_t> accepted;
  std::vector<std::vector<std::size_t>> rounds;
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (verdicts[i] != Verdict::Accepted) continue;
    accepted.push_back(i);
    const std::size_t round = seen[entries[i].submission.userId]++;
    if (round == rounds.size()) rounds.emplace_back();
    rounds[round].push_back(i);
  }
  std::vector<bool> hidden(entries.size(), false);
  if (accepted.empty()) return hidden;
  const std::vector<int64_t> seq = Log(entries, accepted);

  std::vector<Database::Call> keeps;
  for (std::vector<std::size_t>& round : rounds) {
    std::sort(round.begin(), round.end(), [&](std::size_t a, std::size_t b) {
      return entries[a].submission.userId < entries[b].submission.userId;
    });
    std::vector<std::vector<SqlValue>> players, bests;
    for (std::size_t i : round) {
      const ScoreEntry& e = entries[i];
      players.push_back({e.submission.userId, e.submission.name, int64_t{0}, e.received});
      for (int d = 0; d < SCORE_DIFFICULTIES; ++d) {
        const BestScore& b = e.submission.best[static_cast<std::size_t>(d)];
        if (b.score <= 0) continue;  // a difficulty never played
        bests.push_back({e.submission.userId, int64_t{d + 1}, b.score, b.awards, e.received, seq[i]});
      }
    }
    AddRows(KEEP_PLAYERS, std::move(players), keeps);
    AddRows(KEEP_BESTS, std::move(bests), keeps);
  }
  std::map<std::string, bool> hiddenPlayers;
  for (const std::vector<SqlRow>& result : db_->RunAll(keeps)) {
    for (const SqlRow& row : result) hiddenPlayers[row.at(0)] = row.at(1) != "0";
  }
  for (std::size_t i : accepted) hidden[i] = hiddenPlayers.at(entries[i].submission.userId);
  return hidden;
}

// Logs the entries in arrival order and returns each one's submission
// number. Rows are numbered in the order of their statements' VALUES lists,
// so a player's numbers, sorted, follow the player's entries.
std::vector<int64_t> ScoreStore::Log(const std::vector<ScoreEntry>& entries, const std::vector<std::size_t>& accepted) {
  std::vector<std::vector<SqlValue>> rows;
  for (std::size_t i : accepted) {
    const ScoreEntry& e = entries[i];
    rows.push_back({e.received, e.source, e.submission.userId, e.submission.name, int64_t{e.submission.version},
                    ScoresText(e.submission)});
  }
  std::vector<Database::Call> logs;
  AddRows(LOG_SUBMISSIONS, std::move(rows), logs);
  std::map<std::string, std::vector<int64_t>> numbers;
  for (const std::vector<SqlRow>& result : db_->RunAll(logs)) {
    for (const SqlRow& row : result) numbers[row.at(0)].push_back(std::stoll(row.at(1)));
  }
  for (auto& [player, n] : numbers) std::sort(n.begin(), n.end(), std::greater<int64_t>());
  std::vector<int64_t> seq(entries.size(), 0);
  for (std::size_t i : accepted) {
    std::vector<int64_t>& n = numbers.at(entries[i].submission.userId);
    seq[i] = n.back();
    n.pop_back();
  }
  return seq;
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
