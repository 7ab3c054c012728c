// PostgreSQL through libpq: one connection, prepared statements, text values.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "server/database.h"

namespace {

// Errors a transaction may meet when another server touches the same rows.
constexpr const char* SERIALIZATION_FAILURE = "40001";
constexpr const char* DEADLOCK_DETECTED = "40P01";
// Held for the length of a schema migration, so servers starting together take turns.
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_xact_lock(523001)";
// PostgreSQL plans a prepared statement once and keeps the plan until it
// gathers the table's figures again, about once a minute at most. Planned
// while the tables were small, the writer's reads by key (a batch's rate
// hits and its players' last reports, each a VALUES list joined to a table)
// became hash joins over the whole tables, so every batch read all of both
// as they grew. Even with fresh figures it prefers reading a table whole up
// to some tens of thousands of rows, as it counts each index lookup as a
// read from disk. These settings make every other plan look dearer, so that
// an index is used wherever one serves the query.
constexpr const char* PLAN_READS_BY_KEY =
    "SET enable_seqscan = off; SET enable_hashjoin = off; SET enable_mergejoin = off";

// libpq reads only a lower-case scheme.
std::string WithLowerCaseScheme(std::string location) {
  const std::size_t end = location.find("://");
  if (end != std::string::npos && IsPostgresLocation(location.substr(0, end + 3))) {
    for (std::size_t i = 0; i < end; ++i)
      location[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(location[i])));
  }
  return location;
}

class PostgresDatabase : public Database {
 public:
  // The location is expanded after the time-out, so that one it sets wins.
  explicit PostgresDatabase(const std::string& conninfo) {
    const std::string location = WithLowerCaseScheme(conninfo);
    const char* const keys[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {POSTGRES_CONNECT_TIMEOUT_SECONDS, location.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw StoreError("cannot connect to PostgreSQL: " + Trimmed(message));
    }
    Configure();
  }
  ~PostgresDatabase() override { PQfinish(conn_); }

  std::string Describe() const override {
    return std::string("PostgreSQL database ") + PQdb(conn_) + " on " + (PQhost(conn_) ? PQhost(conn_) : "?");
  }
  const char* AutoKey() const override { return "BIGSERIAL PRIMARY KEY"; }
  std::size_t RowsPerStatementMax() const override { return ROWS_PER_STATEMENT_MAX; }
  // The BEGIN goes out with the transaction's first statements, which saves
  // a round trip per transaction.
  void BeginWrite() override {
    Reconnect();
    beginPending_ = true;
  }
  void LockSchema() override { Execute(SCHEMA_LOCK); }

  void PlanReadsByKey() override {
    if (readsByKey_) return;
    readsByKey_ = true;
    if (PQstatus(conn_) == CONNECTION_OK) Check(PQexec(conn_, PLAN_READS_BY_KEY));  // else at the reconnection
  }

  void UpdateStatistics(const std::vector<std::string>& tables) override {
    std::string sql = "ANALYZE ";
    for (std::size_t i = 0; i < tables.size(); ++i) sql += (i ? ", " : "") + tables[i];
    Execute(sql);
  }

  void Execute(const std::string& sql) override {
    Reconnect();
    SendPendingBegin();
    Check(PQexec(conn_, sql.c_str()));
  }

  // A transaction whose connection is gone was rolled back with it.
  void Rollback() override {
    const bool open = open_ || beginPending_;
    open_ = beginPending_ = false;
    if (open && PQstatus(conn_) == CONNECTION_OK) Check(PQexec(conn_, "ROLLBACK"));
  }
  void Commit() override {
    SendPendingBegin();
    open_ = false;
    PGresult* result = PQexec(conn_, "COMMIT");
    try {
      Check(result);
    } catch (const StoreError& e) {
      throw StoreError(e.what(), e.retry, false);  // the commit may have happened before the connection was lost
    }
  }

  std::vector<std::string> TableNames() override {
    Reconnect();
    SendPendingBegin();
    PGresult* result =
        PQexec(conn_, "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
    std::vector<std::string> names;
    for (const SqlRow& row : Rows(result)) names.push_back(row.at(0));
    Check(result);
    return names;
  }

  void Prepare(int id, const std::string& sql) override {
    prepared_.resize(std::max<std::size_t>(prepared_.size(), static_cast<std::size_t>(id) + 1));
    prepared_[static_cast<std::size_t>(id)] = sql;
    Check(PQprepare(conn_, Name(id).c_str(), sql.c_str(), 0, nullptr));
  }

  std::vector<SqlRow> Run(int id, const std::vector<SqlValue>& params) override {
    Reconnect();
    SendPendingBegin();
    const Texts texts(params);
    PGresult* result = PQexecPrepared(conn_, Name(id).c_str(), texts.count(), texts.values(), nullptr, nullptr, 0);
    std::vector<SqlRow> rows = Rows(result);
    Check(result);
    return rows;
  }

  // Pipeline mode: every statement is sent, then every answer read. After a
  // failure the server skips the rest up to the sync point; all answers are
  // still read so the connection stays usable, then the first error is thrown.
  std::vector<std::vector<SqlRow>> RunAll(const std::vector<Call>& calls) override {
    if (calls.empty()) return {};
    Reconnect();
    if (!PQenterPipelineMode(conn_)) {
      SendPendingBegin();
      return Database::RunAll(calls);
    }
    const bool begins = beginPending_;
    beginPending_ = false;
    if (begins) {
      open_ = true;
      PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
    for (const Call& c : calls) {
      const Texts texts(c.params);
      PQsendQueryPrepared(conn_, Name(c.id).c_str(), texts.count(), texts.values(), nullptr, nullptr, 0);
    }
    PQpipelineSync(conn_);
    std::string error;
    bool retry = false;
    const auto take = [&] {
      PGresult* result = PQgetResult(conn_);
      std::vector<SqlRow> rows = Rows(result);
      try {
        Check(result);
      } catch (const StoreError& e) {
        if (error.empty()) error = e.what(), retry = e.retry;
      }
      while ((result = PQgetResult(conn_)) != nullptr) PQclear(result);  // the end of this statement
      return rows;
    };
    if (begins) take();
    std::vector<std::vector<SqlRow>> results;
    for (std::size_t i = 0; i < calls.size(); ++i) results.push_back(take());
    PGresult* sync;
    while ((sync = PQgetResult(conn_)) != nullptr) {
      const bool done = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
      PQclear(sync);
      if (done) break;
    }
    PQexitPipelineMode(conn_);
    if (!error.empty()) throw StoreError(error, retry, PQstatus(conn_) != CONNECTION_OK);
    return results;
  }

 private:
  static std::string Name(int id) { return "s" + std::to_string(id); }

  // Parameters as the text values libpq sends.
  class Texts {
   public:
    explicit Texts(const std::vector<SqlValue>& params) {
      for (const SqlValue& v : params)
        texts_.push_back(std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v))
                                                            : std::get<std::string>(v));
      for (const std::string& t : texts_) values_.push_back(t.c_str());
    }
    int count() const { return static_cast<int>(values_.size()); }
    const char* const* values() const { return values_.data(); }

   private:
    std::vector<std::string> texts_;
    std::vector<const char*> values_;
  };

  static std::vector<SqlRow> Rows(PGresult* result) {
    std::vector<SqlRow> rows;
    if (PQresultStatus(result) != PGRES_TUPLES_OK) return rows;
    for (int r = 0; r < PQntuples(result); ++r) {
      SqlRow row;
      for (int c = 0; c < PQnfields(result); ++c) row.emplace_back(PQgetvalue(result, r, c));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // libpq's message on one line: its lines joined, its indents and trailing newline dropped.
  static std::string Trimmed(const std::string& message) {
    std::string s;
    for (char c : message) {
      const bool blank = c == '\n' || c == '\t' || c == ' ';
      if (!blank || (!s.empty() && s.back() != ' ')) s += blank ? ' ' : c;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  // Clears the result; throws when the call failed.
  void Check(PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      PQclear(result);
      return;
    }
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool retry =
        state && (std::strcmp(state, SERIALIZATION_FAILURE) == 0 || std::strcmp(state, DEADLOCK_DETECTED) == 0);
    const std::string message = Trimmed(PQerrorMessage(conn_));
    PQclear(result);
    throw StoreError("PostgreSQL: " + message, retry, PQstatus(conn_) != CONNECTION_OK);
  }

  void SendPendingBegin() {
    if (!beginPending_) return;
    beginPending_ = false;
    open_ = true;
    Check(PQexec(conn_, "BEGIN"));
  }

  void Configure() {
    Check(PQexec(conn_, "SET client_min_messages = warning"));
    if (readsByKey_) Check(PQexec(conn_, PLAN_READS_BY_KEY));
  }

  // A connection lost between transactions is opened again, with its
  // settings and statements; within one, the transaction is lost with it.
  // A connection found dead (the database restarted while it was idle) is
  // opened again at once; after a failed attempt the next waits (see
  // POSTGRES_RECONNECT_DELAY_FIRST).
  void Reconnect() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    if (open_) throw StoreError("PostgreSQL: the connection was lost during the transaction", false, true);
    const auto now = std::chrono::steady_clock::now();
    if (now < nextAttempt_) throw StoreError("PostgreSQL: not connected (" + lastError_ + ")");
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
      lastError_ = Trimmed(PQerrorMessage(conn_));
      nextAttempt_ = now + delay_;
      delay_ =
          std::min(2 * delay_, std::chrono::duration_cast<std::chrono::milliseconds>(POSTGRES_RECONNECT_DELAY_MAX));
      throw StoreError("PostgreSQL: " + lastError_);
    }
    delay_ = POSTGRES_RECONNECT_DELAY_FIRST;
    Configure();
    for (std::size_t id = 0; id < prepared_.size(); ++id) {
      if (!prepared_[id].empty())
        Check(PQprepare(conn_, Name(static_cast<int>(id)).c_str(), prepared_[id].c_str(), 0, nullptr));
    }
  }

  PGconn* conn_ = nullptr;
  bool beginPending_ = false;                          // BeginWrite was called; BEGIN is not sent yet
  bool open_ = false;                                  // BEGIN was sent; no COMMIT or ROLLBACK yet
  std::vector<std::string> prepared_;                  // kept to prepare again after a reconnection
  std::chrono::steady_clock::time_point nextAttempt_;  // no attempt to reconnect before
  std::chrono::milliseconds delay_ = POSTGRES_RECONNECT_DELAY_FIRST;
  std::string lastError_;    // of the last attempt to reconnect
  bool readsByKey_ = false;  // see PlanReadsByKey
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& conninfo) {
  return std::make_unique<PostgresDatabase>(conninfo);
}
