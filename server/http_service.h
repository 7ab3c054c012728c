// The HTTP side of the server: the routes, the limits against abuse and the
// request log. The HTTP protocol itself is Boost.Beast's, served from an Asio
// event loop: a thread per processor serves every connection, and a
// submission waits for its commit without holding a thread.
//
//   GET /Scores.php?Game=0523&Score=<report>   a score report; the game's reply
//   GET /                                      the leaderboard page
//   GET /api/top?difficulty=D&limit=K          one top list as JSON
//   GET /play/...                              the browser version, with --web-root
//
// A refused report gets 400 (malformed or implausible), 429 (too many) or 503
// (storage failed) with a one-line reason as the body; the game ignores any
// body that does not start with "OnlineScores". The limits:
//   - a request's line and headers: REQUEST_HEAD_MAX bytes (414 or 431), no body (413);
//   - a new connection's first request must arrive whole within
//     FIRST_REQUEST_TIME, and a client that sends or reads nothing for
//     --timeout seconds is dropped;
//   - past --max-connections open connections, a new one's request gets 503,
//     and past REFUSED_CONNECTIONS_MAX more, a new connection is closed at once;
//   - past --per-address-connections open connections from one address, a
//     new one from it is closed at once, so one address cannot take every place;
//   - a kept-alive connection is closed after KEEP_ALIVE_REQUESTS requests.
// HEAD is answered as GET would be, and stores nothing.
#pragma once

#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>  // before Beast's status, which needs it
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/beast/http/status.hpp>

#include "server/limits.h"
#include "server/recorder.h"
#include "server/request_log.h"
#include "server/settings.h"
#include "server/submission.h"
#include "server/web_root.h"

// SIGTERM and SIGINT, which stop a server. Only the HTTP threads take them:
// the server blocks them before it starts any other thread, so that they
// interrupt no call of the recorder, the storage engines or the log.
sigset_t StopSignals();

class ScoreService {
 public:
  // Starts the request log's thread. Thread safety: main thread only, as is
  // the destructor (after Serve has returned).
  ScoreService(Recorder& recorder, const ReportDecoder& decoder, const ServerSettings& settings);
  ~ScoreService();

  // Binds the listening socket; returns the port, or -1 with a reason in
  // `error`. Raises the process's limit of open files as far as the
  // connection limits need, or lowers --max-connections to fit it, and says so.
  // Thread safety: main thread only, before Serve.
  int Bind(std::string& error);
  // Serves until Stop; the requests in flight are answered before it returns.
  // Runs the HTTP threads, which alone take the stop signals.
  // Thread safety: main thread only, once.
  void Serve();
  // Stops the service when the process gets one of StopSignals(): `stopping`
  // runs first, on an HTTP thread, and must not wait.
  // Thread safety: main thread only, before Serve.
  void StopOnSignals(std::function<void()> stopping);
  // Thread safety: any thread, also before Serve.
  void Stop();

 private:
  class Connection;
  struct Loop;

  // What a request gets. `note` ends the request's log line.
  struct Answer {
    boost::beast::http::status status;
    const char* type;
    std::string body;
    std::string note;
    std::vector<std::pair<std::string, std::string>> headers = {};  // more header fields
  };

  // The texts made from one snapshot of the top lists: the game's reply at
  // once (every accepted report needs it), the page and the full-length JSON
  // lists when first asked for. Each is made once per snapshot.
  struct Rendered {
    std::shared_ptr<const TopLists> tops;
    std::string reply;
    std::once_flag pageMade, listsMade;
    std::string page;
    std::array<std::string, SCORE_DIFFICULTIES> lists;
  };
  std::shared_ptr<Rendered> Current();

  // Answers a GET at once, or hands a score report to the recorder and
  // answers nothing: the recorder then calls `recorded` (on a recorder
  // thread), and Submitted makes the answer. `who` names the reporting
  // player for the log. A report sent with HEAD is checked, not recorded.
  std::optional<Answer> Route(std::string_view target, const std::string& remote, bool head, std::string& who,
                              std::function<void(Outcome)> recorded);
  Answer Submitted(Outcome outcome, const std::string& who);
  Answer Page();  // the leaderboard page
  // A file of the browser version; ifNoneMatch: the request's If-None-Match.
  Answer PlayFile(std::string_view path, std::string_view ifNoneMatch);
  Answer List(std::string_view target);  // one top list as JSON

  // Whether a new connection from `remote` is served, answered 503, or
  // closed at once; a served or answered one counts until Closed.
  enum class Admission { Serve, Refuse, Close };
  Admission Admit(const std::string& remote);
  void Accept();
  void AcceptLater();
  void FitConnectionsToDescriptors();
  void Opened(const std::shared_ptr<Connection>& c);
  void Closed(Connection* c, const std::string& remote);

  std::unique_ptr<RequestLog> log_;  // gone once Serve has returned
  std::mutex renderedMutex_;
  std::shared_ptr<Rendered> rendered_;
  Recorder& recorder_;
  const ReportDecoder& decoder_;
  ServerSettings settings_;
  WebRoot webRoot_;
  std::unique_ptr<Loop> loop_;
  std::atomic<bool> stopping_{false};
  std::mutex connectionsMutex_;
  int open_ = 0;                                                            // connections, served or being refused
  std::unordered_map<std::string, int> openFrom_;                           // the same, by address
  std::unordered_map<Connection*, std::weak_ptr<Connection>> connections_;  // to close the idle ones at a stop
};
