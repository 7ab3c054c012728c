// Two lantern-scores on one PostgreSQL behind a real haproxy, under a stream
// of reports: one server is killed with kill -9 and PostgreSQL restarts, and
// still every acknowledged report is stored and both servers list the same
// top five within their cache time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <set>

#include "server/score_store.h"
#include "tests/support/loopback.h"
#include "tests/support/score_server.h"

namespace {

using servertest::GameReport;
using servertest::HttpGet;
using servertest::PlayerId;
using servertest::ServerProcess;

constexpr const char* HAPROXY = "/usr/sbin/haproxy";
constexpr int CACHE_MILLISECONDS = 500;

// A loopback port free a moment ago.
int FreePort() {
  int port = -1;
  close(testsupport::BindLoopback(port));
  return port;
}

// haproxy in the foreground, balancing the two servers' ports and checking
// their health often, so that a dead one is left out at once and a request
// that meets it is sent to the other.
class Balancer {
 public:
  Balancer(const std::string& dir, int port, int first, int second) {
    const std::string config = dir + "/haproxy.cfg";
    std::ofstream(config) << "global\n  maxconn 512\n"
                          << "defaults\n  mode http\n  timeout connect 1s\n  timeout client 30s\n"
                          << "  timeout server 30s\n  retries 3\n  option redispatch\n"
                          << "frontend scores\n  bind 127.0.0.1:" << port << "\n  default_backend servers\n"
                          << "backend servers\n  balance roundrobin\n"
                          << "  option httpchk GET /api/top?difficulty=1&limit=1\n"
                          << "  server a 127.0.0.1:" << first << " check inter 200ms fall 1 rise 2\n"
                          << "  server b 127.0.0.1:" << second << " check inter 200ms fall 1 rise 2\n";
    const std::string log = dir + "/haproxy.log";
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(HAPROXY, HAPROXY, "-db", "-f", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Balancer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Waits for `done` with a generous deadline; false when it never came.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string TopFive(int port) {
  std::string json;
  return HttpGet(port, "/api/top?difficulty=1&limit=5", &json) == 200 ? json : "";
}

TEST(ScaleOut, TwoServersBehindHaproxyKeepEveryAcknowledgedReportAndAgree) {
  servertest::PostgresCluster cluster;
  ASSERT_TRUE(cluster.ok()) << cluster.error();
  const std::string database = cluster.NewDatabase();
  const std::string dir = servertest::MakeTempDir();
  const int front = FreePort(), portA = FreePort(), portB = FreePort();
  const auto start = [&](int port) {
    return std::make_unique<ServerProcess>(
        LL_SCORES_EXE, std::vector<std::string>{"--database", database, "--listen", "127.0.0.1:" + std::to_string(port),
                                                "--per-address", "0", "--per-address-connections", "0", "--cache-ms",
                                                std::to_string(CACHE_MILLISECONDS)});
  };
  std::unique_ptr<ServerProcess> a = start(portA), b = start(portB);
  ASSERT_EQ(a->port(), portA) << a->Log();
  ASSERT_EQ(b->port(), portB) << b->Log();
  Balancer balancer(dir, front, portA, portB);
  ASSERT_TRUE(WaitUntil([&] { return HttpGet(front, "/api/top?difficulty=1") == 200; }, std::chrono::seconds(30)));

  // Each report a new player with a higher score than all before it, so the
  // top five keep changing until the stream stops.
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  // Ends the stream however the test ends.
  struct Joiner {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    ~Joiner() {
      stop = true;
      for (std::thread& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } joiner{stop, senders};
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      while (!stop) {
        const int n = ++next;
        const std::string id = PlayerId(n);
        std::string body;
        if (HttpGet(front, "/Scores.php?Game=0523&Score=" + GameReport(id, "P" + std::to_string(n), n, 0, 0), &body) ==
                200 &&
            body.rfind("OnlineScores", 0) == 0) {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.insert(id);
        }
      }
    });
  }
  const auto acknowledgedMore = [&](std::size_t more) {
    std::size_t target;
    {
      std::lock_guard<std::mutex> lock(mutex);
      target = acknowledged.size() + more;
    }
    return WaitUntil(
        [&] {
          std::lock_guard<std::mutex> lock(mutex);
          return acknowledged.size() >= target;
        },
        std::chrono::seconds(60));
  };
  EXPECT_TRUE(acknowledgedMore(200)) << "before the kill";
  a->Kill9();
  EXPECT_TRUE(acknowledgedMore(200)) << "with one server";
  EXPECT_EQ(cluster.Stop(), "");
  EXPECT_EQ(cluster.Start(), "");
  EXPECT_TRUE(acknowledgedMore(200)) << "after PostgreSQL's restart";
  a = start(portA);
  ASSERT_EQ(a->port(), portA) << a->Log();
  EXPECT_TRUE(acknowledgedMore(200)) << "with both servers again";
  stop = true;
  for (std::thread& s : senders) s.join();
  const auto stopped = std::chrono::steady_clock::now();

  // Both servers list the database's top five within their cache time (and
  // the time a busy machine takes to run them).
  ScoreStore store(OpenDatabase(database));
  std::string expected;
  for (const TopEntry& e : store.Top(1, 5)) expected += e.name + " " + std::to_string(e.score) + "\n";
  const auto listed = [&](int port) {
    const std::string json = TopFive(port);
    static const std::regex entry(R"re("name":"([^"]*)","score":(\d+))re");
    std::string names;
    for (std::sregex_iterator m(json.begin(), json.end(), entry), end; m != end; ++m)
      names += (*m)[1].str() + " " + (*m)[2].str() + "\n";
    return names;
  };
  const bool agree =
      WaitUntil([&] { return listed(portA) == expected && listed(portB) == expected; }, std::chrono::seconds(20));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
  EXPECT_TRUE(agree) << "expected " << expected << "\nA: " << TopFive(portA) << "\nB: " << TopFive(portB);
  std::printf("both servers listed the same top five %lld ms after the stream stopped (cache %d ms)\n",
              static_cast<long long>(took.count()), CACHE_MILLISECONDS);

  int missing = 0;
  for (const std::string& id : acknowledged) missing += store.SubmissionCount(id) == 1 ? 0 : 1;
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged";
  EXPECT_EQ(a->Stop(), 0) << a->Log();
  EXPECT_EQ(b->Stop(), 0) << b->Log();
  std::filesystem::remove_all(dir);
}

}  // namespace
