// PostgreSQL through libpq: one connection, prepared statements, text values.
#include <libpq-fe.h>

#include <algorithm>
#include <cstring>

#include "server/database.h"

namespace {

// Errors a transaction may meet when another server touches the same rows.
constexpr const char* SERIALIZATION_FAILURE = "40001";
constexpr const char* DEADLOCK_DETECTED = "40P01";
// Held for the length of a schema migration, so servers starting together take turns.
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_xact_lock(523001)";

class PostgresDatabase : public Database {
 public:
  explicit PostgresDatabase(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw StoreError("cannot connect to PostgreSQL: " + Trimmed(message));
    }
    Execute("SET client_min_messages = warning");
  }
  ~PostgresDatabase() override { PQfinish(conn_); }

  std::string Describe() const override {
    return std::string("PostgreSQL database ") + PQdb(conn_) + " on " + (PQhost(conn_) ? PQhost(conn_) : "?");
  }
  const char* AutoKey() const override { return "BIGSERIAL PRIMARY KEY"; }
  std::size_t RowsPerStatementMax() const override { return ROWS_PER_STATEMENT_MAX; }
  // The BEGIN goes out with the transaction's first statements, which saves
  // a round trip per transaction.
  void BeginWrite() override { beginPending_ = true; }
  void LockSchema() override { Execute(SCHEMA_LOCK); }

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

  void Prepare(int id, const std::string& sql) override {
    prepared_.resize(std::max<std::size_t>(prepared_.size(), static_cast<std::size_t>(id) + 1));
    prepared_[static_cast<std::size_t>(id)] = sql;
    Check(PQprepare(conn_, Name(id).c_str(), sql.c_str(), 0, nullptr));
  }

  std::vector<SqlRow> Run(int id, const std::vector<SqlValue>& params) override {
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
    if (begins) PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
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
    if (!error.empty()) throw StoreError(error, retry);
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
  static std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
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
    throw StoreError("PostgreSQL: " + message, retry);
  }

  void SendPendingBegin() {
    if (!beginPending_) return;
    beginPending_ = false;
    Check(PQexec(conn_, "BEGIN"));
  }

  // A connection lost between transactions is opened again, with its statements.
  void Reconnect() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) throw StoreError("PostgreSQL: " + Trimmed(PQerrorMessage(conn_)));
    for (std::size_t id = 0; id < prepared_.size(); ++id) {
      if (!prepared_[id].empty())
        Check(PQprepare(conn_, Name(static_cast<int>(id)).c_str(), prepared_[id].c_str(), 0, nullptr));
    }
  }

  PGconn* conn_;
  bool beginPending_ = false;          // BeginWrite was called; BEGIN is not sent yet
  std::vector<std::string> prepared_;  // kept to prepare again after a reconnection
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& conninfo) {
  return std::make_unique<PostgresDatabase>(conninfo);
}
