// Every limit, time-out and thread name of lantern-scores in one place. Each
// entry says what it limits, why it has this value, the bound it keeps, and
// how to override it ("none": change it here and rebuild). The options'
// ranges live in the option table (settings.cpp), which prints them. The
// figures behind the tuned values are in bench/server/README.md.
//
// Sections: the options' defaults; connections and requests; the request
// log; reports; the recorder; the storage engines; stopping; thread names.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// --- The options' defaults -----------------------------------------------------------------------
// What: the values a server runs with when the command line says nothing.
// Override: the option named beside each (lantern-scores --help prints them).

constexpr const char* DEFAULT_LISTEN_HOST = "127.0.0.1";              // --listen
constexpr int DEFAULT_LISTEN_PORT = 8523;                             // --listen: the game's default score server
constexpr const char* DEFAULT_DATABASE = "lantern-scores.db";         // --database
constexpr const char* DATABASE_VARIABLE = "LANTERN_SCORES_DATABASE";  // keeps a password off the command line
constexpr int DEFAULT_PER_ADDRESS_LIMIT = 60;                         // --per-address: submissions per minute
constexpr int DEFAULT_PER_PLAYER_LIMIT = 10;                          // --per-player: submissions per minute
constexpr int DEFAULT_MAX_CONNECTIONS = 10000;                        // --max-connections
constexpr int DEFAULT_PER_ADDRESS_CONNECTIONS = 16;                   // --per-address-connections
constexpr int DEFAULT_TIMEOUT_SECONDS = 5;                            // --timeout
constexpr int DEFAULT_CACHE_MILLISECONDS = 2000;                      // --cache-ms
// --writers: connections recording submissions. Why one: SQLite has one
// writer at a time anyway, and on PostgreSQL one connection's batches grow
// with the load, while more connections make smaller batches and more
// switching between processes on a machine that shares its cores with the
// database. A database with many cores of its own may take more.
constexpr int DEFAULT_WRITERS = 1;

// --- Connections and requests --------------------------------------------------------------------

// What: connections opened beyond --max-connections whose request is
// answered 503; past these, a new connection is closed at once.
// Why: a client past the limit is told why ("server busy") rather than cut
// off, while what a flood of connections can hold stays bounded.
// Bound: the open files the process needs (see OTHER_DESCRIPTORS). Override: none.
constexpr int REFUSED_CONNECTIONS_MAX = 64;
// What: open files beside the connections: the listening socket, the event
// loop's, the database's and the standard streams, with room to spare.
// Why: the limit of open files is raised to the connections plus these.
// Override: none.
constexpr std::size_t OTHER_DESCRIPTORS = 256;
// What: the request line and headers, in bytes (past it: 414 or 431).
// Why: the game's requests and a browser's are far smaller. Override: none.
constexpr std::size_t REQUEST_HEAD_MAX = 8192;
// What: requests on one kept-alive connection, then it is closed.
// Why: so that clients spread out again over the servers behind a balancer.
// Override: none.
constexpr int KEEP_ALIVE_REQUESTS = 100;
// What: how long a new connection's first request may take to arrive whole.
// Why: a client sends its request as soon as it has connected; one that
// trickles it (slowloris) holds its place this long at most.
// Bound: --timeout, when shorter. Override: none.
constexpr std::chrono::seconds FIRST_REQUEST_TIME{3};
// What: after refusing a request, how long the server reads and drops what
// the client still sends before it closes the connection.
// Why: closing with unread bytes resets the connection, which can destroy the
// reply before the client reads it. Override: none.
constexpr std::chrono::seconds LINGER_TIME{2};
// What: the wait before accepting again after accepting failed.
// Why: the failure (out of file descriptors, most likely) leaves the
// connection queued, and an immediate try would fail at once. Override: none.
constexpr std::chrono::milliseconds ACCEPT_RETRY_DELAY{100};
// What: connections accepted in one go before other work gets its turn.
// Why: a flood from one address shares the queue with everyone else; emptying
// it in one go lets the others wait less behind the ones closed at once.
// Override: none.
constexpr int ACCEPT_BATCH = 64;

// --- The request log -----------------------------------------------------------------------------

// What: bytes of lines waiting for the log thread; past this, new lines are
// dropped and counted. Why: a reader that stops reading never holds up a
// request. Override: none.
constexpr std::size_t REQUEST_LOG_BUFFER_MAX = 1024 * 1024;
// What: how long lines gather after each write of the log thread.
// Why: waking the thread for every line cost a wake-up per request under load.
// Override: none.
constexpr std::chrono::milliseconds REQUEST_LOG_GATHER{10};
// What: at a stop, how long the log thread still tries to write what it holds.
// Why: the last lines matter, but a stalled reader must not hold up the stop.
// Override: none.
constexpr std::chrono::milliseconds REQUEST_LOG_STOP_WAIT{1000};
// What: how often a log thread waiting for its reader looks whether the
// server stops. Bound: REQUEST_LOG_STOP_WAIT. Override: none.
constexpr std::chrono::milliseconds REQUEST_LOG_STOP_CHECK{100};
// What: how long a storage fault's line waits for a stalled reader of
// standard error before it is dropped. Why: it is written by a recorder
// thread, which every submission waits for. Override: none.
constexpr std::chrono::milliseconds STORAGE_LINE_WAIT{100};

// --- Reports -------------------------------------------------------------------------------------

// What: the digits of a report's score or awards. Why: keeps every number
// inside int64. Override: none: the wire format.
constexpr int SCORE_DIGITS_MAX = 18;
// What: the highest awards count of a difficulty; awards are counts, at most
// 9 digits. Override: none (the scores' ceilings are --max-score).
constexpr int64_t AWARDS_CEILING = 999999999;

// --- The recorder --------------------------------------------------------------------------------

// What: the longest top list anyone can ask for (/api/top's limit, and the
// lists the server keeps). Override: none; the JSON error names it.
constexpr int TOP_LIST_SIZE = 100;
// What: submissions a writer records in one transaction.
// Why: one disk sync for many submissions, and a transaction short enough
// that other servers' writers are not held up long. Override: none.
constexpr std::size_t BATCH_MAX = 256;
// What: a writer whose commits the finisher syncs begins a batch no sooner
// than this after the last one began.
// Why: under a steady load it would otherwise commit every half millisecond
// or so, a few submissions each time, with a disk sync each; the disk's
// stalls grow with a busy processor. A submission arriving after a quiet
// spell is recorded at once. Override: none.
constexpr std::chrono::microseconds COMMIT_GATHER{2500};
// What: how often an idle writer wakes up.
// Why: the first writer forgets rate counts older than a minute, once a
// minute, even when no submission comes. Bound: the counts are forgotten at
// most this late. Override: none.
constexpr std::chrono::milliseconds WRITER_IDLE_WAKE{2000};
// What: tries of a transaction that lost a race with another server (a
// deadlock or serialization failure). Override: none.
constexpr int RACE_RETRIES = 3;
// What: the window of the rate limits (--per-address, --per-player).
// Override: none: the options' help speaks of 60 seconds.
constexpr int RATE_WINDOW_SECONDS = 60;
// What: a reading of the three lists that takes longer than this suggests the
// database plans the query from figures that no longer fit its tables; they
// are then updated (ScoreStore::UpdateStatistics), at most once per
// STATISTICS_INTERVAL. Override: none.
constexpr std::chrono::milliseconds TOP_LISTS_SLOW_READ{20};
constexpr std::chrono::seconds STATISTICS_INTERVAL{60};

// --- The storage engines -------------------------------------------------------------------------

// What: the most rows one PostgreSQL statement that writes carries.
// Why: every statement is a round trip, and starting one cost PostgreSQL
// more than writing a row. Bound: BATCH_MAX rows a batch. Override: none.
constexpr std::size_t ROWS_PER_STATEMENT_MAX = 256;
// What: after a failed attempt to open a lost PostgreSQL connection again,
// the next one waits this long, doubled after each failure up to the
// largest delay; calls in between fail at once.
// Why: a database that is down is not hammered with connects. Override: none.
constexpr std::chrono::milliseconds POSTGRES_RECONNECT_DELAY_FIRST{100};
constexpr std::chrono::milliseconds POSTGRES_RECONNECT_DELAY_MAX{2000};
// What: how long an attempt to connect to PostgreSQL may take, in seconds.
// Override: connect_timeout in the --database location.
constexpr const char* POSTGRES_CONNECT_TIMEOUT_SECONDS = "5";
// What: how long an SQLite writer waits for another's lock (the hide command's,
// another server's). Override: none.
constexpr int SQLITE_BUSY_TIMEOUT_MS = 5000;
// What: the SQLite write-ahead log is copied into the database file (and both
// synced) once it holds this many pages, 24 MiB at the usual 4 KiB.
// Why: SQLite's default of 1000 meant a copy every few commits under load,
// each rewriting the same index pages and adding two disk syncs to a commit.
// A server's writer leaves the copying to a copier thread, so that it never
// waits for it. Override: SqliteLogLimits (tests make it small).
constexpr int SQLITE_CHECKPOINT_PAGES = 6144;
// What: the most pages (48 MiB) the log holds before the writer waits for the
// copy, copies the last pages itself and makes the log restart.
// Why: the log restarts from its beginning only once everything in it has
// been copied while no transaction was being written, and a writer that
// never pauses gives the copier no such moment.
// Bound: this and one transaction (a batch writes a few MiB at most): the
// README promises 64 MiB. Override: SqliteLogLimits.
constexpr int SQLITE_LOG_PAGES_MAX = 2 * SQLITE_CHECKPOINT_PAGES;
// What: copies the copier makes in a row to catch up with a log the writer
// grew meanwhile. Why: so that the log can restart at the writer's next
// transaction, without the copier chasing a writer that never pauses.
// Override: none.
constexpr int SQLITE_COPY_PASSES_MAX = 4;
// What: in the last stretch before the log's largest size, a copy starts once
// this fraction of the checkpoint size is uncopied (1,024 pages by default).
// Why: the writer's own copy at the largest size holds up every submission,
// and then finds little to do. Override: none.
constexpr int SQLITE_CLOSE_FOLLOW_DIVISOR = 16;
// What: how often the writer tries again to restart the log while the
// copier holds the copy it waits for. Bound: SQLITE_BUSY_TIMEOUT_MS in all.
// Override: none.
constexpr std::chrono::milliseconds SQLITE_RESTART_RETRY{1};
// What: the most log bytes a connection buffers before it writes them.
// Why: a batch of a few dozen submissions fits; a larger one writes every
// this many bytes. Override: none.
constexpr std::size_t SQLITE_LOG_BUFFER_BYTES = std::size_t{1} << 20;

// --- Stopping ------------------------------------------------------------------------------------

// What: a stop (SIGTERM or SIGINT) that has not ended by then ends the
// process anyway, with status 1.
// Why: a database that stopped answering, or a client that reads its reply
// slowly, must not keep a service manager waiting. Override: none.
constexpr std::chrono::seconds STOP_TIME_MAX{10};
// What: how long the last lines ("stopped", "not stopped in time") wait for
// a reader of standard error. Override: none.
constexpr std::chrono::seconds LAST_LINES_WAIT{1};
// What: memory freed at the top of a thread's heap is given back to the
// system only past this much.
// Why: each request thread frees what it allocated for its request, and the C
// library's default (128 KiB) handed it back only to fault it in again for
// the next request. Override: none.
constexpr int HEAP_RELEASE_THRESHOLD = 32 * 1024 * 1024;

// --- Thread names, as process viewers show them (server/THREADS.md says what each does) ----------

constexpr const char* HTTP_THREAD_NAME = "scores-http";
constexpr const char* WRITER_THREAD_NAME = "scores-writer";
constexpr const char* FINISHER_THREAD_NAME = "scores-finisher";
constexpr const char* READER_THREAD_NAME = "scores-reader";
constexpr const char* SQLITE_COPIER_THREAD_NAME = "scores-copier";
constexpr const char* REQUEST_LOG_THREAD_NAME = "scores-log";
constexpr const char* STOP_TIMER_THREAD_NAME = "scores-stop";
