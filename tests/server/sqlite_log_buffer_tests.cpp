// The write buffer of SQLite's log, through two connections of one process
// as a server has them: what one commits, the other must read back whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/database.h"
#include "tests/support/score_server.h"

namespace {

enum Query { COUNT, SUM, CHECK };

class SqliteLogBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = servertest::MakeTempDir();
    path_ = dir_ + "/buffer.db";
    writer_ = OpenSqlite(path_);
    writer_->Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT NOT NULL)");
    other_ = OpenSqlite(path_);
  }
  void TearDown() override {
    writer_.reset();
    other_.reset();
    std::filesystem::remove_all(dir_);
  }

  // The row count, the sum of the keys and the integrity check, read by a
  // third connection.
  std::vector<std::string> ReadBack() {
    const std::unique_ptr<Database> reader = OpenSqlite(path_);
    reader->Prepare(COUNT, "SELECT COUNT(*) FROM t");
    reader->Prepare(SUM, "SELECT COALESCE(SUM(k), 0) FROM t");
    reader->Prepare(CHECK, "PRAGMA integrity_check");
    return {reader->Run(COUNT, {})[0][0], reader->Run(SUM, {})[0][0], reader->Run(CHECK, {})[0][0]};
  }

  std::string dir_, path_;
  std::unique_ptr<Database> writer_, other_;
};

// Each row fills most of a page, so that every commit writes several frames.
std::string Insert(int from, int to) {
  return "WITH RECURSIVE s(k) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT k + 1 FROM s WHERE k < " +
         std::to_string(to) + ") INSERT INTO t SELECT k, hex(randomblob(1500)) FROM s";
}

// A writer whose commits its commit sync makes durable still writes each
// commit's frames out before any other connection can look for them.
TEST_F(SqliteLogBuffer, EveryCommitIsInTheFileBeforeOthersReadIt) {
  const std::unique_ptr<CommitSync> sync = writer_->DeferCommitSync();
  ASSERT_NE(sync, nullptr);
  other_->Prepare(COUNT, "SELECT COUNT(*) FROM t");
  for (int n = 1; n <= 40; ++n) {
    writer_->Execute(Insert(10 * n, 10 * n + 9));
    ASSERT_EQ(other_->Run(COUNT, {})[0][0], std::to_string(10 * n)) << "after commit " << n;
  }
  sync->Sync();
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{"400", "83800", "ok"}));
}

// A transaction larger than the page cache writes frames before its commit.
// Rolled back, they must not be written later over what another
// connection committed meanwhile at the same place in the log. (With an
// empty log, the rollback reads nothing from it, which would have written
// the buffer out at once.)
TEST_F(SqliteLogBuffer, ARolledBackTransactionLeavesNothingBehind) {
  writer_->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  writer_->Execute("PRAGMA cache_size=10");
  writer_->Execute("BEGIN IMMEDIATE");
  writer_->Execute(Insert(1000, 1199));
  writer_->Execute("ROLLBACK");
  other_->Execute(Insert(1, 5));
  writer_->Execute(Insert(6, 6));
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{"6", "21", "ok"}));
}

}  // namespace
