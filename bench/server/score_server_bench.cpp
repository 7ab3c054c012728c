// The score server's throughput under 64 connections: acknowledged
// submissions per second on SQLite and PostgreSQL (each a distinct, valid
// report as the game sends it), flat out and at a set rate, reads of a top
// list and of the leaderboard page per second, the latencies and the
// server's peak resident memory. Each benchmark runs its load once for
// LOAD_SECONDS; the figures are its counters. The processor time each side
// spends per answered request (the load client, the server and, on
// PostgreSQL, the database cluster) tells where the two cores go, whatever
// else the machine is running at the time.

// Index of this file:
// - A connection that waits for each reply
// - The figures of a load, and processor time
// - The load client
// - Peak memory, targets and the counters
// - The benchmarks

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "server/database.h"
#include "server/recorder.h"
#include "tests/support/score_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CONNECTIONS = 64;
constexpr double LOAD_SECONDS = 10.0;
constexpr int PREFILL_PLAYERS = 300;           // so the read benchmark's lists are full
constexpr long REPORTS_PER_CONNECTION = 2000;  // made before the clock starts: more than 10 s can use
// The submissions per second the server is meant to sustain on each engine.
constexpr int SQLITE_GOAL_RATE = 5000;
constexpr int POSTGRES_GOAL_RATE = 3000;

// The targets of one connection, made in advance so that the load client
// spends its share of the two cores on sending.
using Targets = std::vector<std::vector<std::string>>;

// --- A connection that waits for each reply ------------------------------------------------------

// One kept-alive HTTP/1.1 connection that waits for each reply (fills the
// lists before the read benchmark).
class Connection {
 public:
  explicit Connection(int port) : port_(port) {}
  ~Connection() { Close(); }

  // Sends a GET and reads the reply; returns the status, or -1.
  int Get(const std::string& target, std::string& body) {
    if (fd_ < 0 && !Open()) return -1;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      Close();
      return -1;
    }
    return Read(body);
  }

 private:
  bool Open() {
    fd_ = servertest::ConnectLoopback(port_);
    return fd_ >= 0;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buffer_.clear();
  }
  int Read(std::string& body) {
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return -1;
    }
    const std::string head = buffer_.substr(0, headEnd);
    const std::size_t at = head.find("Content-Length: ");
    const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    while (buffer_.size() < headEnd + 4 + length) {
      if (!Fill()) return -1;
    }
    body = buffer_.substr(headEnd + 4, length);
    buffer_.erase(0, headEnd + 4 + length);
    const int status = std::atoi(head.c_str() + 9);
    if (head.find("Connection: close") != std::string::npos) Close();
    return status;
  }
  bool Fill() {
    char chunk[16384];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      Close();
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int port_;
  int fd_ = -1;
  std::string buffer_;
};

// --- The figures of a load, and processor time ---------------------------------------------------

struct LoadResult {
  double perSecond = 0;
  double p50 = 0, p99 = 0;  // milliseconds
  long ok = 0, failed = 0;
  double serverCpuUs = 0, writerCpuUs = 0, clientCpuUs = 0;  // processor time per answered request
  double databaseCpuUs = 0;                                  // the same, of the PostgreSQL cluster
};

// The processor time a process or thread has used so far (user and system),
// in seconds; `stat` is its /proc stat file.
double CpuSeconds(const std::string& stat) {
  std::ifstream in(stat);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) return 0;
  // The fields after the command name, which may hold spaces, end at its ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14 || k == 15) ticks += std::stod(field);  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ProcessCpuSeconds(pid_t pid) { return CpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// The processor time of the server's threads that record submissions: they
// run one batch after another, so their time per submission bounds the rate.
double WriterCpuSeconds(pid_t pid) {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == WRITER_THREAD_NAME) seconds += CpuSeconds(task.path() / "stat");
  }
  return seconds;
}

// The processor time of a PostgreSQL cluster so far: its postmaster's and
// its processes', including those that have ended (a process that ends adds
// its time to its parent's). 0 without a cluster.
double ClusterCpuSeconds(pid_t postmaster) {
  if (postmaster <= 0) return 0;
  double ticks = 0;
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    const std::string name = process.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // not a process
    std::ifstream in(process.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) continue;
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    pid_t parent = 0;
    double used = 0;
    for (int k = 3; k <= 17 && fields >> field; ++k) {
      if (k == 4) parent = std::stoi(field);
      if (k >= 14) used += std::stod(field);  // utime, stime, cutime, cstime
    }
    if (parent == postmaster || name == std::to_string(postmaster)) ticks += used;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The postmaster of the cluster that holds `database` (a postgresql:// URL
// whose host is the cluster's folder), or -1.
pid_t Postmaster(const std::string& database) {
  const std::size_t host = database.find("host=");
  if (host == std::string::npos) return -1;
  const std::string dir = database.substr(host + 5, database.find('&', host) - host - 5);
  std::ifstream pidFile(dir + "/data/postmaster.pid");
  pid_t pid = -1;
  pidFile >> pid;
  return pid;
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// --- The load client -----------------------------------------------------------------------------

// One kept-alive connection of the load client: what it is waiting for.
struct LoadConnection {
  int fd = -1;
  std::size_t next = 0;  // the target it sends next
  std::string received;
  Clock::time_point sent;
  bool waiting = false;  // a request is in flight
};

// Connects, then makes the socket non-blocking.
int OpenLoadSocket(int port) {
  const int fd = servertest::ConnectLoopback(port);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// A whole reply at the front of `buffer`: its status and body, and its length
// (0 while incomplete).
std::size_t TakeReply(const std::string& buffer, int& status, std::string& body, bool& closes) {
  const std::size_t headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return 0;
  const std::size_t at = buffer.find("Content-Length: ");
  const std::size_t length = at == std::string::npos || at > headEnd ? 0 : std::stoul(buffer.substr(at + 16, 12));
  if (buffer.size() < headEnd + 4 + length) return 0;
  status = std::atoi(buffer.c_str() + 9);
  body.assign(buffer, headEnd + 4, length);
  const std::size_t closeAt = buffer.find("Connection: close");
  closes = closeAt != std::string::npos && closeAt < headEnd;
  return headEnd + 4 + length;
}

// CONNECTIONS connections send their targets for LOAD_SECONDS. With a rate
// of 0 each sends its next request as soon as the last is answered, so the
// server runs flat out and the latency is mostly the queue that 64
// connections make (a request waits for the 63 others). With a rate, requests
// are due at that many per second, each on the connection that has been
// free the longest (so that all of them take turns, as 64 players would, and
// none outlives the server's keep-alive time-out), and a request's latency
// counts from when it was due, so a server that falls behind is charged for
// the wait too. One thread drives all connections
// through epoll, as wrk does: a client of a thread per connection spent as
// much processor time as a fifth of the server's, on the same two cores.
LoadResult RunLoad(int port, pid_t server, const Targets& targets,
                   const std::function<bool(int, const std::string&)>& good, double rate = 0, pid_t database = -1) {
  const double serverCpuBefore = ProcessCpuSeconds(server), writerCpuBefore = WriterCpuSeconds(server),
               clientCpuBefore = OwnCpuSeconds(), databaseCpuBefore = ClusterCpuSeconds(database);
  std::vector<float> latencies;
  latencies.reserve(1000000);
  long ok = 0, failed = 0;
  const int poller = epoll_create1(EPOLL_CLOEXEC);
  std::vector<LoadConnection> connections(CONNECTIONS);
  std::deque<std::size_t> idle;  // paced connections with nothing in flight, the longest idle first
  const auto send = [&](std::size_t c, Clock::time_point due) {
    LoadConnection& lc = connections[c];
    const std::vector<std::string>& mine = targets[c];
    const std::string request = "GET " + mine[lc.next++ % mine.size()] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    lc.sent = due;
    lc.waiting = true;
    // A request is far smaller than a socket's buffer: one send takes it whole.
    for (;;) {
      if (::send(lc.fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) return;
      if (errno != EAGAIN) return;
      pollfd p{lc.fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    }
  };
  const auto ready = [&](std::size_t c) {
    if (rate > 0) {
      idle.push_back(c);
    } else {
      send(c, Clock::now());
    }
  };
  const auto connect = [&](std::size_t c) {
    LoadConnection& lc = connections[c];
    lc.fd = OpenLoadSocket(port);
    lc.received.clear();
    lc.waiting = false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = c;
    epoll_ctl(poller, EPOLL_CTL_ADD, lc.fd, &event);
  };
  const auto disconnect = [&](std::size_t c) {
    epoll_ctl(poller, EPOLL_CTL_DEL, connections[c].fd, nullptr);
    close(connections[c].fd);
  };
  for (std::size_t c = 0; c < connections.size(); ++c) {
    connect(c);
    ready(c);
  }

  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(LOAD_SECONDS));
  const Clock::duration interval =
      rate > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate))
               : Clock::duration::zero();
  Clock::time_point due = start;
  std::vector<epoll_event> events(CONNECTIONS);
  std::string body;
  char chunk[16384];
  for (Clock::time_point now = start; now < end; now = Clock::now()) {
    while (rate > 0 && !idle.empty() && due <= now) {
      send(idle.front(), due);
      idle.pop_front();
      due += interval;
    }
    const Clock::duration wait =
        rate > 0 && !idle.empty() ? std::max(Clock::duration::zero(), due - now) : std::chrono::milliseconds(100);
    const timespec timeout{0, static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count())};
    const int count = epoll_pwait2(poller, events.data(), CONNECTIONS, &timeout, nullptr);
    for (int e = 0; e < count; ++e) {
      const std::size_t c = events[static_cast<std::size_t>(e)].data.u64;
      LoadConnection& lc = connections[c];
      const ssize_t n = recv(lc.fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        if (n < 0 && errno == EAGAIN) continue;
        // The server lets a kept-alive connection go after its idle
        // time-out; one with nothing in flight keeps its place in line.
        const bool lost = lc.waiting;
        disconnect(c);
        connect(c);
        if (lost) {
          ++failed;
          ready(c);
        }
        continue;
      }
      lc.received.append(chunk, static_cast<std::size_t>(n));
      int status = 0;
      bool closes = false;
      const std::size_t taken = TakeReply(lc.received, status, body, closes);
      if (taken == 0) continue;
      latencies.push_back(std::chrono::duration<float, std::milli>(Clock::now() - lc.sent).count());
      (good(status, body) ? ok : failed)++;
      lc.received.erase(0, taken);
      lc.waiting = false;
      if (closes) {
        disconnect(c);
        connect(c);
      }
      ready(c);
    }
  }
  for (LoadConnection& lc : connections) close(lc.fd);
  close(poller);

  const double serverCpu = ProcessCpuSeconds(server) - serverCpuBefore,
               writerCpu = WriterCpuSeconds(server) - writerCpuBefore, clientCpu = OwnCpuSeconds() - clientCpuBefore,
               databaseCpu = ClusterCpuSeconds(database) - databaseCpuBefore;
  std::sort(latencies.begin(), latencies.end());
  LoadResult r;
  r.ok = ok;
  r.failed = failed;
  r.perSecond = static_cast<double>(ok) / LOAD_SECONDS;
  const double answered = static_cast<double>(std::max(1L, r.ok + r.failed));
  r.serverCpuUs = serverCpu * 1e6 / answered;
  r.writerCpuUs = writerCpu * 1e6 / answered;
  r.clientCpuUs = clientCpu * 1e6 / answered;
  r.databaseCpuUs = databaseCpu * 1e6 / answered;
  if (!latencies.empty()) {
    r.p50 = latencies[latencies.size() / 2];
    r.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
  return r;
}

// --- Peak memory, targets and the counters -------------------------------------------------------

// The peak resident memory of a process, in megabytes.
double PeakResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

std::string Id(long n) {
  std::string id = std::to_string(n);
  return std::string(17 - id.size(), '0') + id;
}

std::string SubmissionTarget(int thread, long n) {
  const long player = 1 + thread * 10000000L + n;
  return "/Scores.php?Game=0523&Score=" + servertest::GameReport(Id(player), "Bench " + std::to_string(thread),
                                                                 10 + (player * 7919) % 50000,
                                                                 player % 3 ? 0 : 100 + player % 999, 0);
}

Targets MakeTargets(const std::function<std::string(int, long)>& target, long perConnection) {
  Targets targets(CONNECTIONS);
  for (int t = 0; t < CONNECTIONS; ++t) {
    for (long n = 0; n < perConnection; ++n) targets[static_cast<std::size_t>(t)].push_back(target(t, n));
  }
  return targets;
}

bool Acknowledged(int status, const std::string& body) { return status == 200 && body.rfind("OnlineScores", 0) == 0; }

void Report(benchmark::State& state, const LoadResult& r, pid_t server) {
  state.SetIterationTime(LOAD_SECONDS);
  state.counters["per_second"] = r.perSecond;
  state.counters["p50_ms"] = r.p50;
  state.counters["p99_ms"] = r.p99;
  state.counters["failed"] = static_cast<double>(r.failed);
  state.counters["server_cpu_us"] = r.serverCpuUs;
  state.counters["writer_cpu_us"] = r.writerCpuUs;
  state.counters["client_cpu_us"] = r.clientCpuUs;
  if (r.databaseCpuUs > 0) state.counters["database_cpu_us"] = r.databaseCpuUs;
  state.counters["server_peak_rss_mb"] = PeakResidentMb(server);
}

// --- The benchmarks ------------------------------------------------------------------------------

// Every report comes from 127.0.0.1 here, so the per-address limits are off;
// the per-player limit stays on.
void Submissions(benchmark::State& state, const std::string& database) {
  servertest::ServerProcess server(LL_SCORES_EXE,
                                   {"--database", database, "--per-address", "0", "--per-address-connections", "0"});
  if (server.port() < 0) return state.SkipWithError("lantern-scores did not start");
  const Targets targets = MakeTargets(SubmissionTarget, REPORTS_PER_CONNECTION);
  const double rate = static_cast<double>(state.range(0));
  const pid_t postmaster = Postmaster(database);
  for (auto _ : state)
    Report(state, RunLoad(server.port(), server.pid(), targets, Acknowledged, rate, postmaster), server.pid());
}

void BM_SubmissionsSqlite(benchmark::State& state) {
  const std::string dir = servertest::MakeTempDir();
  Submissions(state, dir + "/scores.db");
  std::filesystem::remove_all(dir);
}

// A PostgreSQL that has run for a while writes its log into files it made
// before and recycled at a checkpoint. A new cluster makes and zero-fills a
// 16 MB file every few seconds of this load instead, and the commit that
// needs it waits 20 to 40 ms. The benchmark measures the score server, so it
// first writes and checkpoints enough log for the cluster to have files to
// recycle: the state of a database server that has been up for a while.
void RecycleLogFiles(const std::string& database) {
  const std::unique_ptr<Database> db = OpenDatabase(database);
  db->Execute("CREATE TABLE ballast AS SELECT g, repeat('x', 200) AS filler FROM generate_series(1, 1000000) g");
  db->Execute("DROP TABLE ballast");
  db->Execute("CHECKPOINT");
}

void BM_SubmissionsPostgres(benchmark::State& state) {
  servertest::PostgresCluster cluster;
  if (!cluster.ok()) return state.SkipWithError(cluster.error().c_str());
  const std::string database = cluster.NewDatabase();
  RecycleLogFiles(database);
  Submissions(state, database);
}

// Reads of one target (a full top list, or the leaderboard page) from full lists.
void Reads(benchmark::State& state, const std::string& target) {
  const std::string dir = servertest::MakeTempDir();
  servertest::ServerProcess server(
      LL_SCORES_EXE, {"--database", dir + "/scores.db", "--per-address", "0", "--per-address-connections", "0"});
  if (server.port() < 0) return state.SkipWithError("lantern-scores did not start");
  Connection c(server.port());
  std::string body;
  for (long n = 0; n < PREFILL_PLAYERS; ++n) c.Get(SubmissionTarget(0, n), body);
  const Targets targets = MakeTargets([&](int, long) { return target; }, 1);
  for (auto _ : state) {
    Report(state,
           RunLoad(server.port(), server.pid(), targets, [](int status, const std::string&) { return status == 200; }),
           server.pid());
  }
  std::filesystem::remove_all(dir);
}

void BM_TopListReads(benchmark::State& state) { Reads(state, "/api/top?difficulty=1&limit=100"); }
void BM_PageReads(benchmark::State& state) { Reads(state, "/"); }

// Each submission benchmark runs flat out (due_per_second:0), then at the
// rate the server is meant to sustain with a 99th percentile under 20 ms.
BENCHMARK(BM_SubmissionsSqlite)
    ->ArgName("due_per_second")
    ->Arg(0)
    ->Arg(SQLITE_GOAL_RATE)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SubmissionsPostgres)
    ->ArgName("due_per_second")
    ->Arg(0)
    ->Arg(POSTGRES_GOAL_RATE)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_TopListReads)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PageReads)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
