// The write buffer of SQLite's write-ahead log.
//
// SQLite writes each frame of its log with two system calls, the frame's
// header and then its page: a batch of submissions makes hundreds. Every
// connection of the server opens its files through a VFS of ours that passes
// everything to SQLite's own, except that the log's writes are gathered in a
// buffer and written with one call when the transaction is synced, when the
// buffer is full, or before anything else touches the log file.
//
// SQLite syncs the log at each commit (synchronous=FULL) before it tells
// other connections about the new frames, so they always find them in the
// file. A connection whose commits are made durable by someone else (a
// server's writer and its commit sync, see DeferCommitSync) turns those
// syncs into writes of the buffer only. The system calls saved are the
// writer's, which every submission waits for (bench/server/README.md has
// the figures).
#ifndef LANTERN_SERVER_SQLITE_LOG_BUFFER_H
#define LANTERN_SERVER_SQLITE_LOG_BUFFER_H

#include <sqlite3.h>

#include <cstddef>

#include "server/limits.h"

// The name of the VFS to open connections with; registers it on first use.
// Throws StoreError when SQLite has no default VFS to stand on.
// Thread safety: any thread.
const char* BufferedLogVfs();

// Readies a connection opened with BufferedLogVfs(): its commits sync the
// log (synchronous=FULL), which writes out the buffer before other
// connections learn of the new frames, and a rollback drops what the
// transaction left in the buffer, so that it is never written over frames
// committed after it. The connection must keep synchronous=FULL. Throws
// StoreError. Thread safety: the connection's thread.
void UseLogBuffer(sqlite3* db);

// From now on, the sync of a commit only writes out the connection's
// buffer: the caller syncs the log file itself before it relies on a
// commit. The syncs of a checkpoint stay real: this sets
// checkpoint_fullfsync, which tells the two apart. False when the
// connection has no log open through the VFS. Thread safety: the
// connection's thread.
bool DeferLogSyncs(sqlite3* db);

#endif  // LANTERN_SERVER_SQLITE_LOG_BUFFER_H
