// The command line of lantern-scores: what to run and every option, with
// their defaults in one place.
#pragma once

#include <string>

#include "server/limits.h"
#include "server/recorder.h"
#include "server/score_ceiling.h"
#include "server/submission.h"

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
// Thread safety: any thread (it reads the environment).
CommandLine ParseCommandLine(int argc, const char* const* argv, int64_t now = 0);
// A time as --since takes it: YYYY-MM-DD, YYYY-MM-DDTHH:MM or
// YYYY-MM-DDTHH:MM:SS in UTC (a trailing Z allowed, a space for the T), or
// a span back from `now`: a number and s, m, h or d. -1 when unreadable.
// Thread safety: any thread.
int64_t ReadTime(const std::string& text, int64_t now);
// What --help prints, made from the option table. Thread safety: any thread.
const char* UsageText();
