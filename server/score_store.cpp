// Index of this file:
// - Schema
// - Query texts
// - Writes of many rows
// - Opening: schema versions and prepared statements
// - Recording a batch: judging, keeping, logging
// - Top lists, moderation and upkeep

#include "server/score_store.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace {

// --- Schema --------------------------------------------------------------------------------------

// The hits of each address and player per second, for the minute up to now.
// Each batch appends its own rows, never updating another's: a row that
// every batch updated (one address sending a lot) made the batches of all
// writers wait for each other. Rows of one subject and second add up.
constexpr const char* RATE_HITS_TABLE =
    "CREATE TABLE IF NOT EXISTS rate_hits (scope TEXT NOT NULL, subject TEXT NOT NULL,"
    " second BIGINT NOT NULL, hits INTEGER NOT NULL)";
constexpr const char* RATE_HITS_INDEX =
    "CREATE INDEX IF NOT EXISTS rate_hits_by_subject ON rate_hits (scope, subject, second)";

std::vector<std::string> SchemaStatements(const char* autoKey) {
  return {
      "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
      " hidden INTEGER NOT NULL DEFAULT 0, updated BIGINT NOT NULL, report TEXT NOT NULL DEFAULT '')",
      "CREATE TABLE IF NOT EXISTS bests (player_id TEXT NOT NULL, difficulty INTEGER NOT NULL,"
      " score BIGINT NOT NULL, awards BIGINT NOT NULL, achieved BIGINT NOT NULL, seq BIGINT NOT NULL,"
      " held INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (player_id, difficulty))",
      "CREATE INDEX IF NOT EXISTS bests_by_rank ON bests (difficulty, score DESC, seq)",
      std::string("CREATE TABLE IF NOT EXISTS submissions (seq ") + autoKey +
          ", received BIGINT NOT NULL, source TEXT NOT NULL, player_id TEXT NOT NULL, name TEXT NOT NULL,"
          " version INTEGER NOT NULL, scores TEXT NOT NULL)",
      "CREATE INDEX IF NOT EXISTS submissions_by_player ON submissions (player_id, seq)",
      RATE_HITS_TABLE,
      RATE_HITS_INDEX,
  };
}

// What brings a database of each earlier schema version to the next one.
// Counts per calendar minute (version 1) and hits one row per subject and
// second with a row to lock per subject (version 2) are dropped: they cover
// one minute.
const std::map<int, std::vector<std::string>> MIGRATIONS = {
    {1,
     {"ALTER TABLE players ADD COLUMN report TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE bests ADD COLUMN held INTEGER NOT NULL DEFAULT 0", "DROP TABLE IF EXISTS rate_counts"}},
    {2, {"DROP TABLE IF EXISTS rate_subjects", "DROP TABLE rate_hits", RATE_HITS_TABLE, RATE_HITS_INDEX}},
};

// --- Query texts ---------------------------------------------------------------------------------

enum Statement {
  SCHEMA_VERSION_READ,
  SCHEMA_VERSION_WRITE,
  SCHEMA_VERSION_TOUCH,
  SCHEMA_VERSION_UPDATE,
  TOP_LIST,
  SET_HIDDEN,
  MATCHING_PLAYERS,
  APPROVE,
  PLAYER_EXISTS,
  FORGET_RATES,
  COUNT_SUBMISSIONS,
};

// Moderation reads the whole log (no index by address or time): it is rare,
// and every index costs each submission a write.
const std::map<int, const char*> QUERIES = {
    {SCHEMA_VERSION_READ, "SELECT version FROM schema_version"},
    {SCHEMA_VERSION_WRITE, "INSERT INTO schema_version (version) VALUES ($1)"},
    // Writes without changing anything: proves at start that the database takes writes.
    {SCHEMA_VERSION_TOUCH, "UPDATE schema_version SET version = version"},
    {SCHEMA_VERSION_UPDATE, "UPDATE schema_version SET version = $1"},
    {TOP_LIST,
     "SELECT p.id, p.name, b.score, b.awards, b.achieved FROM bests b JOIN players p ON p.id = b.player_id"
     " WHERE b.difficulty = $1 AND p.hidden = 0 AND b.held = 0 ORDER BY b.score DESC, b.seq ASC LIMIT $2"},
    {SET_HIDDEN, "UPDATE players SET hidden = $2 WHERE id = $1 RETURNING id"},
    {MATCHING_PLAYERS,
     "SELECT p.id, p.name, COUNT(*), MAX(s.received) FROM submissions s JOIN players p ON p.id = s.player_id"
     " WHERE s.received >= $1 AND ($2 = '' OR s.source = $2) AND p.hidden = 0 GROUP BY p.id, p.name ORDER BY p.id"},
    {APPROVE, "UPDATE bests SET held = 0 WHERE player_id = $1 AND held = 1 RETURNING difficulty"},
    {PLAYER_EXISTS, "SELECT id FROM players WHERE id = $1"},
    {FORGET_RATES, "DELETE FROM rate_hits WHERE second < $1"},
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
// as PostgreSQL refuses to update a row twice in one statement. A query that
// reads by many keys joins them as a VALUES list, whose columns both engines
// name column1, column2, ...

enum RowsStatement {
  READ_RATE_HITS,
  READ_REPORTS,
  ADD_RATE_HITS,
  LOG_SUBMISSIONS,
  KEEP_PLAYERS,
  KEEP_BESTS,
  ROWS_STATEMENTS
};

struct RowsQuery {
  const char* head;
  const char* row;  // each ? is the next parameter
  const char* tail;
};

const RowsQuery ROWS_QUERIES[ROWS_STATEMENTS] = {
    // Each subject's hits after the given second.
    {"SELECT h.scope, h.subject, h.second, h.hits FROM rate_hits h JOIN (VALUES ", "(?, ?, CAST(? AS BIGINT))",
     ") AS w ON h.scope = w.column1 AND h.subject = w.column2 AND h.second > w.column3"},
    {"SELECT p.id, p.report FROM players p JOIN (VALUES ", "(?)", ") AS w ON p.id = w.column1"},
    {"INSERT INTO rate_hits (scope, subject, second, hits) VALUES ", "(?, ?, ?, ?)", ""},
    {"INSERT INTO submissions (received, source, player_id, name, version, scores) VALUES ", "(?, ?, ?, ?, ?, ?)",
     " RETURNING player_id, seq"},
    {"INSERT INTO players (id, name, hidden, updated, report) VALUES ", "(?, ?, ?, ?, ?)",
     " ON CONFLICT (id) DO UPDATE SET name = excluded.name, updated = excluded.updated, report = excluded.report"
     " RETURNING id, hidden"},
    // A better score replaces a worse one, held for review or not; an equal
    // or worse one changes nothing. Answers the bests it wrote.
    {"INSERT INTO bests (player_id, difficulty, score, awards, achieved, seq, held) VALUES ", "(?, ?, ?, ?, ?, ?, ?)",
     " ON CONFLICT (player_id, difficulty) DO UPDATE SET score = excluded.score, awards = excluded.awards,"
     " achieved = excluded.achieved, seq = excluded.seq, held = excluded.held WHERE excluded.score > bests.score"
     " RETURNING player_id, difficulty"},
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
    if (r) sql += ", ";
    for (const char* c = q.row; *c; ++c) sql += *c == '?' ? "$" + std::to_string(++parameter) : std::string(1, *c);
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

// Everything a report says about its player, to tell a repeated one.
std::string ReportText(const Submission& s) { return std::to_string(s.version) + ' ' + ScoresText(s) + ' ' + s.name; }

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

// --- Opening: schema versions and prepared statements --------------------------------------------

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
    const bool found = std::find(tables.begin(), tables.end(), "schema_version") != tables.end();
    for (Statement id : {SCHEMA_VERSION_READ, SCHEMA_VERSION_WRITE, SCHEMA_VERSION_TOUCH, SCHEMA_VERSION_UPDATE}) {
      if (found) db_->Prepare(id, QUERIES.at(id));
    }
    // A current schema is left alone: creating what exists still locks the
    // tables, and a server starting beside busy ones then deadlocked with them.
    const bool current =
        found && db_->Run(SCHEMA_VERSION_READ, {}) == std::vector<SqlRow>{{std::to_string(SCHEMA_VERSION)}};
    if (schema == Schema::CreateOrMigrate && !current) {
      for (const std::string& sql : SchemaStatements(db_->AutoKey())) db_->Execute(sql);
    }
    if (!found) {
      for (Statement id : {SCHEMA_VERSION_READ, SCHEMA_VERSION_WRITE, SCHEMA_VERSION_TOUCH, SCHEMA_VERSION_UPDATE})
        db_->Prepare(id, QUERIES.at(id));
    }
    const std::vector<SqlRow> rows = db_->Run(SCHEMA_VERSION_READ, {});
    const int version = rows.empty() ? SCHEMA_VERSION : std::stoi(rows[0][0]);
    if (rows.empty()) db_->Run(SCHEMA_VERSION_WRITE, {int64_t{SCHEMA_VERSION}});
    if (version > SCHEMA_VERSION)
      throw StoreError(db_->Describe() + " was made by a newer lantern-scores (schema version " + rows[0][0] + ")");
    if (version < SCHEMA_VERSION) {
      // An administrative command migrates too: it never creates a database, but brings one up to date.
      if (schema == Schema::MustExist) {
        for (const std::string& sql : SchemaStatements(db_->AutoKey())) db_->Execute(sql);
      }
      for (int from = version; from < SCHEMA_VERSION; ++from) {
        for (const std::string& sql : MIGRATIONS.at(from)) db_->Execute(sql);
      }
      db_->Run(SCHEMA_VERSION_UPDATE, {int64_t{SCHEMA_VERSION}});
    }
    db_->Run(SCHEMA_VERSION_TOUCH, {});
  });
}

void ScoreStore::PrepareStatements() {
  for (const auto& [id, sql] : QUERIES) {
    if (id != SCHEMA_VERSION_READ && id != SCHEMA_VERSION_WRITE && id != SCHEMA_VERSION_TOUCH &&
        id != SCHEMA_VERSION_UPDATE)
      db_->Prepare(id, sql);
  }
}

// --- Recording a batch: judging, keeping, logging ------------------------------------------------

std::vector<Verdict> ScoreStore::Record(const std::vector<ScoreEntry>& entries, const RateLimits& limits,
                                        std::vector<Placement>* placed, const ReviewThresholds& review) {
  std::vector<Verdict> verdicts;
  db_->PlanReadsByKey();
  InTransaction(*db_, [&] {
    verdicts = Judge(entries, limits);
    std::vector<Placement> p = Keep(entries, verdicts, review);
    if (placed) *placed = std::move(p);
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

// Counts every entry against its address's and its player's hits in the 60
// seconds up to its arrival (those stored, and those of the batch's earlier
// entries), then tells the accepted entries that repeat their player's last
// accepted report. The reads and the batch's own hits go out together.
//
// Nothing is locked: a batch counts the hits committed before it reads them.
// SQLite writes one transaction at a time, and one connection's batches
// follow each other, so with one writing connection (the default) the count
// is exact. Batches recorded at the same moment on several connections
// (--writers above 1, or several servers on one database) miss each other's
// hits. Each connection still accepts at most the limit in any 60 seconds,
// as it sees all its own earlier batches; so a subject gets at most the limit
// times the number of writing connections, and beyond the limit only with
// reports that reach different connections within the same transaction's
// few milliseconds. A player's reports all go to one writer of a server, so a
// player's limit is exact on one server whatever its writers.
std::vector<Verdict> ScoreStore::Judge(const std::vector<ScoreEntry>& entries, const RateLimits& limits) {
  std::vector<Verdict> verdicts(entries.size(), Verdict::Accepted);
  struct Counted {
    std::vector<std::size_t> entries;  // in arrival order
    int limit = 0;
    Verdict over = Verdict::Accepted;
    int64_t first = 0;                 // the earliest arrival
    std::map<int64_t, int64_t> hits;   // by second: stored, then the batch's so far
    std::map<int64_t, int64_t> batch;  // the batch's own hits by second
  };
  using Key = std::pair<std::string, std::string>;  // scope, subject
  std::map<Key, Counted> subjects;
  const auto count = [&](Key key, std::size_t i, int limit, Verdict over) {
    Counted& c = subjects[std::move(key)];
    const int64_t at = entries[i].received;
    if (c.entries.empty() || at < c.first) c.first = at;
    c.entries.push_back(i);
    c.limit = limit;
    c.over = over;
    ++c.batch[at];
  };
  std::map<std::string, std::string> last;  // each player's last accepted report
  for (std::size_t i = 0; i < entries.size(); ++i) {
    last.emplace(entries[i].submission.userId, "");
    if (limits.perAddress > 0)
      count({ADDRESS_SCOPE, entries[i].source}, i, limits.perAddress, Verdict::TooManyFromAddress);
    if (limits.perPlayer > 0)
      count({PLAYER_SCOPE, entries[i].submission.userId}, i, limits.perPlayer, Verdict::TooManyForPlayer);
  }

  std::vector<std::vector<SqlValue>> reads, added, players;
  for (const auto& [key, c] : subjects) {
    reads.push_back({key.first, key.second, c.first - RATE_WINDOW_SECONDS});
    for (const auto& [second, n] : c.batch) added.push_back({key.first, key.second, second, n});
  }
  for (const auto& [player, report] : last) players.push_back({player});
  std::vector<Database::Call> calls;
  AddRows(READ_RATE_HITS, std::move(reads), calls);
  const std::size_t firstReport = calls.size();
  AddRows(READ_REPORTS, std::move(players), calls);
  const std::size_t firstAdded = calls.size();
  AddRows(ADD_RATE_HITS, std::move(added), calls);
  const std::vector<std::vector<SqlRow>> results = db_->RunAll(calls);
  for (std::size_t r = 0; r < firstReport; ++r) {
    for (const SqlRow& row : results[r])
      subjects.at({row.at(0), row.at(1)}).hits[std::stoll(row.at(2))] += std::stoll(row.at(3));
  }
  for (std::size_t r = firstReport; r < firstAdded; ++r) {
    for (const SqlRow& row : results[r]) last[row.at(0)] = row.at(1);
  }

  for (auto& [key, c] : subjects) {
    for (std::size_t i : c.entries) {
      const int64_t at = entries[i].received;
      int64_t before = 0;
      for (auto h = c.hits.upper_bound(at - RATE_WINDOW_SECONDS); h != c.hits.end(); ++h) before += h->second;
      Verdict& v = verdicts[i];
      if (before + 1 > c.limit && v == Verdict::Accepted) v = c.over;
      ++c.hits[at];
    }
  }
  DropRepeats(entries, last, verdicts);
  return verdicts;
}

// An accepted entry that says what its player's last accepted report said
// (`last`: the stored one, then an earlier entry of the batch) is a repeat.
void ScoreStore::DropRepeats(const std::vector<ScoreEntry>& entries, std::map<std::string, std::string>& last,
                             std::vector<Verdict>& verdicts) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (verdicts[i] != Verdict::Accepted) continue;
    std::string report = ReportText(entries[i].submission);
    std::string& known = last.at(entries[i].submission.userId);
    if (report == known) {
      verdicts[i] = Verdict::Repeated;
    } else {
      known = std::move(report);
    }
  }
}

// Logs the accepted entries, then keeps names, reports and better scores. A
// player with several entries in the batch has them kept in rounds, the
// first of each player's entries in the first round and so on, so that a
// statement names each player once and a player's entries keep their order.
std::vector<Placement> ScoreStore::Keep(const std::vector<ScoreEntry>& entries, const std::vector<Verdict>& verdicts,
                                        const ReviewThresholds& review) {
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
  std::vector<Placement> placed(entries.size());
  if (accepted.empty()) return placed;
  const std::vector<int64_t> seq = Log(entries, accepted);

  const auto heldAbove = [&](std::size_t d, int64_t score) { return review[d] > 0 && score > review[d]; };
  std::vector<Database::Call> keeps;
  std::vector<std::size_t> roundOf;  // of each statement of bests; players' statements get rounds.size()
  for (std::vector<std::size_t>& round : rounds) {
    std::sort(round.begin(), round.end(), [&](std::size_t a, std::size_t b) {
      return entries[a].submission.userId < entries[b].submission.userId;
    });
    std::vector<std::vector<SqlValue>> players, bests;
    for (std::size_t i : round) {
      const ScoreEntry& e = entries[i];
      players.push_back({e.submission.userId, e.submission.name, int64_t{0}, e.received, ReportText(e.submission)});
      for (std::size_t d = 0; d < SCORE_DIFFICULTIES; ++d) {
        const BestScore& b = e.submission.best[d];
        if (b.score <= 0) continue;  // a difficulty never played
        bests.push_back({e.submission.userId, static_cast<int64_t>(d + 1), b.score, b.awards, e.received, seq[i],
                         int64_t{heldAbove(d, b.score) ? 1 : 0}});
      }
    }
    AddRows(KEEP_PLAYERS, std::move(players), keeps);
    roundOf.resize(keeps.size(), rounds.size());
    AddRows(KEEP_BESTS, std::move(bests), keeps);
    roundOf.resize(keeps.size(), static_cast<std::size_t>(&round - rounds.data()));
  }
  const std::vector<std::vector<SqlRow>> results = db_->RunAll(keeps);
  std::map<std::string, bool> hiddenPlayers;
  std::set<std::tuple<std::size_t, std::string, std::size_t>> raised;  // round, player, difficulty index
  for (std::size_t c = 0; c < results.size(); ++c) {
    for (const SqlRow& row : results[c]) {
      if (roundOf[c] == rounds.size()) {
        hiddenPlayers[row.at(0)] = row.at(1) != "0";
      } else {
        raised.emplace(roundOf[c], row.at(0), std::stoul(row.at(1)) - 1);
      }
    }
  }
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    for (std::size_t i : rounds[r]) {
      const Submission& s = entries[i].submission;
      Placement& p = placed[i];
      p.hidden = hiddenPlayers.at(s.userId);
      for (std::size_t d = 0; d < SCORE_DIFFICULTIES; ++d) {
        p.raised[d] = raised.count({r, s.userId, d}) > 0;
        p.held[d] = p.raised[d] && heldAbove(d, s.best[d].score);
      }
    }
  }
  return placed;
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
  std::vector<Database::Call> calls;
  AddRows(LOG_SUBMISSIONS, std::move(rows), calls);
  std::map<std::string, std::vector<int64_t>> numbers;
  for (const std::vector<SqlRow>& result : db_->RunAll(calls)) {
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

// --- Top lists, moderation and upkeep ------------------------------------------------------------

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

std::vector<PlayerMatch> ScoreStore::HideMatching(const std::string& address, int64_t since, bool hide) {
  std::vector<PlayerMatch> matched;
  InTransaction(*db_, [&] {
    for (const SqlRow& row : db_->Run(MATCHING_PLAYERS, {since, address}))
      matched.push_back({row.at(0), row.at(1), std::stoll(row.at(2)), std::stoll(row.at(3))});
    if (!hide) return;
    for (const PlayerMatch& m : matched) db_->Run(SET_HIDDEN, {m.playerId, int64_t{1}});
  });
  return matched;
}

bool ScoreStore::Approve(const std::string& playerId, int* held) {
  bool found = false;
  InTransaction(*db_, [&] {
    found = !db_->Run(PLAYER_EXISTS, {playerId}).empty();
    *held = static_cast<int>(db_->Run(APPROVE, {playerId}).size());
  });
  return found;
}

void ScoreStore::ForgetRatesBefore(int64_t second) {
  InTransaction(*db_, [&] { db_->Run(FORGET_RATES, {second}); });
}

int64_t ScoreStore::SubmissionCount(const std::string& playerId) {
  return std::stoll(db_->Run(COUNT_SUBMISSIONS, {playerId}).at(0).at(0));
}
