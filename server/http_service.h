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

#include <memory>
#include <string>

#include "server/recorder.h"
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
  void AddRoutes();
  std::unique_ptr<httplib::Server> server_;
  Recorder& recorder_;
  const ReportDecoder& decoder_;
  ServerSettings settings_;
  int listenFd_ = -1;
};
