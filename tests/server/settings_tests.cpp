// The command line: defaults, every option, and one clear error for a bad one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "server/database.h"
#include "server/settings.h"

namespace {

// The vector goes in as argv with no program name in front, so the first element is read as a
// command or option, as the hide and show cases show.
CommandLine Parse(std::vector<const char*> args) {
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(Settings, DefaultsServeTheGamesAddressFromAFileHere) {
  // The variable is cleared first so that the built-in file name is what shows. It is cleared
  // again at the end so that later tests see no value from here.
  unsetenv(DATABASE_VARIABLE);
  const CommandLine line = Parse({});
  EXPECT_TRUE(line.error.empty());
  EXPECT_EQ(line.command, Command::Serve);
  EXPECT_EQ(line.settings.listenHost, "127.0.0.1");
  EXPECT_EQ(line.settings.listenPort, 8523);
  EXPECT_EQ(line.settings.database, "lantern-scores.db");
  setenv(DATABASE_VARIABLE, "postgresql://scores@db/scores", 1);
  EXPECT_EQ(Parse({}).settings.database, "postgresql://scores@db/scores");
  unsetenv(DATABASE_VARIABLE);
}

TEST(Settings, EveryOptionIsRead) {
  // "--database=x.db" checks the joined form next to the split "--option value" form used by the
  // rest.
  const CommandLine line = Parse({"--listen", "0.0.0.0:0", "--database=x.db", "--max-score", "1,2,3", "--per-address",
                                  "0", "--per-player", "4", "--max-connections", "9", "--per-address-connections", "5",
                                  "--timeout", "2", "--cache-ms", "50", "--writers", "3"});
  ASSERT_TRUE(line.error.empty()) << line.error;
  const ServerSettings& s = line.settings;
  EXPECT_EQ(s.listenHost, "0.0.0.0");
  EXPECT_EQ(s.listenPort, 0);
  EXPECT_EQ(s.database, "x.db");
  // "1,2,3" gives one ceiling per difficulty, so index 2 holds 3. A list of two values is an error
  // below.
  EXPECT_EQ(s.limits.scoreCeiling[2], 3);
  EXPECT_EQ(s.rates.perAddress, 0);
  EXPECT_EQ(s.rates.perPlayer, 4);
  EXPECT_EQ(s.maxConnections, 9);
  EXPECT_EQ(s.perAddressConnections, 5);
  EXPECT_EQ(s.timeoutSeconds, 2);
  EXPECT_EQ(s.cacheMilliseconds, 50);
  EXPECT_EQ(s.writers, 3);
  // An IPv6 host is written in brackets, and the brackets are stripped from the stored host.
  EXPECT_EQ(Parse({"--listen", "[::1]:80"}).settings.listenHost, "::1");
  EXPECT_EQ(Parse({"hide", "20140307090503042"}).command, Command::Hide);
  // Options may follow the command and its id.
  EXPECT_EQ(Parse({"show", "20140307090503042", "--database", "y.db"}).settings.database, "y.db");
  EXPECT_EQ(Parse({"--help"}).command, Command::Help);
  EXPECT_EQ(Parse({"--version"}).command, Command::Version);
  EXPECT_EQ(Parse({"--review-above", "10,0,30"}).settings.reviewAbove, (ReviewThresholds{10, 0, 30}));
  EXPECT_EQ(Parse({"approve", "20140307090503042"}).command, Command::Approve);
  // hide can pick reports by address and a start time instead of by id, and then playerId stays
  // empty.
  const CommandLine hide = Parse({"hide", "--address", "10.0.0.9", "--since", "2026-12-17T08:30Z", "--dry-run"});
  ASSERT_TRUE(hide.error.empty()) << hide.error;
  EXPECT_EQ(hide.address, "10.0.0.9");
  EXPECT_EQ(hide.since, 1797496200);
  EXPECT_TRUE(hide.dryRun);
  EXPECT_TRUE(hide.playerId.empty());
}

// The default ceilings: far below the old 100,000,000, and far above what a
// strong player scores (a few thousand points a level).
TEST(Settings, DefaultCeilingsAreWhatAnHourOfFlawlessPlayCanReach) {
  // Every difficulty's ceiling must lie strictly between 500,000 and 1,000,000.
  for (int64_t ceiling : Parse({}).settings.limits.scoreCeiling) {
    EXPECT_GT(ceiling, 500000);
    EXPECT_LT(ceiling, 1000000);
  }
}

TEST(Settings, TimesAreUtcMomentsOrSpansBackFromNow) {
  // Spans count back from this fixed now rather than from the clock, so each expected value is
  // exact.
  constexpr int64_t NOW = 1797496200;  // 2026-12-17T08:30:00Z
  const struct {
    const char* text;
    int64_t seconds;
  } cases[] = {
      {"2026-12-17T08:30:00Z", NOW},
      {"2026-12-17T08:30:00", NOW},
      {"2026-12-17 08:30", NOW},
      {"2026-12-17", NOW - 8 * 3600 - 30 * 60},
      {"45s", NOW - 45},
      {"90m", NOW - 5400},
      {"2h", NOW - 7200},
      {"1d", NOW - 86400},
      {"2026-02-30", -1},
      {"2026-12-17T25:00", -1},
      {"yesterday", -1},
      {"10", -1},
      {"2026-12-17T08:30+01:00", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadTime(c.text, NOW), c.seconds) << c.text;
}

TEST(Settings, BadArgumentsGiveOneLine) {
  // Each case breaks one rule. The cases are a listen value with no host part, a port above 65535,
  // two ceilings instead of three, a negative rate, zero writers, an unknown option and a command
  // with no target. Also an id the parser refuses, --dry-run alone, an unreadable --since,
  // --address given to show, a short review list and an option missing its value.
  const std::vector<std::vector<const char*>> bad = {{"--listen", "8523"},
                                                     {"--listen", "h:99999"},
                                                     {"--max-score", "1,2"},
                                                     {"--per-player", "-1"},
                                                     {"--writers", "0"},
                                                     {"--bogus"},
                                                     {"hide"},
                                                     {"hide", "123"},
                                                     {"hide", "--dry-run"},
                                                     {"hide", "--since", "soon"},
                                                     {"approve"},
                                                     {"show", "--address", "10.0.0.1"},
                                                     {"--review-above", "1,2"},
                                                     {"--timeout"}};
  for (const auto& args : bad) {
    const CommandLine line = Parse(args);
    EXPECT_FALSE(line.error.empty()) << args[0];
    // The error must fit on one line as well as be present.
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

// Whatever the letter case of the scheme, and libpq's own key=value form;
// a file name is an SQLite file even with an equals sign in it.
TEST(Settings, DatabaseLocationsNamePostgresqlInEveryFormLibpqTakes) {
  // The scheme is matched in any letter case, and both postgres and postgresql count. libpq's
  // key=value text counts even with spaces around '='.
  for (const char* location : {"postgresql://scores@db/scores", "POSTGRESQL://scores@db/scores", "Postgres://db/s",
                               "postgres://db", "host=/run/postgresql dbname=scores", "dbname = scores user=x"})
    EXPECT_TRUE(IsPostgresLocation(location)) << location;
  // "postgresql:" with no "//" after it is not read as a PostgreSQL address.
  for (const char* location : {"scores.db", "/var/lib/lantern-scores/scores.db", "a=b.db", "postgresql:scores.db"})
    EXPECT_FALSE(IsPostgresLocation(location)) << location;
}

}  // namespace
