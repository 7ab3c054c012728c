// The rule the SQLite log buffer rests on: a writer whose commits are made
// durable by its commit sync skips the syncs of its commits, never those of
// a copy of the log into the database. The buffer tells the two apart by the
// sync flags SQLite passes, a detail SQLite does not document; this program
// puts a counting layer under it, between it and the disk, and shows which
// syncs reach the disk. It has a program of its own because that layer must
// be SQLite's default before the buffer is first used.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "server/database.h"
#include "tests/support/score_server.h"

namespace {

// What reached the disk, in order: a write or sync of the log or the database
// file, or a mark the test set.
enum class Event { LogWrite, LogSync, DatabaseWrite, DatabaseSync, CopyBegins, CopyEnds };

std::mutex g_mutex;
std::vector<Event> g_events;
void Record(Event e) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_events.push_back(e);
}

// The counting layer opens each file through SQLite's own and keeps which
// file it is, and the own layer's methods for it (the log's differ from the
// database's), in a few bytes after the own layer's file object.
sqlite3_vfs* g_disk = nullptr;
sqlite3_vfs g_counting;
std::map<const sqlite3_io_methods*, sqlite3_io_methods> g_countingMethods;  // by the own layer's
enum Kind { LOG, DATABASE };
struct Counted {
  Kind kind;
  const sqlite3_io_methods* disk;
};

Counted& Of(sqlite3_file* file) {
  return *reinterpret_cast<Counted*>(reinterpret_cast<char*>(file) + g_disk->szOsFile);
}

int CountedWrite(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset) {
  Record(Of(file).kind == LOG ? Event::LogWrite : Event::DatabaseWrite);
  return Of(file).disk->xWrite(file, from, amount, offset);
}
int CountedSync(sqlite3_file* file, int flags) {
  Record(Of(file).kind == LOG ? Event::LogSync : Event::DatabaseSync);
  return Of(file).disk->xSync(file, flags);
}

int CountingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  const int result = g_disk->xOpen(g_disk, name, file, flags, outFlags);
  if (result != SQLITE_OK || !file->pMethods || !(flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_DB))) return result;
  std::lock_guard<std::mutex> lock(g_mutex);
  Of(file) = {(flags & SQLITE_OPEN_WAL) ? LOG : DATABASE, file->pMethods};
  auto [wrapped, made] = g_countingMethods.try_emplace(file->pMethods, *file->pMethods);
  if (made) {
    wrapped->second.xWrite = CountedWrite;
    wrapped->second.xSync = CountedSync;
  }
  file->pMethods = &wrapped->second;
  return SQLITE_OK;
}

bool RegisterCounting() {
  g_disk = sqlite3_vfs_find(nullptr);
  g_counting = *g_disk;
  g_counting.pNext = nullptr;
  g_counting.zName = "counting";
  g_counting.szOsFile = g_disk->szOsFile + static_cast<int>(sizeof(Counted));
  g_counting.xOpen = CountingOpen;
  return sqlite3_vfs_register(&g_counting, 1) == SQLITE_OK;
}
const bool g_registered = RegisterCounting();  // before any test opens a database

std::string Insert(int from, int to) {
  return "WITH RECURSIVE s(k) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT k + 1 FROM s WHERE k < " +
         std::to_string(to) + ") INSERT INTO t SELECT k, hex(randomblob(1500)) FROM s";
}

// The writer copies its log into the database itself, as a server's writer
// does once the log reaches its largest size; the copier is kept idle by a
// checkpoint size the test never reaches, so every event comes from the
// test's thread in order.
TEST(SqliteLogSyncs, ACommitsSyncIsLeftToTheCommitSyncButEveryCopysSyncReachesTheDisk) {
  ASSERT_TRUE(g_registered);
  const std::string dir = servertest::MakeTempDir();
  const std::unique_ptr<Database> writer = OpenSqlite(dir + "/syncs.db", {1 << 30, 1 << 30});
  writer->Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT NOT NULL)");
  const std::unique_ptr<CommitSync> sync = writer->DeferCommitSync();
  ASSERT_NE(sync, nullptr);
  constexpr int COPIES = 5, COMMITS_PER_COPY = 20;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.clear();
  }
  for (int copy = 0, k = 0; copy < COPIES; ++copy) {
    for (int c = 0; c < COMMITS_PER_COPY; ++c, k += 4) writer->Execute(Insert(k, k + 3));
    Record(Event::CopyBegins);
    writer->Execute("PRAGMA wal_checkpoint(RESTART)");
    Record(Event::CopyEnds);
  }
  sync->Sync();

  std::lock_guard<std::mutex> lock(g_mutex);
  int copies = 0, logSyncsOfCommits = 0;
  for (std::size_t i = 0; i < g_events.size(); ++i) {
    if (g_events[i] == Event::LogSync) ++logSyncsOfCommits;
    if (g_events[i] != Event::CopyBegins) continue;
    ++copies;
    std::size_t end = i;
    while (g_events[end] != Event::CopyEnds) ++end;
    const std::vector<Event> copy(g_events.begin() + static_cast<std::ptrdiff_t>(i),
                                  g_events.begin() + static_cast<std::ptrdiff_t>(end));
    const auto firstWrite = std::find(copy.begin(), copy.end(), Event::DatabaseWrite);
    const auto lastWrite = std::find(copy.rbegin(), copy.rend(), Event::DatabaseWrite);
    ASSERT_NE(firstWrite, copy.end()) << "copy " << copies << " wrote nothing into the database";
    EXPECT_NE(std::find(copy.begin(), firstWrite, Event::LogSync), firstWrite)
        << "copy " << copies << " wrote the database before the log it copies was on disk";
    EXPECT_NE(std::find(copy.rbegin(), lastWrite, Event::DatabaseSync), lastWrite)
        << "copy " << copies << " did not sync the database after writing it";
    i = end;
  }
  EXPECT_EQ(copies, COPIES);
  // Each restarted log's first commit syncs its new header; no other commit syncs.
  EXPECT_LE(logSyncsOfCommits, COPIES + 1) << "of " << COPIES * COMMITS_PER_COPY << " commits";
  std::filesystem::remove_all(dir);
}

}  // namespace
