// The HTTP side of the server: the routes, the limits against abuse and the
// request log. The HTTP protocol itself is cpp-httplib's.
//
//   GET /Scores.php?Game=0523&Score=<report>   a score report; the game's reply
//   GET /                                      the leaderboard page
//   GET /api/top?difficulty=D&limit=K          one top list as JSON
//
// A refused report gets 400 (malformed or implausible), 429 (too many) or 503
// (storage failed) with a one-line reason as the body; the game ignores any
// body that does not start with "OnlineScores".
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "server/recorder.h"
#include "server/request_log.h"
#include "server/settings.h"
#include "server/submission.h"

namespace httplib {
class Server;
}

class ScoreService {
 public:
  ScoreService(Recorder& recorder, const ReportDecoder& decoder, const ServerSettings& settings);
  ~ScoreService();

  // Binds the listening socket; returns the port, or -1 with a reason in `error`.
  int Bind(std::string& error);
  // Serves until Stop; the requests in flight are finished before it returns.
  void Serve();
  // Safe from any thread.
  void Stop();

 private:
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
  void AddRoutes();

  std::unique_ptr<RequestLog> log_;  // gone once Serve has returned
  std::mutex renderedMutex_;
  std::shared_ptr<Rendered> rendered_;
  std::unique_ptr<httplib::Server> server_;
  Recorder& recorder_;
  const ReportDecoder& decoder_;
  ServerSettings settings_;
  int listenFd_ = -1;
};
