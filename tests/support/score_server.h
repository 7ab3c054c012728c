// Support for tests and benchmarks of the score server: a real lantern-scores
// process on an ephemeral loopback port with its standard error collected, a
// throw-away PostgreSQL cluster, and reports made as the game makes them.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

// `exe` --listen 127.0.0.1:0 plus `args`; the constructor returns once the
// first log line named the bound port, or after a deadline with port() -1.
class ServerProcess {
 public:
  ServerProcess(const std::string& exe, std::vector<std::string> args);
  ~ServerProcess();

  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Everything written to standard error so far.
  std::string Log();
  // Waits until the log holds `text`; false at the deadline.
  bool WaitForLog(const std::string& text, std::chrono::seconds deadline = std::chrono::seconds(20));
  // Stops reading the server's standard error, so that its pipe fills, or reads it again.
  void PauseLog(bool paused);
  // SIGTERM, then waits for the exit; returns the exit status (-1 on a
  // signal, or when it had to be killed after the deadline).
  int Stop(std::chrono::seconds deadline = std::chrono::seconds(120));
  void Kill9();

 private:
  pid_t pid_ = -1;
  int port_ = -1;
  int stderr_ = -1;
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool paused_ = false;
  std::string log_;
  std::thread reader_;
};

// Sends `request` as it is on a new loopback connection; returns everything
// read until the server closes it ("" when refused).
std::string SendRaw(int port, const std::string& request);
// GET on the loopback; returns the status (-1 when the connection failed) and the body.
int HttpGet(int port, const std::string& target, std::string* body = nullptr, bool http10 = false);

// A blocking TCP connection to 127.0.0.1:port from the loopback address
// `from` (another one stands for a client on another machine), without
// Nagle's delay; -1 when refused.
int ConnectLoopback(int port, uint32_t from = INADDR_LOOPBACK);

// Runs a shell command; returns its standard output and error, and its exit
// status in `status` (-1 when it did not exit normally).
std::string RunCommand(const std::string& command, int* status);

// A PostgreSQL cluster in a temporary folder, listening only on a Unix
// socket there, run as the postgres user when the test runs as root.
class PostgresCluster {
 public:
  PostgresCluster();
  ~PostgresCluster();
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // A new empty database; returns its postgresql:// location.
  std::string NewDatabase();
  // The same database as a libpq "key=value" string.
  std::string KeyValueLocation(const std::string& url) const;
  // Stops the cluster (fast: connections are ended) and starts it again; "" or what failed.
  std::string Stop();
  std::string Start();

 private:
  std::string Run(const std::string& command);
  std::string dir_;
  std::string bin_;
  int port_ = 0;
  int databases_ = 0;
  bool ok_ = false;
  std::string error_;
};

// The cluster shared by a test program, started on first use.
PostgresCluster& SharedCluster();

std::string MakeTempDir();

// Player number n as a player id: USER_ID_DIGITS digits, zeros first.
std::string PlayerId(long n);

// A report as the game sends it: the submission text scrambled with the
// default key and escaped; `name` is padded to 13 characters.
std::string GameReport(const std::string& userId, const std::string& name, long easy, long normal, long hard);

}  // namespace servertest
