#include "server/http_service.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sys/socket.h>
#include <unistd.h>

#include "server/game_reply.h"
#include "server/leaderboard.h"

namespace {

constexpr int STATUS_BAD_REQUEST = 400;
constexpr int STATUS_TOO_MANY = 429;
constexpr int STATUS_UNAVAILABLE = 503;
constexpr const char* TEXT_TYPE = "text/plain; charset=utf-8";
constexpr const char* HTML_TYPE = "text/html; charset=utf-8";
constexpr const char* JSON_TYPE = "application/json";
// The library listens with a backlog of 5: connections arriving together
// (a crowd of players, a load balancer's pool) would wait for SYN retries.
constexpr int LISTEN_BACKLOG = 1024;
// Requests one kept-alive connection may make before the server closes it
// (the library's default of 5 makes busy clients reconnect all the time).
constexpr int KEEP_ALIVE_REQUESTS = 100;

// --- The request log -----------------------------------------------------------------------------
// What a handler wants the log line to say; the logger runs on the same thread.
thread_local std::string requestNote;
thread_local std::chrono::steady_clock::time_point requestStart;
thread_local bool refusingConnections = false;

constexpr std::size_t LOG_LINE_USUAL = 512;  // longer lines (a long path) take a heap buffer

void LogRequest(RequestLog& log, const httplib::Request& req, const httplib::Response& res) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count();
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
  const auto format = [&](char* to, std::size_t room) {
    return std::snprintf(to, room, "%s %s %s %s %d %.1fms%s%s\n", stamp, req.remote_addr.c_str(), req.method.c_str(),
                         req.path.c_str(), res.status, ms, requestNote.empty() ? "" : " ", requestNote.c_str());
  };
  char line[LOG_LINE_USUAL];
  const int size = format(line, sizeof line);
  if (size < 0) return;
  if (static_cast<std::size_t>(size) < sizeof line) {
    log.Add(line, static_cast<std::size_t>(size));
  } else {
    std::string longLine(static_cast<std::size_t>(size) + 1, '\0');
    format(&longLine[0], longLine.size());
    log.Add(longLine.data(), static_cast<std::size_t>(size));
  }
  requestNote.clear();
}

// --- Connections ---------------------------------------------------------------------------------
// A fixed set of threads serves connections, one each (a kept-alive
// connection keeps its thread). A few more connections may wait; past that,
// a small separate set of threads answers each further request with 503 and
// closes its connection. A client that sends nothing holds such a thread for
// the time-out, like any other.
constexpr int REFUSING_THREADS = 4;
class ConnectionPool : public httplib::TaskQueue {
 public:
  explicit ConnectionPool(int workers)
      : pool_(static_cast<std::size_t>(workers)), refusals_(REFUSING_THREADS), workers_(workers) {}

  void enqueue(std::function<void()> fn) override {
    if (pending_.fetch_add(1) >= workers_ + WAITING_CONNECTIONS_MAX) {
      refusals_.enqueue([this, fn] {
        refusingConnections = true;
        fn();
        refusingConnections = false;
        pending_.fetch_sub(1);
      });
      return;
    }
    pool_.enqueue([this, fn] {
      fn();
      pending_.fetch_sub(1);
    });
  }
  void shutdown() override {
    pool_.shutdown();
    refusals_.shutdown();
  }

 private:
  httplib::ThreadPool pool_;
  httplib::ThreadPool refusals_;
  std::atomic<int> pending_{0};
  int workers_;
};

void Answer(httplib::Response& res, int status, const std::string& body, const char* type) {
  res.status = status;
  res.set_content(body, type);
}

// The query's fields as sent: the game escapes its report itself and never
// uses percent-encoding, so nothing is decoded here.
std::string QueryField(const std::string& target, const std::string& key) {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return "";
  std::size_t at = question + 1;
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos && pair.compare(0, equals, key) == 0 && equals == key.size())
      return pair.substr(equals + 1);
    at = end + 1;
  }
  return "";
}

// A whole number in low..high, or `fallback` when the text is empty; -1 when unusable.
int QueryNumber(const std::string& text, int low, int high, int fallback) {
  if (text.empty()) return fallback;
  if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int value = std::stoi(text);
  return value >= low && value <= high ? value : -1;
}

}  // namespace

ScoreService::ScoreService(Recorder& recorder, const ReportDecoder& decoder, const ServerSettings& settings)
    : log_(std::make_unique<RequestLog>(STDERR_FILENO)),
      server_(std::make_unique<httplib::Server>()),
      recorder_(recorder),
      decoder_(decoder),
      settings_(settings) {
  const int workers = settings_.maxConnections;
  server_->set_socket_options([this](int fd) {
    httplib::default_socket_options(fd);
    listenFd_ = fd;
  });
  server_->new_task_queue = [workers] { return new ConnectionPool(workers); };
  server_->set_read_timeout(settings_.timeoutSeconds, 0);
  server_->set_write_timeout(settings_.timeoutSeconds, 0);
  server_->set_keep_alive_timeout(settings_.timeoutSeconds);
  server_->set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
  // A reply goes out as soon as it is written, not after the client's delayed ACK.
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(0);  // no route takes a body
  server_->set_logger(
      [this](const httplib::Request& req, const httplib::Response& res) { LogRequest(*log_, req, res); });
  AddRoutes();
}

ScoreService::~ScoreService() = default;

int ScoreService::Bind(std::string& error) {
  const int port =
      settings_.listenPort == 0
          ? server_->bind_to_any_port(settings_.listenHost)
          : (server_->bind_to_port(settings_.listenHost, settings_.listenPort) ? settings_.listenPort : -1);
  if (port < 0) {
    error = "cannot listen on " + settings_.listenHost + ":" + std::to_string(settings_.listenPort);
    return -1;
  }
  // Listening again on a listening socket only changes its backlog.
  if (listenFd_ >= 0) ::listen(listenFd_, LISTEN_BACKLOG);
  return port;
}

void ScoreService::Serve() {
  server_->listen_after_bind();
  log_.reset();  // every request is answered: the last lines are written
}

void ScoreService::Stop() { server_->stop(); }

std::shared_ptr<ScoreService::Rendered> ScoreService::Current() {
  const std::shared_ptr<const TopLists> tops = recorder_.Tops();
  std::lock_guard<std::mutex> lock(renderedMutex_);
  if (!rendered_ || rendered_->tops != tops) {
    auto fresh = std::make_shared<Rendered>();
    fresh->tops = tops;
    fresh->reply = GameReply(*tops);
    rendered_ = std::move(fresh);
  }
  return rendered_;
}

void ScoreService::AddRoutes() {
  server_->set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    if (!refusingConnections) return httplib::Server::HandlerResponse::Unhandled;
    requestNote = "refused: too many connections";
    res.set_header("Connection", "close");
    Answer(res, STATUS_UNAVAILABLE, "server busy\n", TEXT_TYPE);
    return httplib::Server::HandlerResponse::Handled;
  });

  server_->Get(SCORE_PATH, [this](const httplib::Request& req, httplib::Response& res) {
    const SubmissionCheck check = ReadReport(QueryField(req.target, SCORE_GAME_KEY),
                                             QueryField(req.target, SCORE_REPORT_KEY), decoder_, settings_.limits);
    if (!check.ok) {
      requestNote = "refused: " + check.reason;
      return Answer(res, STATUS_BAD_REQUEST, check.reason + "\n", TEXT_TYPE);
    }
    ScoreEntry entry{check.submission, req.remote_addr, static_cast<int64_t>(std::time(nullptr))};
    const std::string who = "player " + check.submission.userId;
    switch (recorder_.Submit(std::move(entry))) {
      case Outcome::Accepted: requestNote = "accepted " + who; return Answer(res, 200, Current()->reply, TEXT_TYPE);
      case Outcome::TooManyFromAddress:
        requestNote = "refused: too many submissions from this address, " + who;
        return Answer(res, STATUS_TOO_MANY, "too many submissions from this address\n", TEXT_TYPE);
      case Outcome::TooManyForPlayer:
        requestNote = "refused: too many submissions for this player, " + who;
        return Answer(res, STATUS_TOO_MANY, "too many submissions for this player\n", TEXT_TYPE);
      case Outcome::StoreFailed:
        requestNote = "refused: storage failed, " + who;
        return Answer(res, STATUS_UNAVAILABLE, "scores cannot be stored right now\n", TEXT_TYPE);
    }
  });

  server_->Get("/", [this](const httplib::Request&, httplib::Response& res) {
    const std::shared_ptr<Rendered> current = Current();
    std::call_once(current->pageMade, [&] { current->page = LeaderboardPage(*current->tops); });
    Answer(res, 200, current->page, HTML_TYPE);
  });

  server_->Get("/api/top", [this](const httplib::Request& req, httplib::Response& res) {
    const int difficulty = QueryNumber(QueryField(req.target, "difficulty"), 1, SCORE_DIFFICULTIES, -1);
    const int limit = QueryNumber(QueryField(req.target, "limit"), 1, TOP_LIST_SIZE, TOP_LIST_SIZE);
    if (difficulty < 0 || limit < 0) {
      requestNote = "refused: bad difficulty or limit";
      return Answer(res, STATUS_BAD_REQUEST, "{\"error\":\"difficulty must be 1 to 3 and limit 1 to 100\"}", JSON_TYPE);
    }
    const std::shared_ptr<Rendered> current = Current();
    std::call_once(current->listsMade, [&] {
      for (int d = 1; d <= SCORE_DIFFICULTIES; ++d)
        current->lists[static_cast<std::size_t>(d - 1)] = TopListJson(*current->tops, d, TOP_LIST_SIZE);
    });
    Answer(res, 200,
           limit == TOP_LIST_SIZE ? current->lists[static_cast<std::size_t>(difficulty - 1)]
                                  : TopListJson(*current->tops, difficulty, limit),
           JSON_TYPE);
  });
}
