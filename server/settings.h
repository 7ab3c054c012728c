// The command line of lantern-scores: what to run and every option, with
// their defaults in one place.
#pragma once

#include <string>

#include "server/recorder.h"
#include "server/score_ceiling.h"
#include "server/submission.h"

constexpr const char* DEFAULT_LISTEN_HOST = "127.0.0.1";
constexpr int DEFAULT_LISTEN_PORT = 8523;  // the port of the game's default score server
constexpr const char* DEFAULT_DATABASE = "lantern-scores.db";
constexpr const char* DATABASE_VARIABLE = "LANTERN_SCORES_DATABASE";  // keeps a password off the command line
constexpr int DEFAULT_PER_ADDRESS_LIMIT = 60;
constexpr int DEFAULT_PER_PLAYER_LIMIT = 10;
constexpr int DEFAULT_MAX_CONNECTIONS = 10000;
constexpr int DEFAULT_PER_ADDRESS_CONNECTIONS = 16;
constexpr int DEFAULT_TIMEOUT_SECONDS = 5;
constexpr int DEFAULT_CACHE_MILLISECONDS = 2000;
// Connections recording submissions. SQLite has one writer at a time anyway.
// On PostgreSQL one connection's batches grow with the load; on two cores
// four connections made smaller batches and more switching between
// processes, and doubled the 99th percentile. A database with many cores of
// its own may take more.
constexpr int DEFAULT_WRITERS = 1;
// Connections opened beyond --max-connections whose request is answered 503;
// past these, a new connection is closed at once.
constexpr int REFUSED_CONNECTIONS_MAX = 64;

struct ServerSettings {
  std::string listenHost = DEFAULT_LISTEN_HOST;
  int listenPort = DEFAULT_LISTEN_PORT;  // 0: any free port
  std::string database = DEFAULT_DATABASE;
  SubmissionLimits limits{DefaultScoreCeilings()};
  RateLimits rates{DEFAULT_PER_ADDRESS_LIMIT, DEFAULT_PER_PLAYER_LIMIT};
  ReviewThresholds reviewAbove{};  // none
  int maxConnections = DEFAULT_MAX_CONNECTIONS;
  int perAddressConnections = DEFAULT_PER_ADDRESS_CONNECTIONS;  // 0: no limit
  int timeoutSeconds = DEFAULT_TIMEOUT_SECONDS;
  int cacheMilliseconds = DEFAULT_CACHE_MILLISECONDS;
  int writers = DEFAULT_WRITERS;
  std::string webRoot;  // the browser version's folder, served at /play/; empty: none
};

enum class Command { Serve, Hide, Show, Approve, Help, Version };

struct CommandLine {
  Command command = Command::Serve;
  std::string playerId;  // for Show and Approve, and Hide of one player
  // Hide without a player id: everything accepted from this address (any
  // when empty) at or after this time (seconds since 1970, 0 when not given).
  std::string address;
  int64_t since = 0;
  bool dryRun = false;  // list what Hide would hide, and hide nothing
  ServerSettings settings;
  std::string error;  // one line naming what is wrong; empty when the line is good
};

// Reads the arguments (argv[0] excluded) and the database variable. `now`
// (seconds since 1970) is what a relative --since counts back from.
CommandLine ParseCommandLine(int argc, const char* const* argv, int64_t now = 0);
// A time as --since takes it: YYYY-MM-DD, YYYY-MM-DDTHH:MM or
// YYYY-MM-DDTHH:MM:SS in UTC (a trailing Z allowed, a space for the T), or
// a span back from `now`: a number and s, m, h or d. -1 when unreadable.
int64_t ReadTime(const std::string& text, int64_t now);
const char* UsageText();
