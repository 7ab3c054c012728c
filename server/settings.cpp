#include "server/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <vector>

namespace {

constexpr const char* USAGE = R"(Usage: lantern-scores [OPTIONS]             serve the score tables
       lantern-scores hide ID [OPTIONS]     hide a player from the tables
       lantern-scores hide --address A [--since TIME] [--dry-run] [OPTIONS]
       lantern-scores hide --since TIME [--dry-run] [OPTIONS]
                                            hide every player with a report
                                            accepted from address A, or at
                                            or after TIME; --dry-run lists
                                            them and hides nothing
       lantern-scores show ID [OPTIONS]     show a hidden player again
       lantern-scores approve ID [OPTIONS]  let a player's scores held for
                                            review (--review-above) into the
                                            tables

The score server of Lantern Lou in the Shifting Crypt. It takes the game's
score reports (GET /Scores.php?Game=0523&Score=...), answers with the online
top five of each difficulty, and serves a leaderboard page (GET /) and the
same lists as JSON (GET /api/top?difficulty=1..3&limit=1..100).

Options:
  --listen HOST:PORT     address to listen on (default 127.0.0.1:8523; port 0
                         takes any free port). The first line on standard
                         error names the address actually bound.
  --database LOCATION    an SQLite file (created when missing), or a
                         PostgreSQL URL postgresql://USER@HOST/DBNAME (or
                         postgres://), or libpq's "host=H dbname=D ..."; the
                         schema is created or migrated at start, and a
                         damaged or read-only database stops the start
                         (hide and show never create one). Default:
                         $LANTERN_SCORES_DATABASE, else lantern-scores.db in
                         the working folder. Keep a password out of the URL:
                         libpq reads PGPASSWORD or ~/.pgpass.
  --max-score E,N,H      highest believable best score of each difficulty
                         (default @CEILINGS@: the most an hour of
                         flawless play can earn); a higher one is refused
  --review-above E,N,H   a best score above this (per difficulty; 0: no
                         review) is stored and acknowledged but not listed
                         until `lantern-scores approve ID` (default none)
  --per-address N        submissions accepted in any 60 seconds from one
                         address (default 60; 0: no limit)
  --per-player N         submissions accepted in any 60 seconds for one
                         player id (default 10; 0: no limit)
  --max-connections N    connections open at once (default 10000); the
                         request of each further one gets 503, and past 64
                         more a new connection is closed at once. The limit
                         of open files is raised to fit, up to its hard limit.
  --per-address-connections N
                         connections open at once from one address (default
                         16; 0: no limit); a further one is closed at once.
                         Behind a load balancer every connection comes from
                         its address: set 0 there.
  --timeout SECONDS      a client that sends or reads nothing for this long
                         is dropped (default 5); a new connection's first
                         request must arrive whole within 3 seconds
  --cache-ms N           the top lists are read again at least this often,
                         for servers sharing one database (default 2000)
  --writers N            database connections recording submissions
                         (default 1; more may help a PostgreSQL server
                         with many cores)
  --web-root DIR         serve the browser version of the game that a
                         browser build made in DIR (./play --web builds it
                         in build-web/play) at /play/
  --help                 this text
  --version              the version of lantern-scores

TIME (for --since) is a moment in UTC, 2026-12-17, 2026-12-17T08:30 or
2026-12-17T08:30:00 (a trailing Z allowed), or a span back from now: a
number and s, m, h or d (90m: the last ninety minutes). Administrative
commands (hide, show, approve) never create a database.

Environment:
  LL_SCORE_KEYWORD, LL_SCORE_ALPHABET   the scrambling key shared with the
                         game; when set, set the same values for the game.

Every request is logged on standard error, one line each; when nothing
reads it fast enough, lines are dropped and their number logged later, and
requests never wait for it. SIGTERM or SIGINT stops the server after the
requests in flight, within 10 seconds in any case: past that it exits with
status 1 and leaves what is still unanswered.
)";

bool ReadInt(const std::string& text, int low, int high, int& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int value = std::atoi(text.c_str());
  if (value < low || value > high) return false;
  out = value;
  return true;
}

bool ReadListen(const std::string& text, ServerSettings& s) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  s.listenHost = host;
  return ReadInt(text.substr(colon + 1), 0, 65535, s.listenPort);
}

// Three numbers, one per difficulty, separated by commas.
bool ReadPerDifficulty(const std::string& text, std::array<int64_t, SCORE_DIFFICULTIES>& out) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (parts.size() != SCORE_DIFFICULTIES) return false;
  for (int d = 0; d < SCORE_DIFFICULTIES; ++d) {
    const std::string& p = parts[static_cast<std::size_t>(d)];
    if (p.empty() || p.size() > 18 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    out[static_cast<std::size_t>(d)] = std::stoll(p);
  }
  return true;
}

// One option with its value; false when the value is unusable.
bool ReadOption(const std::string& name, const std::string& value, ServerSettings& s) {
  if (name == "--listen") return ReadListen(value, s);
  if (name == "--database") {
    s.database = value;
    return !value.empty();
  }
  if (name == "--max-score") return ReadPerDifficulty(value, s.limits.scoreCeiling);
  if (name == "--review-above") return ReadPerDifficulty(value, s.reviewAbove);
  if (name == "--per-address") return ReadInt(value, 0, 1000000000, s.rates.perAddress);
  if (name == "--per-player") return ReadInt(value, 0, 1000000000, s.rates.perPlayer);
  if (name == "--max-connections") return ReadInt(value, 1, 1000000, s.maxConnections);
  if (name == "--per-address-connections") return ReadInt(value, 0, 1000000, s.perAddressConnections);
  if (name == "--timeout") return ReadInt(value, 1, 3600, s.timeoutSeconds);
  if (name == "--cache-ms") return ReadInt(value, 10, 3600000, s.cacheMilliseconds);
  if (name == "--writers") return ReadInt(value, 1, 64, s.writers);
  if (name == "--web-root") {
    s.webRoot = value;
    return !value.empty();
  }
  return false;
}

bool KnownOption(const std::string& name) {
  for (const char* known :
       {"--listen", "--database", "--max-score", "--review-above", "--per-address", "--per-player", "--max-connections",
        "--per-address-connections", "--timeout", "--cache-ms", "--writers", "--web-root"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

int64_t ReadTime(const std::string& text, int64_t now) {
  static const std::regex span(R"(([0-9]{1,9})([smhd]))");
  static const std::regex moment(R"(([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?Z?)");
  std::smatch m;
  if (std::regex_match(text, m, span)) {
    const int64_t unit = m[2] == "s" ? 1 : m[2] == "m" ? 60 : m[2] == "h" ? 3600 : 86400;
    return std::max<int64_t>(0, now - std::stoll(m[1]) * unit);
  }
  if (!std::regex_match(text, m, moment)) return -1;
  std::tm t{};
  t.tm_year = std::stoi(m[1]) - 1900;
  t.tm_mon = std::stoi(m[2]) - 1;
  t.tm_mday = std::stoi(m[3]);
  t.tm_hour = m[4].matched ? std::stoi(m[4]) : 0;
  t.tm_min = m[5].matched ? std::stoi(m[5]) : 0;
  t.tm_sec = m[6].matched ? std::stoi(m[6]) : 0;
  const std::tm asked = t;
  const time_t seconds = timegm(&t);
  // timegm carries an impossible date into the next month: refuse it.
  if (seconds < 0 || t.tm_mday != asked.tm_mday || t.tm_mon != asked.tm_mon || t.tm_hour != asked.tm_hour ||
      t.tm_min != asked.tm_min || t.tm_sec != asked.tm_sec)
    return -1;
  return seconds;
}

const char* UsageText() {
  static const std::string text = [] {
    std::string usage = USAGE;
    std::string ceilings;
    for (int64_t c : DefaultScoreCeilings()) ceilings += (ceilings.empty() ? "" : ",") + std::to_string(c);
    return usage.replace(usage.find("@CEILINGS@"), std::strlen("@CEILINGS@"), ceilings);
  }();
  return text.c_str();
}

CommandLine ParseCommandLine(int argc, const char* const* argv, int64_t now) {
  CommandLine line;
  if (const char* database = std::getenv(DATABASE_VARIABLE); database && *database) line.settings.database = database;
  int i = 0;
  const std::string command = argc > 0 ? argv[0] : "";
  if (command == "hide" || command == "show" || command == "approve") {
    line.command = command == "hide" ? Command::Hide : command == "show" ? Command::Show : Command::Approve;
    i = 1;
    if (argc > 1 && std::string(argv[1]).rfind("--", 0) != 0) {
      line.playerId = argv[1];
      i = 2;
    }
  }
  bool sinceGiven = false;
  for (; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      line.command = Command::Help;
      return line;
    }
    if (name == "--version") {
      line.command = Command::Version;
      return line;
    }
    const bool selects = line.command == Command::Hide && line.playerId.empty();
    if (selects && name == "--dry-run") {
      line.dryRun = true;
      continue;
    }
    std::string value;
    const std::size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    } else if ((KnownOption(name) || (selects && (name == "--address" || name == "--since"))) && i + 1 < argc) {
      value = argv[++i];
    }
    if (selects && name == "--address") {
      line.address = value;
      if (value.empty()) {
        line.error = "unusable value for --address";
        return line;
      }
      continue;
    }
    if (selects && name == "--since") {
      line.since = ReadTime(value, now);
      sinceGiven = true;
      if (line.since < 0) {
        line.error =
            "unusable value for --since: " + value + " (a UTC time such as 2026-12-17T08:30, or a span such as 90m)";
        return line;
      }
      continue;
    }
    if (!KnownOption(name)) {
      line.error = "unknown argument " + name;
      return line;
    }
    if (!ReadOption(name, value, line.settings)) {
      line.error = "unusable value for " + name + (name == "--database" ? "" : ": " + value);
      return line;
    }
  }
  if (line.command == Command::Serve) return line;
  if (line.command == Command::Hide && line.playerId.empty()) {
    if (line.address.empty() && !sinceGiven) line.error = "hide needs a player id, --address or --since";
    return line;
  }
  if (line.playerId.empty()) {
    line.error = command + " needs a player id";
  } else if (line.playerId.size() != USER_ID_DIGITS ||
             line.playerId.find_first_not_of("0123456789") != std::string::npos) {
    line.error = "a player id is 17 digits";
  }
  return line;
}
