// The score server's throughput under 64 connections: acknowledged
// submissions per second on SQLite and PostgreSQL (each a distinct, valid
// report as the game sends it), top-list reads per second, the latencies and
// the server's peak resident memory. Each benchmark runs its load once for
// LOAD_SECONDS; the figures are its counters. The processor time each side
// spends per answered request tells where the two cores go, whatever else
// the machine is running at the time.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "server/recorder.h"
#include "tests/support/score_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CONNECTIONS = 64;
constexpr double LOAD_SECONDS = 10.0;
constexpr int PREFILL_PLAYERS = 300;           // so the read benchmark's lists are full
constexpr long REPORTS_PER_CONNECTION = 2000;  // made before the clock starts: more than 10 s can use

// The targets of one connection, made in advance so that the load client
// spends its share of the two cores on sending.
using Targets = std::vector<std::vector<std::string>>;

// One kept-alive HTTP/1.1 connection.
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
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
    Close();
    return false;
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

struct LoadResult {
  double perSecond = 0;
  double p50 = 0, p99 = 0;  // milliseconds
  long ok = 0, failed = 0;
  double serverCpuUs = 0, writerCpuUs = 0, clientCpuUs = 0;  // processor time per answered request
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

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CONNECTIONS threads each send their targets back to back for LOAD_SECONDS.
LoadResult RunLoad(int port, pid_t server, const Targets& targets,
                   const std::function<bool(int, const std::string&)>& good) {
  const double serverCpuBefore = ProcessCpuSeconds(server), writerCpuBefore = WriterCpuSeconds(server),
               clientCpuBefore = OwnCpuSeconds();
  std::vector<std::vector<float>> latencies(CONNECTIONS);
  std::atomic<long> ok{0}, failed{0};
  const Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(LOAD_SECONDS));
  std::vector<std::thread> threads;
  for (int t = 0; t < CONNECTIONS; ++t) {
    threads.emplace_back([&, t] {
      Connection c(port);
      std::string body;
      const std::vector<std::string>& mine = targets[static_cast<std::size_t>(t)];
      for (std::size_t n = 0; Clock::now() < end; ++n) {
        const std::string& path = mine[n % mine.size()];
        const Clock::time_point start = Clock::now();
        const int status = c.Get(path, body);
        latencies[static_cast<std::size_t>(t)].push_back(
            std::chrono::duration<float, std::milli>(Clock::now() - start).count());
        (good(status, body) ? ok : failed)++;
      }
    });
  }
  for (auto& t : threads) t.join();
  const double serverCpu = ProcessCpuSeconds(server) - serverCpuBefore,
               writerCpu = WriterCpuSeconds(server) - writerCpuBefore, clientCpu = OwnCpuSeconds() - clientCpuBefore;
  std::vector<float> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  LoadResult r;
  r.ok = ok;
  r.failed = failed;
  r.perSecond = static_cast<double>(ok) / LOAD_SECONDS;
  const double answered = static_cast<double>(std::max(1L, r.ok + r.failed));
  r.serverCpuUs = serverCpu * 1e6 / answered;
  r.writerCpuUs = writerCpu * 1e6 / answered;
  r.clientCpuUs = clientCpu * 1e6 / answered;
  if (!all.empty()) {
    r.p50 = all[all.size() / 2];
    r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return r;
}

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
  state.counters["server_peak_rss_mb"] = PeakResidentMb(server);
}

// Every report comes from 127.0.0.1 here, so the per-address limit is off;
// the per-player limit stays on.
void Submissions(benchmark::State& state, const std::string& database) {
  servertest::ServerProcess server(LL_SCORES_EXE, {"--database", database, "--per-address", "0"});
  if (server.port() < 0) return state.SkipWithError("lantern-scores did not start");
  const Targets targets = MakeTargets(SubmissionTarget, REPORTS_PER_CONNECTION);
  for (auto _ : state) Report(state, RunLoad(server.port(), server.pid(), targets, Acknowledged), server.pid());
}

void BM_SubmissionsSqlite(benchmark::State& state) {
  const std::string dir = servertest::MakeTempDir();
  Submissions(state, dir + "/scores.db");
  std::filesystem::remove_all(dir);
}

void BM_SubmissionsPostgres(benchmark::State& state) {
  servertest::PostgresCluster cluster;
  if (!cluster.ok()) return state.SkipWithError(cluster.error().c_str());
  Submissions(state, cluster.NewDatabase());
}

void BM_TopListReads(benchmark::State& state) {
  const std::string dir = servertest::MakeTempDir();
  servertest::ServerProcess server(LL_SCORES_EXE, {"--database", dir + "/scores.db", "--per-address", "0"});
  if (server.port() < 0) return state.SkipWithError("lantern-scores did not start");
  Connection c(server.port());
  std::string body;
  for (long n = 0; n < PREFILL_PLAYERS; ++n) c.Get(SubmissionTarget(0, n), body);
  const Targets targets = MakeTargets([](int, long) { return std::string("/api/top?difficulty=1&limit=100"); }, 1);
  for (auto _ : state) {
    Report(state,
           RunLoad(server.port(), server.pid(), targets, [](int status, const std::string&) { return status == 200; }),
           server.pid());
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_SubmissionsSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SubmissionsPostgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TopListReads)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
