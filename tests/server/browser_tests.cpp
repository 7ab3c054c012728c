// The leaderboard page in a real headless browser: it shows the names from
// the database, and a name made of markup shows as text and runs nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "server/score_store.h"
#include "tests/support/score_server.h"

namespace {

// The title the server sends; finding it unchanged in the DOM shows that no injected script
// rewrote it.
constexpr const char* TITLE = "Lantern Lou in the Shifting Crypt: high scores";

// Runs the headless browser through the shell with its own profile directory and returns its
// standard output. Standard error is discarded, and a failed popen gives an empty string.
std::string Chromium(const std::string& profile, const std::string& args) {
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
      " --disable-sync --no-first-run --disable-default-apps --user-data-dir=" +
      profile + " " + args + " 2>/dev/null";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

TEST(Leaderboard, BrowserShowsNamesAsTextAndRunsNoMarkupFromThem) {
  const std::string dir = servertest::MakeTempDir();
  const std::string db = dir + "/scores.db";
  {
    // Names written straight into the database, past the server's own checks.
    ScoreStore store(OpenDatabase(db));
    // Builds an entry from the given id, name and score, with the score in slot 1 of best and a
    // fixed source address and receive time.
    auto entry = [](const std::string& id, const std::string& name, int64_t score) {
      ScoreEntry e;
      e.submission.userId = id;
      e.submission.name = name;
      e.submission.best[1] = {score, 0};
      e.source = "10.0.0.1";
      e.received = 1700000000;
      return e;
    };
    // Stores all three entries in one call, with the second argument passed empty.
    store.Record({entry("00000000000000001", "Ann", 900),
                  entry("00000000000000002", "<img src=x onerror=\"document.title='owned'\">", 800),
                  entry("00000000000000003", "<script>document.title='owned'</script>", 700)},
                 {});
  }
  servertest::ServerProcess server(LL_SCORES_EXE, {"--database", db});
  ASSERT_GT(server.port(), 0) << server.Log();
  // --dump-dom prints the DOM after the page has run, so anything a script changed would show up
  // in it.
  const std::string dom = Chromium(dir + "/profile", "--dump-dom " + server.base() + "/");
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;
  EXPECT_NE(dom.find(std::string("<title>") + TITLE + "</title>"), std::string::npos) << "no script ran";
  EXPECT_NE(dom.find("<td class=\"name\">Ann</td>"), std::string::npos);
  // The markup must appear escaped, as text inside the cell.
  EXPECT_NE(dom.find("&lt;img src=x onerror=\"document.title='owned'\"&gt;"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;script&gt;document.title='owned'&lt;/script&gt;"), std::string::npos);
  // No img element may exist, and the title must not end in the injected text.
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_EQ(dom.find("owned</title>"), std::string::npos);
  // The fixed receive time must appear on the page as a date.
  EXPECT_NE(dom.find("2023-11-14"), std::string::npos) << "the date of the score";

  // A phone-sized screenshot for a person to look at.
  const std::string shot = dir + "/phone.png";
  Chromium(dir + "/profile", "--screenshot=" + shot + " --window-size=390,844 " + server.base() + "/");
  EXPECT_TRUE(std::filesystem::exists(shot));
  // Setting LL_KEEP_SCREENSHOT to a path keeps a copy of the screenshot before the temporary
  // directory is removed.
  if (const char* keep = std::getenv("LL_KEEP_SCREENSHOT"))
    std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(dir);
}

}  // namespace
