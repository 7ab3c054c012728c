/*
 * Starts the score server as a child process listening on a system-chosen loopback port. A
 * background thread copies the child's stderr into a log, where the port is found. Raw HTTP
 * requests go over loopback sockets, and score reports are scrambled and escaped as the game does.
 * A private PostgreSQL cluster is reachable only through a socket file in a temporary folder.
 * PauseLog can stall the log reader, so Stop and Kill9 resume it before joining. SharedCluster
 * builds one cluster for the process, and NewDatabase hands out a fresh database per call.
 */
#include "tests/support/score_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "scores/scramble.h"
#include "scores/wire.h"

namespace servertest {

namespace {

constexpr const char* POSTGRES_BIN = "/usr/lib/postgresql/15/bin";
constexpr int POSTGRES_PORT = 5432;  // names the socket file only: the cluster listens on no TCP port

}  // namespace

std::string MakeTempDir() {
  // mkdtemp replaces the X's in place and creates the folder with owner-only permissions; failure
  // gives "".
  char pattern[] = "/tmp/lantern-scores-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "";
}

// Pads with leading zeros to USER_ID_DIGITS, so 42 becomes fifteen zeros followed by "42".
std::string PlayerId(long n) {
  const std::string digits = std::to_string(n);
  return std::string(USER_ID_DIGITS - digits.size(), '0') + digits;
}

std::string GameReport(const std::string& userId, const std::string& name, long easy, long normal, long hard) {
  std::string padded = name;
  // resize both pads with blanks and cuts longer names to the fixed length.
  padded.resize(PLAYER_NAME_LENGTH, ' ');
  // The numbers 1, 2 and 3 fill the awards slot after each score.
  const std::string text = userId + "{" + padded + "{0523{0001{0000{" + std::to_string(easy) + "{1{" +
                           std::to_string(normal) + "{2{" + std::to_string(hard) + "{3{KESH{";
  // The table is filled from the key's keyword and the game number before scrambling, matching the
  // game's order of steps.
  const ScoreKey key = ReadScoreKey();
  ScrambleTable table{};
  FillScrambleTable(table, key.keyword, LANTERN_GAME_NUMBER, key.size);
  // Each byte widens to one UTF-16 unit, and the narrowing copy below truncates each unit back to
  // a byte.
  const std::u16string escaped =
      EscapeScoreText(ScrambleText(std::u16string(text.begin(), text.end()), table, key.first, key.size));
  return std::string(escaped.begin(), escaped.end());
}

// --- ServerProcess -------------------------------------------------------------------------------

ServerProcess::ServerProcess(const std::string& exe, std::vector<std::string> args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  args.insert(args.begin(), {exe, "--listen", "127.0.0.1:0"});
  pid_ = fork();
  if (pid_ == 0) {
    // In the child, stderr becomes the pipe's write end; both pipe descriptors are then closed
    // since only the duplicate is needed.
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the destructors and atexit handlers inherited
    // from the test process.
    _exit(127);
  }
  // The parent drops its write end so the reader sees end of file once the child's copies close.
  close(pipeFds[1]);
  stderr_ = pipeFds[0];
  // After each chunk the reader waits while paused_ is set. Pausing therefore stops draining the
  // pipe, and once the pipe fills, the server's writes to stderr block.
  reader_ = std::thread([this] {
    char buf[4096];
    ssize_t n;
    while ((n = read(stderr_, buf, sizeof buf)) > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      log_.append(buf, static_cast<std::size_t>(n));
      resumed_.wait(lock, [this] { return !paused_; });
    }
  });
  // If the line never appears, port_ keeps its initial value; tests treat a port above 0 as
  // started.
  if (!WaitForLog("listening on http://")) return;
  std::smatch m;
  const std::string log = Log();
  if (std::regex_search(log, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) port_ = std::stoi(m[1]);
}

ServerProcess::~ServerProcess() {
  // Kill9 resumes and joins the reader, so the descriptor is closed only after nothing reads it.
  if (pid_ > 0) Kill9();
  if (reader_.joinable()) reader_.join();
  if (stderr_ >= 0) close(stderr_);
}

std::string ServerProcess::Log() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

bool ServerProcess::WaitForLog(const std::string& text, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // Polls the log every 10 ms until the text appears or the deadline passes.
  while (std::chrono::steady_clock::now() < end) {
    if (Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void ServerProcess::PauseLog(bool paused) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
  }
  resumed_.notify_all();
}

// Returns the exit code after SIGTERM, or -1 when the child dies by a signal or must be killed at
// the deadline.
int ServerProcess::Stop(std::chrono::seconds deadline) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended != pid_) {
    Kill9();
    return -1;
  }
  // The log is resumed before the join, or a paused reader would never reach end of file.
  pid_ = -1;
  PauseLog(false);
  if (reader_.joinable()) reader_.join();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Kill9() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaping the child leaves no zombie and lets the reader see the pipe close.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  PauseLog(false);
  if (reader_.joinable()) reader_.join();
}

// --- HttpGet -------------------------------------------------------------------------------------

int ConnectLoopback(int port, uint32_t from) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(from);
  // Binding to `from` with port 0 picks the source address while the system picks the port. A
  // failed bind is ignored and the connection is still tried.
  bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  // The status is -1 when popen failed or the command did not exit normally.
  const int raw = p ? pclose(p) : -1;
  *status = raw >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string SendRaw(int port, const std::string& request) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return "";
  // One send of the whole request. MSG_NOSIGNAL turns a closed peer into an error instead of
  // SIGPIPE. Reading then continues until the server closes, so requests should ask for
  // Connection: close.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string response;
  char buf[8192];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) response.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return response;
}

int HttpGet(int port, const std::string& target, std::string* body, bool http10) {
  const std::string response = SendRaw(port, "GET " + target + (http10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n") +
                                                 "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
  // The status code is read after the first space; -1 when the reply is empty or its head never
  // ends.
  const std::size_t space = response.find(' ');
  const std::size_t headEnd = response.find("\r\n\r\n");
  if (space == std::string::npos || headEnd == std::string::npos) return -1;
  if (body) *body = response.substr(headEnd + 4);
  return std::atoi(response.c_str() + space + 1);
}

// --- PostgresCluster -----------------------------------------------------------------------------

std::string PostgresCluster::Run(const std::string& command) {
  // As root, commands run as the postgres user, since PostgreSQL's server programs refuse to run
  // as root.
  const std::string asUser = geteuid() == 0 ? "runuser -u postgres -- " : "";
  const std::string full = asUser + bin_ + "/" + command + " 2>&1";
  std::string out;
  FILE* p = popen(full.c_str(), "r");
  if (!p) return "cannot run " + command;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  // "" means success; otherwise the command's output, or a line naming the command when it printed
  // nothing.
  return status == 0 ? "" : (out.empty() ? "failed: " + command : out);
}

PostgresCluster::PostgresCluster() : bin_(POSTGRES_BIN), port_(POSTGRES_PORT) {
  dir_ = MakeTempDir();
  // The folder must belong to postgres before initdb, which runs as that user, can write in it.
  if (geteuid() == 0) {
    const std::string chown = "chown postgres:postgres " + dir_;
    if (std::system(chown.c_str()) != 0) {
      error_ = "cannot give " + dir_ + " to the postgres user";
      return;
    }
  }
  // Trust authentication with user test lets connections go without a password; --no-sync skips
  // flushing to disk.
  std::string error = Run("initdb -D " + dir_ + "/data -A trust -U test -E UTF8 --no-sync");
  if (!error.empty()) {
    error_ = "initdb: " + error;
    return;
  }
  error = Start();
  if (!error.empty()) {
    error_ = "pg_ctl start: " + error;
    return;
  }
  ok_ = true;
}

std::string PostgresCluster::Start() {
  // -k puts the socket in dir_, an empty listen_addresses opens no TCP port, and -w waits until
  // the server accepts connections.
  return Run("pg_ctl -D " + dir_ + "/data -o \"-k " + dir_ + " -c listen_addresses='' -p " + std::to_string(port_) +
             "\" -l " + dir_ + "/log -w start");
}

std::string PostgresCluster::Stop() { return Run("pg_ctl -D " + dir_ + "/data -m fast -w stop"); }

std::string PostgresCluster::KeyValueLocation(const std::string& url) const {
  const std::size_t name = url.find("@/") + 2, query = url.find('?');
  return "host=" + dir_ + " port=" + std::to_string(port_) + " user=test dbname=" + url.substr(name, query - name);
}

PostgresCluster::~PostgresCluster() {
  // An immediate stop is tried only for a cluster that started; a failed removal is ignored.
  if (ok_) Run("pg_ctl -D " + dir_ + "/data -m immediate -w stop");
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string PostgresCluster::NewDatabase() {
  // The counter gives each call a new name: scores1, scores2, and so on.
  const std::string name = "scores" + std::to_string(++databases_);
  const std::string admin = "host=" + dir_ + " port=" + std::to_string(port_) + " user=test dbname=postgres";
  PGconn* conn = PQconnectdb(admin.c_str());
  // The result is freed unchecked; a failed CREATE shows up only when the returned URL is used.
  PQclear(PQexec(conn, ("CREATE DATABASE " + name).c_str()));
  PQfinish(conn);
  return "postgresql://test@/" + name + "?host=" + dir_ + "&port=" + std::to_string(port_);
}

PostgresCluster& SharedCluster() {
  // Built on first call with thread-safe initialization, and stopped by its destructor when the
  // process exits.
  static PostgresCluster cluster;
  return cluster;
}

}  // namespace servertest
