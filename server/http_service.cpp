// Index of this file:
// - The request log
// - Queries
// - The event loop
// - Connections
// - Admission and accepting
// - The service: binding, serving and stopping
// - Routes

#include "server/http_service.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "server/game_reply.h"
#include "server/leaderboard.h"
#include "server/whole_number.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr const char* TEXT_TYPE = "text/plain; charset=utf-8";
constexpr const char* HTML_TYPE = "text/html; charset=utf-8";
constexpr const char* JSON_TYPE = "application/json";

// --- The request log -----------------------------------------------------------------------------

constexpr std::size_t LOG_LINE_USUAL = 512;  // longer lines (a long path) take a heap buffer

void LogRequest(RequestLog& log, const std::string& remote, const std::string& method, const std::string& path,
                int status, std::chrono::steady_clock::time_point start, const std::string& note) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
  const auto format = [&](char* to, std::size_t room) {
    return std::snprintf(to, room, "%s %s %s %s %d %.1fms%s%s\n", stamp, remote.c_str(), method.c_str(), path.c_str(),
                         status, ms, note.empty() ? "" : " ", note.c_str());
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
}

// --- Queries -------------------------------------------------------------------------------------

// The query's fields as sent: the game escapes its report itself and never
// uses percent-encoding, so nothing is decoded here.
std::string QueryField(std::string_view target, std::string_view key) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return "";
  std::size_t at = question + 1;
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string_view::npos) end = target.size();
    const std::string_view pair = target.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == key) return std::string(pair.substr(equals + 1));
    at = end + 1;
  }
  return "";
}

// A query's number has at most this many digits.
constexpr std::size_t QUERY_DIGITS_MAX = 4;

// A whole number in low..high, or `fallback` when the text is empty; -1 when unusable.
int QueryNumber(const std::string& text, int low, int high, int fallback) {
  if (text.empty()) return fallback;
  return static_cast<int>(ReadWholeNumber(text, low, high, QUERY_DIGITS_MAX).value_or(-1));
}

}  // namespace

// --- The event loop ------------------------------------------------------------------------------

struct ScoreService::Loop {
  // One thread per processor: the loop's work is short, and a submission
  // waiting for its commit holds no thread.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  net::io_context context{static_cast<int>(threads)};
  // Its handlers, and Stop's closing of it, run one at a time on its strand;
  // so do the stop signals' handler and Stop's cancelling of it.
  tcp::acceptor acceptor{net::make_strand(context)};
  net::steady_timer acceptRetry{acceptor.get_executor()};
  net::signal_set signals{acceptor.get_executor()};
};

// --- Connections ---------------------------------------------------------------------------------
// Each connection reads one request at a time and answers it before reading
// the next. Its handlers run one at a time on its own strand.

class ScoreService::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ScoreService& service, std::string remote, bool refused)
      : stream_(std::move(socket)), service_(service), refused_(refused), remote_(std::move(remote)) {}
  ~Connection() { service_.Closed(this, remote_); }

  // Runs on the connection's strand, as every handler of it does.
  void Read() {
    if (service_.stopping_) return Close();
    parser_.emplace();
    parser_->header_limit(REQUEST_HEAD_MAX);
    parser_->body_limit(0);
    waiting_ = true;
    const std::chrono::seconds timeout(service_.settings_.timeoutSeconds);
    stream_.expires_after(served_ == 0 ? std::min(timeout, FIRST_REQUEST_TIME) : timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  // At a stop: a connection waiting for a request is closed; one with a
  // request in flight is closed once it is answered.
  void CloseIfWaiting() {
    if (waiting_) stream_.cancel();
  }

  net::any_io_executor Executor() { return stream_.get_executor(); }

 private:
  void OnRead(beast::error_code ec) {
    waiting_ = false;
    start_ = std::chrono::steady_clock::now();
    if (ec) return Unreadable(ec);
    const http::request<http::empty_body>& request = parser_->get();
    const std::string_view target(request.target().data(), request.target().size());
    method_ = std::string(request.method_string());
    path_ = std::string(target.substr(0, target.find('?')));
    version_ = request.version();
    keepAlive_ = request.keep_alive() && ++served_ < KEEP_ALIVE_REQUESTS;
    head_ = request.method() == http::verb::head;
    if (refused_)
      return Refuse({http::status::service_unavailable, TEXT_TYPE, "server busy\n", "refused: too many connections"});
    if (request.method() != http::verb::get && !head_) {
      return Respond(
          {http::status::method_not_allowed, TEXT_TYPE, "only GET and HEAD are served\n", "refused: method"});
    }
    if (service_.webRoot_.Handles(path_)) {
      const auto tag = request[http::field::if_none_match];
      return Respond(service_.PlayFile(path_, std::string_view(tag.data(), tag.size())));
    }
    // Until the recorder answers, the loop must not run out of work: a stop
    // would otherwise end it with the submission unanswered.
    auto working = net::make_work_guard(service_.loop_->context);
    std::optional<Answer> now =
        service_.Route(target, remote_, head_, who_, [self = shared_from_this(), working](Outcome o) {
          net::post(self->Executor(), [self, o] { self->Respond(self->service_.Submitted(o, self->who_)); });
        });
    if (now) Respond(std::move(*now));
  }

  // A read that brought no request: the client left or was too slow, or
  // sent something this server does not take.
  void Unreadable(beast::error_code ec) {
    method_ = path_ = "-";
    version_ = 11;
    if (ec == http::error::header_limit) {
      // Whether the request line itself ended within the limit.
      const std::string_view received(static_cast<const char*>(buffer_.data().data()), buffer_.size());
      if (received.find("\r\n") == std::string_view::npos)
        return Refuse(
            {http::status::uri_too_long, TEXT_TYPE, "request line too long\n", "refused: request line too long"});
      return Refuse({http::status::request_header_fields_too_large, TEXT_TYPE, "request headers too large\n",
                     "refused: headers too large"});
    }
    if (ec == http::error::body_limit || ec == http::error::unexpected_body) {
      return Refuse({http::status::payload_too_large, TEXT_TYPE, "requests take no body\n", "refused: a request body"});
    }
    const bool malformed = ec.category() == http::make_error_code(http::error::bad_method).category() &&
                           ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (malformed) return Refuse({http::status::bad_request, TEXT_TYPE, "bad request\n", "refused: " + ec.message()});
    Close();
  }

  // Answers and closes the connection.
  void Refuse(Answer answer) {
    keepAlive_ = false;
    lingers_ = true;
    Respond(std::move(answer));
  }

  void Respond(Answer answer) {
    response_ = {};
    response_.version(version_);
    response_.result(answer.status);
    response_.set(http::field::content_type, answer.type);
    if (answer.status == http::status::method_not_allowed) response_.set(http::field::allow, "GET, HEAD");
    for (const auto& [field, value] : answer.headers) response_.set(field, value);
    response_.body() = std::move(answer.body);
    response_.keep_alive(keepAlive_ && !service_.stopping_);
    response_.prepare_payload();
    if (head_) response_.body().clear();  // the length stays that of the GET's body
    LogRequest(*service_.log_, remote_, method_, path_, static_cast<int>(answer.status), start_, answer.note);
    stream_.expires_after(std::chrono::seconds(service_.settings_.timeoutSeconds));
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->response_.keep_alive()) return self->Close();
      self->Read();
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec || !lingers_) return;
    // A refused client may still be sending (a long header, a body). Closing
    // with its bytes unread would reset the connection, which can destroy
    // the reply before the client reads it: drop them until it closes.
    stream_.expires_after(LINGER_TIME);
    Drop();
  }

  void Drop() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(REQUEST_HEAD_MAX),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) self->Drop();
                            });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  ScoreService& service_;
  const bool refused_;  // opened past the cap: its request gets 503
  const std::string remote_;
  bool waiting_ = false;  // for a request
  bool keepAlive_ = false;
  bool lingers_ = false;  // closes only once the client has
  bool head_ = false;
  unsigned version_ = 11;
  int served_ = 0;
  std::string method_, path_, who_;
  std::chrono::steady_clock::time_point start_;
};

// --- Admission and accepting ---------------------------------------------------------------------

ScoreService::Admission ScoreService::Admit(const std::string& remote) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  if (open_ >= settings_.maxConnections + REFUSED_CONNECTIONS_MAX) return Admission::Close;
  int& fromRemote = openFrom_[remote];
  if (settings_.perAddressConnections > 0 && fromRemote >= settings_.perAddressConnections) return Admission::Close;
  ++fromRemote;
  return open_++ < settings_.maxConnections ? Admission::Serve : Admission::Refuse;
}

// Registered only once its owner exists: a connection is closed at a stop
// through a reference taken here.
void ScoreService::Opened(const std::shared_ptr<Connection>& c) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  connections_.emplace(c.get(), c);
}

void ScoreService::Closed(Connection* c, const std::string& remote) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  connections_.erase(c);
  --open_;
  const auto from = openFrom_.find(remote);
  if (--from->second == 0) openFrom_.erase(from);
}

// A flood of connections from one address shares the queue of waiting
// connections with everyone else: the queue is emptied in one go, without a
// trip through the event loop for each connection, so that the others wait
// less behind the ones closed at once.
void ScoreService::Accept() {
  loop_->acceptor.async_accept(net::make_strand(loop_->context), [this](beast::error_code ec, tcp::socket socket) {
    if (!loop_->acceptor.is_open()) return;  // stopped
    if (ec) return AcceptLater();
    const auto take = [this](tcp::socket taken) {
      beast::error_code failed;
      std::string remote = taken.remote_endpoint(failed).address().to_string();
      const Admission admission = failed ? Admission::Close : Admit(remote);
      if (admission == Admission::Close) return;
      taken.set_option(tcp::no_delay(true), failed);  // a reply goes out at once, not after the client's delayed ACK
      auto c = std::make_shared<Connection>(std::move(taken), *this, std::move(remote), admission == Admission::Refuse);
      Opened(c);
      net::post(c->Executor(), [c] { c->Read(); });
    };
    take(std::move(socket));
    for (int taken = 1; taken < ACCEPT_BATCH; ++taken) {
      tcp::socket next(net::make_strand(loop_->context));
      loop_->acceptor.accept(next, ec);  // the acceptor does not block: none waiting ends the batch
      if (ec) break;
      take(std::move(next));
    }
    Accept();
  });
}

void ScoreService::AcceptLater() {
  loop_->acceptRetry.expires_after(ACCEPT_RETRY_DELAY);
  loop_->acceptRetry.async_wait([this](beast::error_code ec) {
    if (!ec && loop_->acceptor.is_open()) Accept();
  });
}

// --- The service: binding, serving and stopping --------------------------------------------------

sigset_t StopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  return stops;
}

ScoreService::ScoreService(Recorder& recorder, const ReportDecoder& decoder, const ServerSettings& settings)
    : log_(std::make_unique<RequestLog>(STDERR_FILENO)),
      recorder_(recorder),
      decoder_(decoder),
      settings_(settings),
      webRoot_(settings.webRoot),
      loop_(std::make_unique<Loop>()) {}

ScoreService::~ScoreService() = default;

// Each connection holds a file descriptor. The usual soft limit of 1,024
// open files would end the accepting long before --max-connections, while
// the hard limit is commonly hundreds of times that.
void ScoreService::FitConnectionsToDescriptors() {
  const rlim_t spare = REFUSED_CONNECTIONS_MAX + OTHER_DESCRIPTORS;
  const rlim_t needed = static_cast<rlim_t>(settings_.maxConnections) + spare;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  if (files.rlim_cur < needed) {
    files.rlim_cur = std::min(needed, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur >= needed) return;
  settings_.maxConnections = files.rlim_cur > spare + 1 ? static_cast<int>(files.rlim_cur - spare) : 1;
  std::fprintf(stderr,
               "lantern-scores: --max-connections lowered to %d: the process may open only %llu files "
               "(its hard limit RLIMIT_NOFILE)\n",
               settings_.maxConnections, static_cast<unsigned long long>(files.rlim_cur));
}

int ScoreService::Bind(std::string& error) {
  FitConnectionsToDescriptors();
  beast::error_code ec;
  tcp::resolver resolver(loop_->context);
  const auto found = resolver.resolve(settings_.listenHost, std::to_string(settings_.listenPort),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (!ec && found.empty()) ec = net::error::host_not_found;
  if (!ec) {
    const tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor& acceptor = loop_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (!ec) acceptor.non_blocking(true, ec);
  }
  if (ec) {
    error =
        "cannot listen on " + settings_.listenHost + ":" + std::to_string(settings_.listenPort) + ": " + ec.message();
    return -1;
  }
  return loop_->acceptor.local_endpoint().port();
}

void ScoreService::Serve() {
  Accept();
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < loop_->threads; ++i) {
    threads.emplace_back([this] {
      pthread_setname_np(pthread_self(), HTTP_THREAD_NAME);
      const sigset_t stops = StopSignals();
      pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
      loop_->context.run();
    });
  }
  for (std::thread& t : threads) t.join();
  log_.reset();  // every request is answered: the last lines are written
}

void ScoreService::StopOnSignals(std::function<void()> stopping) {
  const sigset_t stops = StopSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&stops, signal) == 1) loop_->signals.add(signal);
  }
  loop_->signals.async_wait([this, stopping = std::move(stopping)](beast::error_code ec, int) {
    if (ec) return;  // cancelled: the service was stopped otherwise
    stopping();
    Stop();
  });
}

void ScoreService::Stop() {
  if (stopping_.exchange(true)) return;
  static constexpr char STOPPING[] = "lantern-scores: stopping after the requests in flight\n";
  log_->Add(STOPPING, sizeof STOPPING - 1);
  net::post(loop_->acceptor.get_executor(), [this] {
    beast::error_code ec;
    loop_->acceptor.close(ec);
    loop_->acceptRetry.cancel();
    loop_->signals.cancel(ec);  // a signal's wait would keep the loop running
  });
  // Posted outside the lock: the last reference to a connection may go
  // with it, and its destructor takes the lock.
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (const auto& entry : connections_) {
      // A connection being destroyed waits for the lock in Closed: leave it.
      if (std::shared_ptr<Connection> live = entry.second.lock()) open.push_back(std::move(live));
    }
  }
  for (const std::shared_ptr<Connection>& c : open) net::post(c->Executor(), [c] { c->CloseIfWaiting(); });
}

// --- Routes --------------------------------------------------------------------------------------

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

std::optional<ScoreService::Answer> ScoreService::Route(std::string_view target, const std::string& remote, bool head,
                                                        std::string& who, std::function<void(Outcome)> recorded) {
  const std::string_view path = target.substr(0, target.find('?'));
  if (path == SCORE_PATH) {
    const SubmissionCheck check = ReadReport(QueryField(target, SCORE_GAME_KEY), QueryField(target, SCORE_REPORT_KEY),
                                             decoder_, settings_.limits);
    if (!check.ok) return Answer{http::status::bad_request, TEXT_TYPE, check.reason + "\n", "refused: " + check.reason};
    who = "player " + check.submission.userId;
    if (head) return Answer{http::status::ok, TEXT_TYPE, Current()->reply, "not stored: HEAD, " + who};
    recorder_.Submit({check.submission, remote, static_cast<int64_t>(std::time(nullptr))}, std::move(recorded));
    return std::nullopt;
  }
  if (path == "/") return Page();
  if (path == "/api/top") return List(target);
  return Answer{http::status::not_found, TEXT_TYPE, "not found\n", ""};
}

ScoreService::Answer ScoreService::Submitted(Outcome outcome, const std::string& who) {
  switch (outcome) {
    case Outcome::Accepted: return {http::status::ok, TEXT_TYPE, Current()->reply, "accepted " + who};
    case Outcome::Held: return {http::status::ok, TEXT_TYPE, Current()->reply, "accepted " + who + ", held for review"};
    case Outcome::Repeated:
      return {http::status::ok, TEXT_TYPE, Current()->reply, "accepted " + who + ", same as the last report"};
    case Outcome::TooManyFromAddress:
      return {http::status::too_many_requests, TEXT_TYPE, "too many submissions from this address\n",
              "refused: too many submissions from this address, " + who};
    case Outcome::TooManyForPlayer:
      return {http::status::too_many_requests, TEXT_TYPE, "too many submissions for this player\n",
              "refused: too many submissions for this player, " + who};
    case Outcome::StoreFailed: break;
  }
  return {http::status::service_unavailable, TEXT_TYPE, "scores cannot be stored right now\n",
          "refused: storage failed, " + who};
}

ScoreService::Answer ScoreService::Page() {
  const std::shared_ptr<Rendered> current = Current();
  std::call_once(current->pageMade, [&] { current->page = LeaderboardPage(*current->tops, webRoot_.Serves()); });
  return {http::status::ok, HTML_TYPE, current->page, ""};
}

ScoreService::Answer ScoreService::PlayFile(std::string_view path, std::string_view ifNoneMatch) {
  WebFile file = webRoot_.Get(path, ifNoneMatch);
  return {file.status, file.type, std::move(file.body), "", std::move(file.headers)};
}

ScoreService::Answer ScoreService::List(std::string_view target) {
  const int difficulty = QueryNumber(QueryField(target, "difficulty"), 1, SCORE_DIFFICULTIES, -1);
  const int limit = QueryNumber(QueryField(target, "limit"), 1, TOP_LIST_SIZE, TOP_LIST_SIZE);
  if (difficulty < 0 || limit < 0) {
    static const std::string refusal = "{\"error\":\"difficulty must be 1 to " + std::to_string(SCORE_DIFFICULTIES) +
                                       " and limit 1 to " + std::to_string(TOP_LIST_SIZE) + "\"}";
    return {http::status::bad_request, JSON_TYPE, refusal, "refused: bad difficulty or limit"};
  }
  const std::shared_ptr<Rendered> current = Current();
  std::call_once(current->listsMade, [&] {
    for (int d = 1; d <= SCORE_DIFFICULTIES; ++d)
      current->lists[static_cast<std::size_t>(d - 1)] = TopListJson(*current->tops, d, TOP_LIST_SIZE);
  });
  return {http::status::ok, JSON_TYPE,
          limit == TOP_LIST_SIZE ? current->lists[static_cast<std::size_t>(difficulty - 1)]
                                 : TopListJson(*current->tops, difficulty, limit),
          ""};
}
