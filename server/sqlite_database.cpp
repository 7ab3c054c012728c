// SQLite: one connection in WAL mode, so readers of other processes (the
// hide command) never block on the server, with a busy time-out for writers.
#include <sqlite3.h>

#include <map>
#include <string>

#include "server/database.h"

namespace {

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(const std::string& path) : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open SQLite database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, SQLITE_BUSY_TIMEOUT_MS);
    // Every acknowledged submission is on disk: the log is synced at each commit.
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=FULL");
    Execute("PRAGMA wal_autocheckpoint=" + std::to_string(SQLITE_CHECKPOINT_PAGES));
  }
  ~SqliteDatabase() override {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    sqlite3_close(db_);
  }

  std::string Describe() const override { return "SQLite file " + path_; }
  const char* AutoKey() const override { return "INTEGER PRIMARY KEY"; }
  void BeginWrite() override { Execute("BEGIN IMMEDIATE"); }
  void LockSchema() override {}  // BEGIN IMMEDIATE already holds the only write lock

  void Execute(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StoreError("SQLite: " + message);
    }
  }

  void Prepare(int id, const std::string& sql) override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
      throw StoreError("SQLite: " + std::string(sqlite3_errmsg(db_)));
    statements_[id] = statement;
  }

  std::vector<SqlRow> Run(int id, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* statement = statements_.at(id);
    sqlite3_reset(statement);
    Bind(statement, params);
    std::vector<SqlRow> rows;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) rows.push_back(ReadRow(statement));
    if (step != SQLITE_DONE) {
      const std::string message = sqlite3_errmsg(db_);
      sqlite3_reset(statement);
      throw StoreError("SQLite: " + message, step == SQLITE_BUSY);
    }
    sqlite3_reset(statement);
    return rows;
  }

 private:
  // Parameter $k is bound by its name, whatever order the text uses.
  void Bind(sqlite3_stmt* statement, const std::vector<SqlValue>& params) {
    for (std::size_t k = 0; k < params.size(); ++k) {
      const std::string name = "$" + std::to_string(k + 1);
      const int index = sqlite3_bind_parameter_index(statement, name.c_str());
      if (index == 0) continue;
      if (const int64_t* number = std::get_if<int64_t>(&params[k])) {
        sqlite3_bind_int64(statement, index, *number);
      } else {
        const std::string& text = std::get<std::string>(params[k]);
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
  }

  static SqlRow ReadRow(sqlite3_stmt* statement) {
    SqlRow row;
    const int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
      const unsigned char* text = sqlite3_column_text(statement, c);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
    }
    return row;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  std::map<int, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }
