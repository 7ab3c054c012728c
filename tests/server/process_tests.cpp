// The real lantern-scores process: the wire format over HTTP/1.0 and 1.1,
// refusals with their statuses, the limits against abuse, the hide command,
// a graceful stop, and no acknowledged submission lost to kill -9.

// Index of this file:
// - Reports, refusals and HEAD
// - Limits against abuse
// - Moderation from the command line
// - Stopping
// - Acknowledged submissions after kill -9
// - The help text

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>

#include "server/http_service.h"
#include "server/score_store.h"
#include "server/settings.h"
#include "tests/support/score_reference.h"
#include "tests/support/score_server.h"

namespace {

using servertest::ConnectLoopback;
using servertest::GameReport;
using servertest::HttpGet;
using servertest::PlayerId;
using servertest::RunCommand;
using servertest::SendRaw;
using servertest::ServerProcess;

// Builds the report URL the game requests. The game number defaults to the one the server accepts,
// and a test passes another one to get it refused.
std::string ScoresTarget(const std::string& report, const std::string& game = "0523") {
  return "/Scores.php?Game=" + game + "&Score=" + report;
}

// The status of the reply to `request`, or -1.
int RawStatus(int port, const std::string& request) {
  const std::string reply = SendRaw(port, request);
  // A reply that starts with "HTTP/1." has its status code at offset 9; any other reply, an empty
  // one included, gives -1.
  return reply.rfind("HTTP/1.", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1;
}

// Each test gets a fresh temporary directory for its database, removed when the test ends.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = servertest::MakeTempDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Db() const { return dir_ + "/scores.db"; }
  std::string dir_;
};

// --- Reports, refusals and HEAD ------------------------------------------------------------------

TEST_F(ProcessTest, ReferenceReportIsAnsweredOverBothHttpVersionsAndLoggedWithoutTheKey) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db()});
  ASSERT_GT(server.port(), 0) << server.Log();
  // The same report goes once over HTTP/1.0 and once over 1.1, and both must get the board reply.
  for (bool http10 : {true, false}) {
    std::string body;
    EXPECT_EQ(HttpGet(server.port(), ScoresTarget(score_reference::ESCAPED), &body, http10), 200);
    // rfind at position 0 is a prefix test.
    EXPECT_EQ(body.rfind("OnlineScores{1{Lou (Brave}{1200{", 0), 0u) << body;
  }
  std::string json;
  // Difficulty 3 must list the reference player's hard score of 55.
  EXPECT_EQ(HttpGet(server.port(), "/api/top?difficulty=3", &json), 200);
  EXPECT_NE(json.find("\"name\":\"Lou {Brave}\",\"score\":55"), std::string::npos) << json;
  // Waiting for the last request's log line keeps the stop from racing the log.
  ASSERT_TRUE(server.WaitForLog("/api/top 200"));
  // Stop ends the server and returns its exit status; 0 means it stopped cleanly, and the log is
  // complete afterwards.
  EXPECT_EQ(server.Stop(), 0);
  const std::string log = server.Log();
  EXPECT_NE(log.find("GET /Scores.php 200"), std::string::npos) << log;
  EXPECT_EQ(log.find("lantern high"), std::string::npos) << "the keyword is never logged";
  EXPECT_NE(log.find("lantern-scores: stopped"), std::string::npos);
  EXPECT_EQ(ScoreStore(OpenDatabase(Db())).SubmissionCount(score_reference::USER_ID), 1)
      << "the same report twice is stored once";
}

// The address it listens on is printed as a URL, an IPv6 one in brackets.
TEST_F(ProcessTest, AnIpv6ListenAddressIsPrintedInBrackets) {
  // Port 0 lets the system choose a free port, which is then read back from the log.
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--listen", "[::1]:0"});
  ASSERT_TRUE(server.WaitForLog("listening on http://[::1]:")) << server.Log();
  std::smatch port;
  const std::string log = server.Log();
  // Captures the port digits that follow the bracketed host.
  ASSERT_TRUE(std::regex_search(log, port, std::regex(R"(http://\[::1\]:(\d+) )"))) << log;
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  // The captured port is put into network byte order for connect.
  addr.sin6_port = htons(static_cast<uint16_t>(std::stoi(port[1])));
  addr.sin6_addr = in6addr_loopback;
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string ask = "GET /api/top?difficulty=1 HTTP/1.0\r\n\r\n";
  send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
  std::string reply;
  char buf[512];
  // The HTTP/1.0 connection closes after the reply, so reading until recv returns 0 or less gets
  // the whole reply.
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  close(fd);
  EXPECT_EQ(reply.rfind("HTTP/1.0 200", 0), 0u) << reply;
}

TEST_F(ProcessTest, RefusalsGetAStatusAndAOneLineReason) {
  // --per-player 1 allows each player one submission, and --max-score caps each of the three
  // difficulties at 100, so the cases below reach both limits.
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--per-player", "1", "--max-score", "100,100,100"});
  ASSERT_GT(server.port(), 0) << server.Log();
  const std::string good = GameReport(PlayerId(5), "Kim", 50, 0, 0);
  // The cases run in order and depend on it: the first accepts the report and the second repeats
  // it for the same player, going past the limit of one. A request with no game parameter counts
  // as a wrong game number, and an empty reason matches any body.
  struct Case {
    std::string target;
    int status;
    const char* reason;
  } cases[] = {
      {ScoresTarget(good), 200, "OnlineScores"},
      {ScoresTarget(good), 429, "too many submissions for this player"},
      {ScoresTarget(good, "0524"), 400, "wrong game number"},
      {ScoresTarget(GameReport(PlayerId(6), "Kim", 101, 0, 0)), 400, "above the ceiling"},
      {ScoresTarget("garbage"), 400, "truncated"},
      {"/Scores.php", 400, "wrong game number"},
      {"/api/top?difficulty=4", 400, R"({"error":"difficulty must be 1 to 3 and limit 1 to 100"})"},
      {"/nothing", 404, ""},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(HttpGet(server.port(), c.target, &body), c.status) << c.target;
    EXPECT_NE(body.find(c.reason), std::string::npos) << c.target << ": " << body;
    if (c.status != 200) {
      // A refusal body holds at most one newline, so its reason fits on one line.
      EXPECT_LE(std::count(body.begin(), body.end(), '\n'), 1) << body;
    }
  }
  // The refusal of the 101-point report is logged together with its difficulty.
  EXPECT_TRUE(server.WaitForLog("refused: score of difficulty 1 is above the ceiling"));
}

TEST_F(ProcessTest, HeadOfAReportIsAnsweredAsGetWouldBeAndStoresNothing) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db()});
  ASSERT_GT(server.port(), 0) << server.Log();
  // Connection: close makes the server end the connection, so SendRaw reads the whole reply.
  const auto head = [&](const std::string& target) {
    return SendRaw(server.port(), "HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  };
  const std::string accepted = head(ScoresTarget(GameReport(PlayerId(11), "Head", 40, 0, 0)));
  EXPECT_EQ(accepted.rfind("HTTP/1.1 200", 0), 0u) << accepted;
  // The reply must end right after the blank line: no body follows the head.
  EXPECT_EQ(accepted.find("\r\n\r\n") + 4, accepted.size()) << "a body after the head";
  // The head must not claim a zero length, since it has to match what a GET, which does have a
  // body, would send.
  EXPECT_EQ(accepted.find("Content-Length: 0\r\n"), std::string::npos) << accepted;
  EXPECT_EQ(head(ScoresTarget("garbage")).rfind("HTTP/1.1 400", 0), 0u);
  // The accepted HEAD is logged as not stored, and the database confirms there is no submission
  // once the server has stopped.
  EXPECT_TRUE(server.WaitForLog("not stored: HEAD, player " + PlayerId(11)));
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_EQ(ScoreStore(OpenDatabase(Db())).SubmissionCount(PlayerId(11)), 0);
}

// --- Limits against abuse ------------------------------------------------------------------------

TEST_F(ProcessTest, LimitsAgainstAbuse) {
  {
    // A one-second time-out keeps the slow-client cases below short.
    ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--timeout", "1"});
    ASSERT_GT(server.port(), 0) << server.Log();
    struct Case {
      std::string request;
      int status;
    };
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Each request breaks one limit. A request line longer than REQUEST_HEAD_MAX gives 414, an
    // oversized header 431, a GET with a body 413, a wrong protocol name 400, and POST 405.
    const Case cases[] = {
        {"GET /?" + std::string(REQUEST_HEAD_MAX, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {head + "X-Padding: " + std::string(REQUEST_HEAD_MAX, 'a') + "\r\n\r\n", 431},
        {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 413},
        {"GET / HTTQ/1.1\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
    };
    // The first 40 characters are enough to identify a failing case.
    for (const Case& c : cases) EXPECT_EQ(RawStatus(server.port(), c.request), c.status) << c.request.substr(0, 40);

    // A client that sends nothing, or half a request, is dropped after the time-out.
    for (const std::string& sent : {std::string(), head}) {
      // The first pass sends nothing and the second sends an unfinished header.
      const int fd = ConnectLoopback(server.port());
      send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
      const auto start = std::chrono::steady_clock::now();
      char c;
      // The server closes without replying, so recv sees end of stream or an error.
      EXPECT_LE(recv(fd, &c, 1, 0), 0);
      // Ten seconds leaves room above the one-second time-out while still catching a hang.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      close(fd);
    }
  }

  // One connection served: a request on the next gets 503 at once, and past
  // the refused ones a new connection is closed unanswered.
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--timeout", "60", "--max-connections", "1",
                                       "--per-address-connections", "0"});
  ASSERT_GT(server.port(), 0) << server.Log();
  // This connection takes the only place and sends nothing, and the 60-second time-out keeps it
  // there.
  std::vector<int> held{ConnectLoopback(server.port())};
  std::string body;
  // The next request is answered at once with 503 and a fixed body instead of waiting.
  EXPECT_EQ(HttpGet(server.port(), "/", &body), 503);
  EXPECT_EQ(body, "server busy\n");
  // REFUSED_CONNECTIONS_MAX more idle connections use up the 503 answers; after them a request
  // gets no reply, and HttpGet returns -1.
  for (int i = 0; i < REFUSED_CONNECTIONS_MAX; ++i) held.push_back(ConnectLoopback(server.port()));
  EXPECT_EQ(HttpGet(server.port(), "/", &body), -1);
  for (int fd : held) close(fd);
  // The 503 answers are logged like other requests.
  EXPECT_TRUE(server.WaitForLog("GET / 503"));
}

// 100 idle connections from one address would take every place of a server
// that holds 40 (and the 64 it answers 503). Past the per-address cap they
// are closed at once, and the ones held are closed when their first request
// has not come in time, long before the time-out.
TEST_F(ProcessTest, OneAddressCannotTakeEveryPlaceAndAnUnsentRequestLosesItsPlace) {
  constexpr int PER_ADDRESS = 16;
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--max-connections", "40", "--per-address-connections",
                                       std::to_string(PER_ADDRESS), "--timeout", "60"});
  ASSERT_GT(server.port(), 0) << server.Log();
  std::vector<pollfd> flood;
  // The flood comes from address INADDR_LOOPBACK + 1, so the check request made from the usual
  // address is not counted against that address's cap.
  for (int i = 0; i < 100; ++i) flood.push_back({ConnectLoopback(server.port(), INADDR_LOOPBACK + 1), POLLIN, 0});
  const auto start = std::chrono::steady_clock::now();
  // Accepted after the flood: every flood connection has been admitted or closed.
  EXPECT_EQ(HttpGet(server.port(), "/api/top?difficulty=1"), 200);
  // A poll with a zero time-out reports, without waiting, which flood sockets have already seen a
  // close.
  ASSERT_GE(poll(flood.data(), flood.size(), 0), 0);
  // At least 100 - 16 = 84 must already be closed, namely every connection beyond the per-address
  // cap.
  EXPECT_GE(std::count_if(flood.begin(), flood.end(), [](const pollfd& p) { return p.revents != 0; }),
            100 - PER_ADDRESS);
  std::size_t closed = 0;
  // Then polls in 100 ms steps, for up to 40 seconds, until the held connections are closed as
  // well; a closed socket keeps reporting readiness, so the count only grows.
  while (closed < flood.size() && std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
    poll(flood.data(), flood.size(), 100);
    closed = static_cast<std::size_t>(
        std::count_if(flood.begin(), flood.end(), [](const pollfd& p) { return p.revents != 0; }));
  }
  EXPECT_EQ(closed, flood.size()) << "still open after 40 s";
  for (const pollfd& p : flood) {
    char c;
    // Each socket must read end of stream or an error, so no flood connection received any reply
    // bytes.
    EXPECT_LE(recv(p.fd, &c, 1, MSG_DONTWAIT), 0) << "a flood connection got an answer";
    close(p.fd);
  }
}

// --- Moderation from the command line ------------------------------------------------------------

TEST_F(ProcessTest, HideCommandTakesAPlayerOffTheListsAndShowBringsThemBack) {
  // A short --cache-ms lets hide and show become visible in the listing within the polling below.
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--cache-ms", "50"});
  ASSERT_GT(server.port(), 0) << server.Log();
  ASSERT_EQ(HttpGet(server.port(), ScoresTarget(GameReport(PlayerId(7), "Hidden", 70, 0, 0))), 200);
  ASSERT_EQ(HttpGet(server.port(), ScoresTarget(GameReport(PlayerId(8), "Shown", 60, 0, 0))), 200);
  auto listed = [&](const std::string& name) {
    std::string json;
    HttpGet(server.port(), "/api/top?difficulty=1", &json);
    return json.find(name) != std::string::npos;
  };
  // Polls the listing every 25 ms, up to 400 times (10 seconds), until the presence of the hidden
  // player matches want.
  auto waitFor = [&](bool want) {
    for (int i = 0; i < 400 && listed("Hidden") != want; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return listed("Hidden") == want;
  };
  int status = 0;
  // The command runs as a separate process on the same database while the server keeps serving.
  RunCommand(std::string(LL_SCORES_EXE) + " hide " + PlayerId(7) + " --database " + Db(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(waitFor(false));
  EXPECT_TRUE(listed("Shown"));
  RunCommand(std::string(LL_SCORES_EXE) + " show " + PlayerId(7) + " --database " + Db(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(waitFor(true));
  // Hiding an id that never submitted fails with a nonzero status and a message.
  const std::string out =
      RunCommand(std::string(LL_SCORES_EXE) + " hide " + PlayerId(9) + " --database " + Db(), &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("no player with id"), std::string::npos) << out;
}

// The operator's moderation from the command line, on a running server: a
// score above the review threshold is acknowledged but listed only once
// approved; a repeated report is acknowledged and not stored; everything
// accepted from an address since a time is listed by a dry run, then hidden.
TEST_F(ProcessTest, ModerationReviewsRepeatsAndHidesByAddressAndTime) {
  // --review-above 1000,0,0 holds difficulty-1 scores above 1000 for review.
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--cache-ms", "50", "--review-above", "1000,0,0"});
  ASSERT_GT(server.port(), 0) << server.Log();
  const auto listed = [&](const std::string& name) {
    std::string json;
    HttpGet(server.port(), "/api/top?difficulty=1", &json);
    // Matches the quoted name, so one name cannot match inside another.
    return json.find("\"" + name + "\"") != std::string::npos;
  };
  const auto waitFor = [&](const std::string& name, bool want) {
    for (int i = 0; i < 400 && listed(name) != want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return listed(name) == want;
  };
  const auto run = [&](const std::string& args, int* status) {
    return RunCommand(std::string(LL_SCORES_EXE) + " " + args + " --database " + Db(), status);
  };
  std::string body;
  ASSERT_EQ(HttpGet(server.port(), ScoresTarget(GameReport(PlayerId(1), "Honest", 900, 0, 0))), 200);
  // 5000 is above the threshold, yet the game still gets its normal board reply.
  ASSERT_EQ(HttpGet(server.port(), ScoresTarget(GameReport(PlayerId(2), "Forger", 5000, 0, 0)), &body), 200);
  EXPECT_EQ(body.rfind("OnlineScores", 0), 0u) << body;
  EXPECT_TRUE(server.WaitForLog("accepted player " + PlayerId(2) + ", held for review"));
  // While held for review, the player stays off the listing until approved.
  EXPECT_FALSE(listed("Forger"));
  int status = 0;
  run("approve " + PlayerId(2), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(waitFor("Forger", true));

  // The identical report sent again is acknowledged and logged as a repeat, and only one
  // submission stays stored.
  ASSERT_EQ(HttpGet(server.port(), ScoresTarget(GameReport(PlayerId(1), "Honest", 900, 0, 0))), 200);
  EXPECT_TRUE(server.WaitForLog("accepted player " + PlayerId(1) + ", same as the last report"));
  EXPECT_EQ(ScoreStore(OpenDatabase(Db())).SubmissionCount(PlayerId(1)), 1);

  // Every report came from 127.0.0.1 within the last minutes.
  const std::string listing = run("hide --address 127.0.0.1 --since 10m --dry-run", &status);
  EXPECT_EQ(status, 0) << listing;
  EXPECT_NE(listing.find(PlayerId(1) + "  Honest"), std::string::npos) << listing;
  EXPECT_NE(listing.find(PlayerId(2) + "  Forger"), std::string::npos) << listing;
  EXPECT_NE(listing.find("2 players would be hidden (dry run"), std::string::npos) << listing;
  EXPECT_TRUE(listed("Honest") && listed("Forger"));
  // A different address, or a --since in the future, matches no one.
  EXPECT_NE(run("hide --address 10.9.9.9 --since 2020-01-01T00:00Z", &status).find("0 players hidden"),
            std::string::npos);
  EXPECT_NE(run("hide --since 2099-01-01", &status).find("0 players hidden"), std::string::npos);
  // Without --address, every report from the last ten minutes is hidden.
  EXPECT_NE(run("hide --since 10m", &status).find("2 players hidden"), std::string::npos);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(waitFor("Forger", false));
  EXPECT_FALSE(listed("Honest"));
  // A --since value that is neither a relative span nor a date is refused with a nonzero status.
  EXPECT_NE(run("hide --since yesterday", &status).find("unusable value for --since"), std::string::npos);
  EXPECT_NE(status, 0);
}

// --- Stopping ------------------------------------------------------------------------------------

// SIGTERM under a load of submissions: every submission the server took is
// answered in full before it exits (so each one in the database got its
// reply), and a kept-alive connection with nothing to ask is closed rather
// than waited for.
TEST_F(ProcessTest, StopAnswersTheSubmissionsInFlightAndClosesIdleConnections) {
  // The long time-out keeps the idle connection open, so only the stop can close it.
  ServerProcess server(LL_SCORES_EXE, {"--database", Db(), "--per-address", "0", "--timeout", "120"});
  const int port = server.port();
  ASSERT_GT(port, 0) << server.Log();
  // A kept-alive connection that gets one answer and then sends nothing; the stop must not wait
  // for it.
  const int idle = ConnectLoopback(port);
  const std::string ask = "GET /api/top?difficulty=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  send(idle, ask.data(), ask.size(), MSG_NOSIGNAL);
  char reply[4096];
  // Receiving the reply shows the request was handled and the connection is now idle.
  ASSERT_GT(recv(idle, reply, sizeof reply, 0), 0);

  std::mutex mutex;
  std::set<std::string> answered;
  int broken = 0;
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  // Four threads send reports with distinct player ids, thread t starting at t*100000+1, each on a
  // new connection.
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        const std::string id = PlayerId(t * 100000 + i + 1);
        const std::string raw = SendRaw(port, "GET " + ScoresTarget(GameReport(id, "P", i + 1, 0, 0)) +
                                                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        const std::size_t bodyAt = raw.find("\r\n\r\n");
        std::lock_guard<std::mutex> lock(mutex);
        // Only a complete 200 reply with the board body counts as answered. An empty reply, as
        // when the connection was refused or closed, counts as neither, and anything else is a
        // broken reply.
        if (raw.rfind("HTTP/1.1 200", 0) == 0 && bodyAt != std::string::npos &&
            raw.compare(bodyAt + 4, 12, "OnlineScores") == 0) {
          answered.insert(id);
        } else if (!raw.empty()) {
          ++broken;
        }
      }
    });
  }
  // Waits up to about 10 seconds for 200 answered reports, so the stop comes under load.
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (answered.size() >= 200) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto stopping = std::chrono::steady_clock::now();
  EXPECT_EQ(server.Stop(), 0) << server.Log();
  // Stopping in under 60 seconds, with a 120-second time-out, shows the idle connection was not
  // waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(60)) << "waited for the idle connection";
  // The senders stop only after the server is gone, so requests keep arriving throughout the stop.
  stop = true;
  for (auto& s : senders) s.join();
  close(idle);
  EXPECT_EQ(broken, 0) << server.Log();
  ASSERT_GE(answered.size(), 200u) << server.Log();
  const std::unique_ptr<Database> db = OpenDatabase(Db());
  // Reads every stored player id straight from the database.
  db->Prepare(1, "SELECT player_id FROM submissions");
  const std::vector<SqlRow> stored = db->Run(1, {});
  int unanswered = 0;
  // A stored submission whose sender never got a full reply counts as unanswered.
  for (const SqlRow& row : stored) unanswered += answered.count(row[0]) ? 0 : 1;
  EXPECT_EQ(unanswered, 0) << "of " << stored.size() << " stored\n" << server.Log();
}

// With nobody reading the server's standard error, requests are still
// answered, the log says how many lines it dropped once it is read again,
// and SIGTERM still ends the server.
TEST_F(ProcessTest, AStalledLogReaderHoldsUpNeitherRequestsNorTheStop) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db()});
  ASSERT_GT(server.port(), 0) << server.Log();
  // Each path is REQUEST_HEAD_MAX - 1000 long: under the head limit, so it gets 404, yet long
  // enough to fill the log quickly.
  const std::string longPath = "/" + std::string(REQUEST_HEAD_MAX - 1000, 'x');  // long lines fill the log soon
  const auto answered = [&] {
    int count = 0;
    for (int i = 0; i < 300; ++i) count += HttpGet(server.port(), longPath) == 404 ? 1 : 0;
    return count;
  };
  // Pausing stops the test from draining the server's standard error, so the pipe fills.
  server.PauseLog(true);
  // All 300 requests must be answered while the log cannot be written.
  EXPECT_EQ(answered(), 300);
  server.PauseLog(false);
  // Once read again, the log must report that lines were dropped.
  EXPECT_TRUE(server.WaitForLog("request log lines dropped: standard error was not read fast enough"));
  // Pausing again checks that the stop also works with a stalled reader.
  server.PauseLog(true);
  EXPECT_EQ(answered(), 300);
  // Only the start of the log is printed on failure.
  EXPECT_EQ(server.Stop(), 0) << server.Log().substr(0, 2000);
}

// Ctrl-C in a terminal stops the server as a service manager's SIGTERM does:
// after the requests in flight, with status 0.
TEST_F(ProcessTest, SigintStopsTheServerAsSigtermDoes) {
  ServerProcess server(LL_SCORES_EXE, {"--database", Db()});
  ASSERT_GT(server.port(), 0) << server.Log();
  ASSERT_EQ(HttpGet(server.port(), "/api/top?difficulty=1"), 200);
  kill(server.pid(), SIGINT);
  // The stopped line appearing before Stop is called shows that SIGINT alone ended the server.
  EXPECT_TRUE(server.WaitForLog("lantern-scores: stopped")) << server.Log();
  EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// --- Acknowledged submissions after kill -9 ------------------------------------------------------

// Every submission the server acknowledged is in the database after kill -9.
void AcknowledgedSurviveKill(const std::string& database) {
  auto server = std::make_unique<ServerProcess>(LL_SCORES_EXE,
                                                std::vector<std::string>{"--database", database, "--per-address", "0"});
  const int port = server->port();
  ASSERT_GT(port, 0) << server->Log();
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      // Each sender stops at the flag or after 5000 reports.
      for (int i = 0; !stop && i < 5000; ++i) {
        const std::string id = PlayerId(t * 100000 + i + 1);
        std::string body;
        // A report counts as acknowledged only with status 200 and a body that starts with the
        // board reply.
        if (HttpGet(port, ScoresTarget(GameReport(id, "P", i + 1, 0, 0)), &body) == 200 &&
            body.rfind("OnlineScores", 0) == 0) {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.insert(id);
        }
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (acknowledged.size() >= 300) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The server is killed while the senders are still sending, so none of its shutdown code runs.
  server->Kill9();
  // The flag is set only after the kill; requests made after it fail and acknowledge nothing.
  stop = true;
  for (auto& s : senders) s.join();
  ASSERT_GE(acknowledged.size(), 300u);
  ScoreStore store(OpenDatabase(database));
  int missing = 0;
  // Each acknowledged id must have exactly one stored submission.
  for (const std::string& id : acknowledged) missing += store.SubmissionCount(id) == 1 ? 0 : 1;
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged";
}

TEST_F(ProcessTest, AcknowledgedSubmissionsSurviveKill9OnSqlite) { AcknowledgedSurviveKill(Db()); }

TEST_F(ProcessTest, AcknowledgedSubmissionsSurviveKill9OnPostgres) {
  // The same check runs against a new database on a shared test cluster, and the test fails with
  // the cluster's error if it is not available.
  ASSERT_TRUE(servertest::SharedCluster().ok()) << servertest::SharedCluster().error();
  AcknowledgedSurviveKill(servertest::SharedCluster().NewDatabase());
}

// --- The help text -------------------------------------------------------------------------------

TEST_F(ProcessTest, HelpExplainsEveryOptionAndTheServerLinksNoWindowOrSound) {
  int status = 0;
  const std::string help = RunCommand(std::string(LL_SCORES_EXE) + " --help", &status);
  EXPECT_EQ(status, 0);
  // Each option and command word must appear somewhere in the help text.
  for (const char* option : {"--listen", "--database", "--max-score", "--review-above", "--per-address", "--per-player",
                             "--max-connections", "--per-address-connections", "--timeout", "--cache-ms", "--writers",
                             "hide", "show", "approve", "--address", "--since", "--dry-run", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_EQ(RunCommand(std::string(LL_SCORES_EXE) + " --version", &status), "lantern-scores 1.0\n");
  EXPECT_EQ(status, 0);
  // An unusable --listen value is refused with a nonzero status and one line naming the option and
  // the value.
  const std::string bad = RunCommand(std::string(LL_SCORES_EXE) + " --listen nowhere", &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(bad, "lantern-scores: unusable value for --listen: nowhere (see lantern-scores --help)\n");

  // ldd lists the shared libraries the binary loads; none for windowing, graphics or sound may
  // appear.
  const std::string libraries = RunCommand("ldd " + std::string(LL_SCORES_EXE), &status);
  ASSERT_EQ(status, 0);
  for (const char* forbidden : {"libglfw", "libGL", "libopenal", "libX11"})
    EXPECT_EQ(libraries.find(forbidden), std::string::npos) << forbidden;
}

}  // namespace
