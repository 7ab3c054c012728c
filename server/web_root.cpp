/*
 * Serves files from one folder under /play/. The constructor stores the folder's resolved path.
 * Get redirects bare /play, maps an empty rest to the index, and refuses names outside the plain
 * set. It then resolves links, demands that the result lie under the root and be a regular file,
 * and answers 304 when the request's tag matches one built from size and modification time.
 */
#include "server/web_root.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The path with every link resolved; empty when it names nothing.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails for a path that does not exist, so a missing file and a missing root both give
  // an empty string.
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

WebFile NotFound() {
  WebFile file;
  file.body = "not found\n";
  return file;
}

std::string EntityTag(const struct stat& info) {
  char tag[64];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(info.st_size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ULL +
                    static_cast<unsigned long long>(info.st_mtim.tv_nsec));
  return tag;
}

}  // namespace

WebRoot::WebRoot(const std::string& folder) {
  if (!folder.empty()) root_ = RealPath(folder);
}

std::string WebRoot::Problem(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return folder + " is not a folder";
  const std::string index = folder + "/" + PLAY_INDEX;
  if (stat(index.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return folder + " holds no " + PLAY_INDEX;
  return "";
}

bool WebRoot::Handles(std::string_view path) const {
  return Serves() &&
         (path == PLAY_PATH.substr(0, PLAY_PATH.size() - 1) || path.substr(0, PLAY_PATH.size()) == PLAY_PATH);
}

bool WebRoot::PlainPath(std::string_view relative) {
  std::size_t start = 0;
  // The <= lets a path ending in '/' reach an empty last name and fail: "a/" gives "a", then ""
  // from start 2, refused. Refusing empty and dot-led names also shuts out "." and "..".
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view name = relative.substr(start, end - start);
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
      if (!NameCharacter(c)) return false;
    }
    start = end + 1;
  }
  return true;
}

const char* WebRoot::ContentType(std::string_view name) {
  static const std::pair<std::string_view, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [suffix, type] : types) {
    if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return type;
  }
  return "application/octet-stream";
}

WebFile WebRoot::Get(std::string_view path, std::string_view ifNoneMatch) const {
  if (!Handles(path)) return NotFound();
  // After Handles passed, only "/play" is shorter than PLAY_PATH.
  if (path.size() < PLAY_PATH.size()) {
    WebFile moved;
    moved.status = boost::beast::http::status::moved_permanently;
    moved.body = "moved to /play/\n";
    moved.headers.emplace_back("Location", std::string(PLAY_PATH));
    return moved;
  }
  std::string_view relative = path.substr(PLAY_PATH.size());
  if (relative.empty()) relative = PLAY_INDEX;
  if (!PlainPath(relative)) return NotFound();
  const std::string real = RealPath(root_ + "/" + std::string(relative));
  struct stat info;
  // Comparing against root_ plus '/' keeps out a sibling folder whose name merely begins with the
  // root's name.
  if (real.compare(0, root_.size() + 1, root_ + "/") != 0 || stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return NotFound();
  }
  WebFile file;
  file.type = ContentType(relative);
  const std::string tag = EntityTag(info);
  file.headers.emplace_back("Cache-Control", "no-cache");
  file.headers.emplace_back("ETag", tag);
  if (ifNoneMatch == tag) {
    file.status = boost::beast::http::status::not_modified;
    return file;
  }
  std::ifstream in(real, std::ios::binary);
  if (!in) return NotFound();
  file.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  file.status = boost::beast::http::status::ok;
  return file;
}
