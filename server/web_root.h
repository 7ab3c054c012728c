// The browser version of the game, served at /play/ from the folder that a
// browser build made (--web-root DIR). Only regular files inside DIR are
// served: a path is taken only when it is made of plain names (letters,
// digits, '.', '_' and '-', none starting with '.'), and the file it names
// must still lie inside DIR once every link is followed. Everything else is
// "not found".
//
// Every file is sent with "Cache-Control: no-cache" and an ETag of its size
// and modification time: the page's file names stay the same from one build
// to the next, so a browser asks again each time and gets 304 Not Modified
// when nothing changed.
#pragma once

#include <ostream>  // before Beast's status, which needs it
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/beast/http/status.hpp>

constexpr std::string_view PLAY_PATH = "/play/";
constexpr const char* PLAY_INDEX = "index.html";

struct WebFile {
  boost::beast::http::status status =
      boost::beast::http::status::not_found;  // or ok, not_modified, moved_permanently (to /play/)
  const char* type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Thread safety: made on one thread; then every member, any thread (the
// files are read anew for each request).
class WebRoot {
 public:
  // An empty folder name serves nothing.
  explicit WebRoot(const std::string& folder);

  // What is wrong with a folder given as the web root, in a few words; empty
  // when it is a readable folder holding the page.
  static std::string Problem(const std::string& folder);

  bool Serves() const { return !root_.empty(); }
  // The path (without its query) is /play or lies under /play/.
  bool Handles(std::string_view path) const;
  // The answer to a GET of the path; ifNoneMatch: the request's If-None-Match.
  WebFile Get(std::string_view path, std::string_view ifNoneMatch) const;

  // The content type a file name is served with.
  static const char* ContentType(std::string_view name);
  // Whether a path below /play/ is made of plain names only.
  static bool PlainPath(std::string_view relative);

 private:
  std::string root_;  // the folder's real path; empty: nothing served
};
