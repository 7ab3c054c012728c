// SQLite: a connection in WAL mode, so readers of other processes (the hide
// command) never block on the server, with a busy time-out for writers. A
// server's writer also gets a commit sync, which has a connection of its own
// that copies the log into the database. Every connection writes its log
// through a buffer of its own (see sqlite_log_buffer.h).
#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "server/database.h"
#include "server/sqlite_log_buffer.h"
#include "server/storage_faults.h"

namespace {

// --- Deferred commit sync ------------------------------------------------------------------------
// The writer's commits only write their pages to the log (DeferLogSyncs); the
// commit sync then makes them durable with one fdatasync of the log file for
// every commit since the last one, while the writer goes on. SQLite keeps the
// file whole either way (the log is synced before each copy into the
// database, and its header when it restarts); what a crash of the machine
// may lose is only what was not yet synced, and nothing is acknowledged
// before it is. The log file keeps its inode while the writer's connection is
// open: SQLite deletes it only when the last connection closes.
//
// The copying of the log into the database runs on a connection and thread
// of the commit sync's own, woken once the log reaches the checkpoint size;
// from the largest size on, the writer finishes it (see AfterCommit).

// What the writer's connection and the copier tell the commit sync.
struct LogState {
  SqliteLogLimits limits;
  std::atomic<int> pages{0};    // pages in the log after the writer's last commit
  std::atomic<int> copied{0};   // pages of the log in the database after the last copy
  bool restartFailing = false;  // the writer's last attempt to restart the log failed; told once
};

// Whether the copier should copy the log now. Close to its largest size the
// log is followed closely, so that the writer's own copy, which holds up
// every submission, finds little to do.
bool CopyWanted(const LogState& log) {
  const int pages = log.pages.load();
  const int copiedLast = log.copied.load();
  const int copied = pages < copiedLast ? 0 : copiedLast;  // 0: the log has started again
  const bool closeToLargest = pages >= log.limits.pagesMax - log.limits.checkpointPages;
  const int behind =
      closeToLargest ? log.limits.checkpointPages / SQLITE_CLOSE_FOLLOW_DIVISOR : log.limits.checkpointPages;
  return pages - copied >= behind && pages < log.limits.pagesMax;
}

// Copies what is left of the log into the database and waits until no
// reader needs the log, so that the writer's next transaction writes it from
// its beginning again. The copy can only finish between two transactions of
// the writer; SQLite refuses it at once while the copier copies, so it is
// tried again until the copier is done.
void RestartLog(LogState& log, sqlite3* db, const char* name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SQLITE_BUSY_TIMEOUT_MS);
  int result;
  while ((result = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr)) == SQLITE_BUSY &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(SQLITE_RESTART_RETRY);
  if (result != SQLITE_OK && !log.restartFailing)
    LogStorageLine(std::string("storage error: the SQLite log cannot start again and grows past its largest size: ") +
                   sqlite3_errmsg(db) + " (further faults are not told until it starts again)");
  log.restartFailing = result != SQLITE_OK;
}

// Called by SQLite on the writer's thread after each commit.
int AfterCommit(void* state, sqlite3* db, const char* name, int pages) {
  LogState& log = *static_cast<LogState*>(state);
  log.pages.store(pages);
  if (pages >= log.limits.pagesMax) RestartLog(log, db, name);
  return SQLITE_OK;
}

// Makes sure the directory entry of a file just created survives a crash.
bool SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

sqlite3* OpenConnection(const std::string& path, Missing missing = Missing::Create) {
  sqlite3* db = nullptr;
  const int create = missing == Missing::Create ? SQLITE_OPEN_CREATE : 0;
  if (missing == Missing::Refuse && access(path.c_str(), F_OK) != 0)
    throw StoreError("no SQLite database at " + path + ": " + std::strerror(errno));
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_NOMUTEX, BufferedLogVfs()) !=
      SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("cannot open SQLite database " + path + ": " + message);
  }
  // SQLite opens a file it may not write read-only, without an error.
  if (sqlite3_db_readonly(db, "main") == 1) {
    sqlite3_close(db);
    throw StoreError("SQLite file " + path + " is read-only for this user");
  }
  sqlite3_busy_timeout(db, SQLITE_BUSY_TIMEOUT_MS);
  try {
    UseLogBuffer(db);  // every acknowledged submission is on disk: the log is synced at each commit
  } catch (const StoreError&) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

class SqliteCommitSync : public CommitSync {
 public:
  SqliteCommitSync(const std::string& path, int logFd, std::shared_ptr<LogState> log)
      : path_(path), logFd_(logFd), log_(std::move(log)), copier_(OpenConnection(path)) {
    // A connection finds the log when it first reads; until then it copies nothing.
    if (sqlite3_exec(copier_, "PRAGMA journal_mode", nullptr, nullptr, nullptr) != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(copier_);
      sqlite3_close(copier_);
      throw StoreError("SQLite: " + message);
    }
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), SQLITE_COPIER_THREAD_NAME);
      CopyLog();
    });
  }
  ~SqliteCommitSync() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(copier_);
    close(logFd_);
  }

  void Sync() override {
    if (fdatasync(logFd_) != 0) throw StoreError("cannot sync the log of " + path_ + ": " + std::strerror(errno));
    if (!CopyWanted(*log_)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wanted_ = true;
    }
    wake_.notify_one();
  }

 private:
  void CopyLog() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return wanted_ || stopping_; });
        if (stopping_) return;
        wanted_ = false;
      }
      for (int pass = 0; pass < SQLITE_COPY_PASSES_MAX; ++pass) {
        int logged = 0, copied = 0;
        const int result = sqlite3_wal_checkpoint_v2(copier_, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        if (result != SQLITE_OK) {
          if (result != SQLITE_BUSY && !failing_)
            LogStorageLine("storage error copying the log into " + path_ + ": " + sqlite3_errmsg(copier_) +
                           " (further faults are not told until a copy succeeds)");
          failing_ = failing_ || result != SQLITE_BUSY;
          break;
        }
        failing_ = false;
        log_->copied.store(copied);
        if (copied >= logged) break;
      }
    }
  }

  std::string path_;
  int logFd_;
  std::shared_ptr<LogState> log_;
  sqlite3* copier_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false, stopping_ = false;
  bool failing_ = false;  // the last copy failed; told once
};

// --- The connection ------------------------------------------------------------------------------

class SqliteDatabase : public Database {
 public:
  SqliteDatabase(const std::string& path, SqliteLogLimits limits, Missing missing)
      : path_(path), db_(OpenConnection(path, missing)) {
    log_->limits = limits;
    try {
      Execute("PRAGMA journal_mode=WAL");
      Execute("PRAGMA wal_autocheckpoint=" + std::to_string(limits.checkpointPages));
    } catch (const StoreError& e) {
      sqlite3_close(db_);
      throw StoreError("cannot use SQLite file " + path + ": " + e.what());
    }
  }
  ~SqliteDatabase() override {
    for (auto& entry : statements_) sqlite3_finalize(entry.second.statement);
    sqlite3_close(db_);
  }

  std::string Describe() const override { return "SQLite file " + path_; }

  // Needs the log open, which any statement run before has done.
  std::unique_ptr<CommitSync> DeferCommitSync() override {
    const char* logPath = sqlite3_filename_wal(sqlite3_db_filename(db_, "main"));
    const int logFd = logPath && *logPath ? open(logPath, O_RDONLY | O_CLOEXEC) : -1;
    if (logFd < 0) return nullptr;  // not in WAL mode (a database in memory): commits stay synced
    if (!SyncFolderOf(logPath)) {
      close(logFd);
      return nullptr;
    }
    std::unique_ptr<SqliteCommitSync> sync;
    try {
      sync = std::make_unique<SqliteCommitSync>(path_, logFd, log_);
    } catch (const StoreError&) {
      close(logFd);
      throw;
    }
    if (!DeferLogSyncs(db_)) return nullptr;
    sqlite3_wal_hook(db_, AfterCommit, log_.get());  // replaces the automatic copy
    return sync;
  }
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

  std::vector<std::string> TableNames() override {
    std::vector<std::string> names;
    Execute("SELECT name FROM sqlite_schema WHERE type = 'table'", [&](const SqlRow& row) { names.push_back(row[0]); });
    return names;
  }

  void CheckIntegrity() override {
    std::string damage;
    Execute("PRAGMA quick_check(1)", [&](const SqlRow& row) {
      if (row[0] != "ok") damage = row[0];
    });
    std::replace(damage.begin(), damage.end(), '\n', ' ');
    if (!damage.empty()) throw StoreError("SQLite file " + path_ + " is damaged: " + damage);
  }

  void Prepare(int id, const std::string& sql) override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
      throw StoreError("SQLite: " + std::string(sqlite3_errmsg(db_)));
    // Parameter $k is bound by its name, whatever order the text uses; the
    // names are looked up once here, as a lookup reads every name before it.
    Prepared p{statement, {}};
    for (int k = 1; k <= sqlite3_bind_parameter_count(statement); ++k)
      p.indexes.push_back(sqlite3_bind_parameter_index(statement, ("$" + std::to_string(k)).c_str()));
    statements_[id] = std::move(p);
  }

  std::vector<SqlRow> Run(int id, const std::vector<SqlValue>& params) override {
    const Prepared& prepared = statements_.at(id);
    sqlite3_stmt* statement = prepared.statement;
    sqlite3_reset(statement);
    Bind(prepared, params);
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
  struct Prepared {
    sqlite3_stmt* statement = nullptr;
    std::vector<int> indexes;  // of $1, $2, ...; 0 for one the text does not use
  };

  void Bind(const Prepared& prepared, const std::vector<SqlValue>& params) {
    for (std::size_t k = 0; k < params.size() && k < prepared.indexes.size(); ++k) {
      const int index = prepared.indexes[k];
      if (index == 0) continue;
      if (const int64_t* number = std::get_if<int64_t>(&params[k])) {
        sqlite3_bind_int64(prepared.statement, index, *number);
      } else {
        const std::string& text = std::get<std::string>(params[k]);
        sqlite3_bind_text(prepared.statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
  }

  // Runs one statement without parameters, passing each row on.
  template <class EachRow>
  void Execute(const std::string& sql, EachRow each) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw StoreError("SQLite file " + path_ + ": " + sqlite3_errmsg(db_));
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) each(ReadRow(statement));
    const std::string message = step == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) throw StoreError("SQLite file " + path_ + ": " + message);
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
  std::map<int, Prepared> statements_;
  std::shared_ptr<LogState> log_ = std::make_shared<LogState>();
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, SqliteLogLimits limits, Missing missing) {
  return std::make_unique<SqliteDatabase>(path, limits, missing);
}
