/*
 * Turns the server's arguments into a CommandLine and builds the usage text. Parsing first takes
 * an optional subcommand (hide, show, approve) with an optional player id, then reads each option
 * through the table from Options(): a number option writes an int field of ServerSettings within
 * its range, and any other option runs its own reader. The first unusable argument stops parsing
 * with line.error set. The usage is assembled from two templates and the option table, with every
 * @NAME@ filled in by Fill and each help text wrapped to the usage width.
 */
#include "server/settings.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#include "server/whole_number.h"

namespace {

// UsageText fills @DIFFICULTIES@ and @LIST@ here; the option lines from OptionLines go between
// this head and USAGE_TAIL.
constexpr const char* USAGE_HEAD = R"(Usage: lantern-scores [OPTIONS]             serve the score tables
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
same lists as JSON (GET /api/top?difficulty=1..@DIFFICULTIES@&limit=1..@LIST@).

Options:
)";

// UsageText fills @STOP@ here with STOP_TIME_MAX in seconds.
constexpr const char* USAGE_TAIL = R"(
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
requests in flight, within @STOP@ seconds in any case: past that it exits with
status 1 and leaves what is still unanswered.
)";

// The usage's option lines: the help starts in this column and no line is
// longer than USAGE_WIDTH.
constexpr std::size_t HELP_COLUMN = 25;
constexpr std::size_t USAGE_WIDTH = 78;
// An option's number has at most this many digits (it fits an int).
constexpr std::size_t OPTION_DIGITS_MAX = 9;

std::string Text(int64_t n) { return std::to_string(n); }

// Replaces every @NAME@ in `text`.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    // The search resumes after the inserted value, so a value that contains its own name is not
    // replaced again and the loop ends.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
      text.replace(at, name.size(), value);
  }
  return text;
}

// Splits at the last colon, so "[::1]:8080" gives host "::1" and port 8080. A leading colon
// (":8080", an empty host) is refused.
bool ReadListen(const std::string& text, ServerSettings& s) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  // Brackets are stripped only when something lies between them, so "[]" stays as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  s.listenHost = host;
  // The host is stored before the port is checked. A bad port returns false, which
  // ParseCommandLine reports as an error.
  const std::optional<int64_t> port = ReadWholeNumber(text.substr(colon + 1), 0, 65535, OPTION_DIGITS_MAX);
  if (port) s.listenPort = static_cast<int>(*port);
  return port.has_value();
}

// Three numbers, one per difficulty, separated by commas.
bool ReadPerDifficulty(const std::string& text, std::array<int64_t, SCORE_DIFFICULTIES>& out) {
  // Starts with one empty part, so "1,2,3" splits into three parts and "1,2" into two. Any count
  // other than SCORE_DIFFICULTIES is refused.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (parts.size() != SCORE_DIFFICULTIES) return false;
  // Reads into a temporary, so `out` keeps its old values when any part fails.
  std::array<int64_t, SCORE_DIFFICULTIES> read{};
  for (std::size_t d = 0; d < SCORE_DIFFICULTIES; ++d) {
    const std::optional<int64_t> n =
        ReadWholeNumber(parts[d], 0, std::numeric_limits<int64_t>::max(), SCORE_DIGITS_MAX);
    if (!n) return false;
    read[d] = *n;
  }
  out = read;
  return true;
}

// A text that may not be empty.
template <std::string ServerSettings::*field>
bool ReadText(const std::string& text, ServerSettings& s) {
  // The field is set even when the text is empty; false then makes the caller report the value as
  // unusable.
  s.*field = text;
  return !text.empty();
}

// For example, {1,2,3} gives "1,2,3", the form ReadPerDifficulty accepts.
std::string PerDifficultyText(const std::array<int64_t, SCORE_DIFFICULTIES>& values) {
  std::string text;
  for (int64_t v : values) text += (text.empty() ? "" : ",") + Text(v);
  return text;
}

// One option of the server: its flag and the name of its value in the
// usage; a number's field with its range, or the reader of any other value;
// its help, where @DEFAULT@ stands for the default (a number's is its
// field's in a ServerSettings as made).
struct Option {
  const char* flag;
  const char* value;
  // Set only for number options: it returns the int to write, and ReadOption then ignores `read`.
  int& (*field)(ServerSettings&);
  // The inclusive range that ReadWholeNumber enforces for a number option.
  int low, high;
  // Used only when `field` is null.
  bool (*read)(const std::string&, ServerSettings&);
  std::string fallback;  // the default of an option without a field, as the usage shows it
  std::string help;
};

// Built once on first use. The order here is the order of the option lines in the usage.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--listen", "HOST:PORT", nullptr, 0, 0, ReadListen,
       std::string(DEFAULT_LISTEN_HOST) + ":" + Text(DEFAULT_LISTEN_PORT),
       "address to listen on (default @DEFAULT@; port 0 takes any free port). The first line on standard error "
       "names the address actually bound."},
      {"--database", "LOCATION", nullptr, 0, 0, ReadText<&ServerSettings::database>, DEFAULT_DATABASE,
       "an SQLite file (created when missing), or a PostgreSQL URL postgresql://USER@HOST/DBNAME (or postgres://), "
       "or libpq's \"host=H dbname=D ...\"; the schema is created or migrated at start, and a damaged or read-only "
       "database stops the start (hide and show never create one). Default: $" +
           std::string(DATABASE_VARIABLE) +
           ", else @DEFAULT@ in the working folder. Keep a password out of the URL: libpq reads PGPASSWORD or "
           "~/.pgpass."},
      {"--max-score", "E,N,H", nullptr, 0, 0,
       [](const std::string& v, ServerSettings& s) { return ReadPerDifficulty(v, s.limits.scoreCeiling); },
       PerDifficultyText(DefaultScoreCeilings()),
       "highest believable best score of each difficulty (default @DEFAULT@: the most an hour of flawless play can "
       "earn); a higher one is refused"},
      {"--review-above", "E,N,H", nullptr, 0, 0,
       [](const std::string& v, ServerSettings& s) { return ReadPerDifficulty(v, s.reviewAbove); }, "none",
       "a best score above this (per difficulty; 0: no review) is stored and acknowledged but not listed until "
       "`lantern-scores approve ID` (default @DEFAULT@)"},
      {"--per-address", "N", [](ServerSettings& s) -> int& { return s.rates.perAddress; }, 0, 1000000000, nullptr, "",
       "submissions accepted in any @WINDOW@ seconds from one address (default @DEFAULT@; 0: no limit)"},
      {"--per-player", "N", [](ServerSettings& s) -> int& { return s.rates.perPlayer; }, 0, 1000000000, nullptr, "",
       "submissions accepted in any @WINDOW@ seconds for one player id (default @DEFAULT@; 0: no limit)"},
      {"--max-connections", "N", [](ServerSettings& s) -> int& { return s.maxConnections; }, 1, 1000000, nullptr, "",
       "connections open at once (default @DEFAULT@); the request of each further one gets 503, and past @REFUSED@ "
       "more a new connection is closed at once. The limit of open files is raised to fit, up to its hard limit."},
      {"--per-address-connections", "N", [](ServerSettings& s) -> int& { return s.perAddressConnections; }, 0, 1000000,
       nullptr, "",
       "connections open at once from one address (default @DEFAULT@; 0: no limit); a further one is closed at "
       "once. Behind a load balancer every connection comes from its address: set 0 there."},
      {"--timeout", "SECONDS", [](ServerSettings& s) -> int& { return s.timeoutSeconds; }, 1, 3600, nullptr, "",
       "a client that sends or reads nothing for this long is dropped (default @DEFAULT@); a new connection's first "
       "request must arrive whole within @FIRST@ seconds"},
      {"--cache-ms", "N", [](ServerSettings& s) -> int& { return s.cacheMilliseconds; }, 10, 3600000, nullptr, "",
       "the top lists are read again at least this often, for servers sharing one database (default @DEFAULT@)"},
      {"--writers", "N", [](ServerSettings& s) -> int& { return s.writers; }, 1, 64, nullptr, "",
       "database connections recording submissions (default @DEFAULT@; more may help a PostgreSQL server with many "
       "cores)"},
      {"--web-root", "DIR", nullptr, 0, 0, ReadText<&ServerSettings::webRoot>, "",
       "serve the browser version of the game that a browser build made in DIR (./play --web builds it in "
       "build-web/play) at /play/"},
  };
  return options;
}

// Exact match on the whole flag; "--flag=value" is split before this is called.
const Option* FindOption(const std::string& flag) {
  for (const Option& option : Options()) {
    if (flag == option.flag) return &option;
  }
  return nullptr;
}

// One option with its value; false when the value is unusable.
bool ReadOption(const Option& option, const std::string& value, ServerSettings& s) {
  // For example, "--per-player 5" reads 5 within 0..1000000000 into rates.perPlayer.
  if (!option.field) return option.read(value, s);
  const std::optional<int64_t> n = ReadWholeNumber(value, option.low, option.high, OPTION_DIGITS_MAX);
  if (n) option.field(s) = static_cast<int>(*n);
  return n.has_value();
}

// `words` from column `at` on, each line no longer than USAGE_WIDTH, the
// lines after the first indented to HELP_COLUMN.
std::string Wrap(const std::string& words, std::size_t at) {
  std::string out;
  std::size_t column = at;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::size_t length = end - start;
    if (column > HELP_COLUMN && column + 1 + length > USAGE_WIDTH) {
      out += "\n" + std::string(HELP_COLUMN, ' ');
      column = HELP_COLUMN;
    } else if (column > HELP_COLUMN) {
      out += ' ';
      ++column;
    }
    out.append(words, start, length);
    column += length;
    start = end + 1;
  }
  return out + "\n";
}

std::string OptionLines() {
  // Each number option's shown default is read from a default-constructed ServerSettings.
  const ServerSettings defaults;
  std::string lines;
  const auto add = [&](const std::string& flag, const std::string& help) {
    std::string head = "  " + flag;
    // The +1 keeps at least one space before the help. A longer head, such as "
    // --per-address-connections N", takes a line of its own, and the help starts on the next line
    // at HELP_COLUMN.
    if (head.size() + 1 > HELP_COLUMN) {
      lines += head + "\n";
      head.clear();
    }
    lines += head + std::string(HELP_COLUMN - head.size(), ' ');
    lines += Wrap(help, HELP_COLUMN);
  };
  for (const Option& option : Options()) {
    // A copy because `field` hands out a non-const reference.
    ServerSettings copy = defaults;
    const std::string fallback = option.field ? Text(option.field(copy)) : option.fallback;
    add(std::string(option.flag) + " " + option.value,
        Fill(option.help, {{"@DEFAULT@", fallback},
                           {"@WINDOW@", Text(RATE_WINDOW_SECONDS)},
                           {"@REFUSED@", Text(REFUSED_CONNECTIONS_MAX)},
                           {"@FIRST@", Text(FIRST_REQUEST_TIME.count())}}));
  }
  // --help and --version are not in the table; ParseCommandLine handles them before any table
  // lookup.
  add("--help", "this text");
  add("--version", "the version of lantern-scores");
  return lines;
}

}  // namespace

// Returns seconds since 1970, or -1 for unusable text. The span form has at most nine digits, so
// multiplying by 86400 stays far inside int64.
int64_t ReadTime(const std::string& text, int64_t now) {
  static const std::regex span(R"(([0-9]{1,9})([smhd]))");
  static const std::regex moment(R"(([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?Z?)");
  std::smatch m;
  if (std::regex_match(text, m, span)) {
    const int64_t unit = m[2] == "s" ? 1 : m[2] == "m" ? 60 : m[2] == "h" ? 3600 : 86400;
    // For example, "90m" with now 10000 gives 10000-5400=4600. A span reaching back before 1970 is
    // clamped to 0, not refused.
    return std::max<int64_t>(0, now - std::stoll(m[1]) * unit);
  }
  if (!std::regex_match(text, m, moment)) return -1;
  // Zero-initialized; the fields that the regex leaves out default to midnight.
  std::tm t{};
  t.tm_year = std::stoi(m[1]) - 1900;
  t.tm_mon = std::stoi(m[2]) - 1;
  t.tm_mday = std::stoi(m[3]);
  t.tm_hour = m[4].matched ? std::stoi(m[4]) : 0;
  t.tm_min = m[5].matched ? std::stoi(m[5]) : 0;
  t.tm_sec = m[6].matched ? std::stoi(m[6]) : 0;
  const std::tm asked = t;
  // timegm reads the struct as UTC and normalizes it in place, which is why the asked copy is kept
  // for the check below. Hour 24 or month 13 also carry over and are caught by that check.
  const time_t seconds = timegm(&t);
  // timegm carries an impossible date into the next month: refuse it.
  if (seconds < 0 || t.tm_mday != asked.tm_mday || t.tm_mon != asked.tm_mon || t.tm_hour != asked.tm_hour ||
      t.tm_min != asked.tm_min || t.tm_sec != asked.tm_sec)
    return -1;
  return seconds;
}

const char* UsageText() {
  // Built on the first call. The returned pointer stays valid for the whole program because the
  // string is static.
  static const std::string text =
      Fill(USAGE_HEAD, {{"@DIFFICULTIES@", Text(SCORE_DIFFICULTIES)}, {"@LIST@", Text(TOP_LIST_SIZE)}}) +
      OptionLines() + Fill(USAGE_TAIL, {{"@STOP@", Text(STOP_TIME_MAX.count())}});
  return text.c_str();
}

// argv holds only the arguments, without the program name: argv[0] is checked as the subcommand.
// The first error found is returned in line.error, and the rest is not read.
CommandLine ParseCommandLine(int argc, const char* const* argv, int64_t now) {
  CommandLine line;
  // The environment is read first, so a --database option given later overrides it.
  if (const char* database = std::getenv(DATABASE_VARIABLE); database && *database) line.settings.database = database;
  int i = 0;
  const std::string command = argc > 0 ? argv[0] : "";
  if (command == "hide" || command == "show" || command == "approve") {
    line.command = command == "hide" ? Command::Hide : command == "show" ? Command::Show : Command::Approve;
    i = 1;
    // A second word that starts with "--" is an option, so "hide --address A" has no player id.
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
    // --dry-run, --address and --since are recognized only for hide without an id. Anywhere else
    // they reach FindOption and are reported as unknown arguments.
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
    } else if ((FindOption(name) || (selects && (name == "--address" || name == "--since"))) && i + 1 < argc) {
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
      // An unusable time gives -1 and stops parsing. A span clamped to 0 is accepted.
      line.since = ReadTime(value, now);
      sinceGiven = true;
      if (line.since < 0) {
        line.error =
            "unusable value for --since: " + value + " (a UTC time such as 2026-12-17T08:30, or a span such as 90m)";
        return line;
      }
      continue;
    }
    const Option* option = FindOption(name);
    if (!option) {
      line.error = "unknown argument " + name;
      return line;
    }
    if (!ReadOption(*option, value, line.settings)) {
      // The value of --database is left out of the message, since the help allows a PostgreSQL
      // URL, which may hold a password.
      line.error = "unusable value for " + name + (name == "--database" ? "" : ": " + value);
      return line;
    }
  }
  // Serving needs no player id.
  if (line.command == Command::Serve) return line;
  if (line.command == Command::Hide && line.playerId.empty()) {
    // --dry-run alone selects nothing and is an error; an empty --address was already refused
    // above.
    if (line.address.empty() && !sinceGiven) line.error = "hide needs a player id, --address or --since";
    return line;
  }
  // Show, approve, and hide with an id need exactly USER_ID_DIGITS decimal digits.
  if (line.playerId.empty()) {
    line.error = command + " needs a player id";
  } else if (line.playerId.size() != USER_ID_DIGITS ||
             line.playerId.find_first_not_of("0123456789") != std::string::npos) {
    line.error = "a player id is " + std::to_string(USER_ID_DIGITS) + " digits";
  }
  return line;
}
