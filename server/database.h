// The two storage engines behind one small interface: SQLite (a file, the
// default) and PostgreSQL (through libpq). The score store speaks the same
// SQL to both, and asks each engine what differs: the column type of an
// automatic key, how the schema is locked during a migration, how a
// connection that looks rows up by key plans its reads (PlanReadsByKey), how
// many rows a statement carries (RowsPerStatementMax), whether several statements
// go out in one round trip (RunAll), what updating the planner's figures
// does (UpdateStatistics), and whether commits can be made durable from
// another thread (DeferCommitSync: SQLite only). A lost PostgreSQL connection
// is opened again at its next use; an SQLite file is checked whole at start
// (CheckIntegrity).
//
// Thread safety: a Database, every member, one thread at a time; its
// CommitSync, another thread (the recorder's finisher).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "server/limits.h"

// A failed database call. `retry` is set when the same transaction may
// succeed when run again (a deadlock or serialization failure between
// servers); `lost` when the connection was lost before the transaction could
// have committed, so that it may be run once more on a fresh connection.
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const std::string& what, bool retry = false, bool lost = false)
      : std::runtime_error(what), retry(retry), lost(lost) {}
  bool retry;
  bool lost;
};

// Makes what a connection has committed durable, from another thread than
// the connection's own. See Database::DeferCommitSync.
class CommitSync {
 public:
  virtual ~CommitSync() = default;
  // Returns once everything committed before the call is on disk. Throws StoreError.
  // Thread safety: one thread at a time, beside the connection's own.
  virtual void Sync() = 0;
};

using SqlValue = std::variant<int64_t, std::string>;
using SqlRow = std::vector<std::string>;  // each column as text

class Database {
 public:
  virtual ~Database() = default;

  // What the log may show: the engine and the file or database name, no password.
  virtual std::string Describe() const = 0;
  // The column definition of an automatically numbered primary key.
  virtual const char* AutoKey() const = 0;
  // Starts a transaction that will write.
  virtual void BeginWrite() = 0;
  // Inside a transaction: keeps other servers from migrating the schema at the same time.
  virtual void LockSchema() = 0;

  // Runs statements without parameters and rows (schema changes).
  virtual void Execute(const std::string& sql) = 0;
  // Ends the transaction. A commit whose answer is lost may have happened:
  // its error is never `lost`.
  virtual void Commit() { Execute("COMMIT"); }
  virtual void Rollback() { Execute("ROLLBACK"); }
  // The names of the tables in the database (in PostgreSQL, in the schema it uses).
  virtual std::vector<std::string> TableNames() = 0;
  // Throws StoreError naming the damage when the database is damaged. Reads
  // the whole database: run once, at start. (A database that cannot be
  // written is found by opening a store, which writes.)
  virtual void CheckIntegrity() {}
  // Prepares statement number `id` (parameters written $1, $2, ...).
  virtual void Prepare(int id, const std::string& sql) = 0;
  // Runs a prepared statement and returns its rows.
  virtual std::vector<SqlRow> Run(int id, const std::vector<SqlValue>& params) = 0;

  // Runs several prepared statements in order and returns each one's rows.
  // PostgreSQL sends them all before reading any answer (one round trip);
  // SQLite runs them one by one.
  struct Call {
    int id;
    std::vector<SqlValue> params;
  };
  virtual std::vector<std::vector<SqlRow>> RunAll(const std::vector<Call>& calls) {
    std::vector<std::vector<SqlRow>> results;
    for (const Call& c : calls) results.push_back(Run(c.id, c.params));
    return results;
  }

  // The most rows one statement that writes should carry (see
  // ROWS_PER_STATEMENT_MAX). SQLite runs in the server's process, where a
  // statement costs little, and its writer was slower with statements of
  // many rows than with one row each.
  virtual std::size_t RowsPerStatementMax() const { return 1; }

  // From now on the connection's plans read a table through an index
  // wherever one serves the query, whatever the engine's figures say about
  // the table's size (see PostgresDatabase). For a connection whose
  // statements look rows up by key in tables that grow without end.
  virtual void PlanReadsByKey() {}

  // Brings the figures the engine plans queries from (row counts, how values
  // are spread) up to date with the named tables. PostgreSQL plans from
  // figures its autovacuum gathers about once a minute at most; a cached
  // plan made while a table was nearly empty can read a whole grown table
  // where an index would read a hundred rows. SQLite plans these queries
  // from their indexes alone and does nothing here.
  virtual void UpdateStatistics(const std::vector<std::string>& tables) { (void)tables; }

  // From now on a COMMIT may return before its changes are on disk; the
  // returned object's Sync, called from another thread, makes them durable.
  // The connection can then record the next transaction while the disk
  // syncs the last ones. Engines that cannot defer keep syncing at each
  // commit and return null.
  virtual std::unique_ptr<CommitSync> DeferCommitSync() { return nullptr; }
};

constexpr const char* POSTGRES_PREFIX = "postgresql://";
constexpr const char* POSTGRES_SHORT_PREFIX = "postgres://";

// Thread safety, for every function below: any thread. A connection opened
// is then that thread's until it hands it over.

// What opening does when the SQLite file is missing.
enum class Missing { Create, Refuse };

// A location starting "postgresql://" or "postgres://" (in any letter case),
// or a libpq "key=value ..." string, opens PostgreSQL; anything else is an
// SQLite file. Throws StoreError.
std::unique_ptr<Database> OpenDatabase(const std::string& location, Missing missing = Missing::Create);
// When its log is copied into an SQLite file, in pages (the defaults in limits.h;
// tests make them small).
struct SqliteLogLimits {
  int checkpointPages = SQLITE_CHECKPOINT_PAGES;
  int pagesMax = SQLITE_LOG_PAGES_MAX;
};
std::unique_ptr<Database> OpenSqlite(const std::string& path, SqliteLogLimits limits = {},
                                     Missing missing = Missing::Create);
std::unique_ptr<Database> OpenPostgres(const std::string& conninfo);
bool IsPostgresLocation(const std::string& location);
