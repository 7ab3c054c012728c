// The command line of lantern-scores: what to run and every option, with
// their defaults in one place.
#pragma once

#include <string>

#include "server/recorder.h"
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
  SubmissionLimits limits{{SCORE_CEILING_DEFAULT, SCORE_CEILING_DEFAULT, SCORE_CEILING_DEFAULT}};
  RateLimits rates{DEFAULT_PER_ADDRESS_LIMIT, DEFAULT_PER_PLAYER_LIMIT};
  int maxConnections = DEFAULT_MAX_CONNECTIONS;
  int perAddressConnections = DEFAULT_PER_ADDRESS_CONNECTIONS;  // 0: no limit
  int timeoutSeconds = DEFAULT_TIMEOUT_SECONDS;
  int cacheMilliseconds = DEFAULT_CACHE_MILLISECONDS;
  int writers = DEFAULT_WRITERS;
};

enum class Command { Serve, Hide, Show, Help };

struct CommandLine {
  Command command = Command::Serve;
  std::string playerId;  // for Hide and Show
  ServerSettings settings;
  std::string error;  // one line naming what is wrong; empty when the line is good
};

// Reads the arguments (argv[0] excluded) and the database variable.
CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();
