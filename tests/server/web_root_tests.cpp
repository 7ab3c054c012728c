// The browser version served by the real lantern-scores (--web-root): files
// with their content types and caching headers, revalidation, the redirect
// to /play/, the leaderboard's link, and nothing outside the folder for any
// path a hostile client may send.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/score_server.h"

namespace {

using servertest::SendRaw;
using servertest::ServerProcess;

// Binary mode keeps the wasm's NUL bytes exact. The temporary stream flushes and closes at the end
// of the statement, so the file is complete before the next request.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The reply's header field (without its line end), or "" when it has none.
std::string Field(const std::string& reply, const std::string& name) {
  // Searching for "\r\n" before the name matches only a whole header line, never the status line.
  // The match is case-sensitive, so names must be spelled as the server sends them.
  const std::size_t at = reply.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  // The 4 skips the two characters of "\r\n" and the two of ": ". For "ETag" the value starts at
  // at + 8.
  const std::size_t start = at + 4 + name.size();
  // When no line end follows, find gives npos and substr takes the rest of the reply.
  return reply.substr(start, reply.find("\r\n", start) - start);
}

std::string Get(int port, const std::string& target, const std::string& more = "") {
  // Connection: close makes the server end the connection, which is what ends SendRaw's read loop.
  // `more` holds extra header lines, each ending in "\r\n", placed before the blank line.
  return SendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + more + "\r\n");
}

// In "HTTP/1.1 200 OK" the code starts at index 9. Anything not starting with "HTTP/1.", including
// an empty reply, gives -1.
int Status(const std::string& reply) { return reply.rfind("HTTP/1.", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1; }

std::string Body(const std::string& reply) {
  const std::size_t at = reply.find("\r\n\r\n");
  // The body is everything after the first blank line, or "" when the head never ends.
  return at == std::string::npos ? "" : reply.substr(at + 4);
}

class WebRootTest : public ::testing::Test {
 protected:
  // The page's folder holds the files a browser build makes and a link
  // that leads outside it; beside it lies a file no request may reach.
  void SetUp() override {
    // link.txt points at the secret file outside the folder and up points at the folder's parent.
    // Every request through them, and to the dot file .hidden, must be refused.
    dir_ = servertest::MakeTempDir();
    root_ = dir_ + "/play";
    std::filesystem::create_directories(root_ + "/sub");
    Write(root_ + "/index.html", "<!DOCTYPE html>page");
    Write(root_ + "/lantern-lou.js", "var Module;");
    // The length argument keeps the leading NUL that a C-string constructor would stop at.
    Write(root_ + "/lantern-lou.wasm", std::string("\0asm\1\0\0\0", 8));
    Write(root_ + "/lantern-lou.data", "data");
    Write(root_ + "/sub/inner.js", "inner");
    Write(root_ + "/.hidden", "hidden");
    Write(dir_ + "/secret.txt", "SECRET");
    std::filesystem::create_symlink(dir_ + "/secret.txt", root_ + "/link.txt");
    std::filesystem::create_directory_symlink(dir_, root_ + "/up");
    // Each test gets its own database file and web root inside dir_, so tests share no state.
    server_ = std::make_unique<ServerProcess>(
        LL_SCORES_EXE, std::vector<std::string>{"--database", dir_ + "/scores.db", "--web-root", root_});
    // A port of 0 means the server never printed its listening line; the log shows why.
    ASSERT_GT(server_->port(), 0) << server_->Log();
  }
  void TearDown() override {
    // The server is stopped before its folder is removed under it.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string dir_, root_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(WebRootTest, ServesThePageWithItsContentTypesAndRevalidation) {
  struct Case {
    const char* target;
    const char* type;
    const char* body;
  };
  // Every file must carry Cache-Control: no-cache. The query string in "?v=2" is ignored when
  // finding the file.
  const Case cases[] = {
      {"/play/", "text/html; charset=utf-8", "<!DOCTYPE html>page"},
      {"/play/index.html", "text/html; charset=utf-8", "<!DOCTYPE html>page"},
      {"/play/lantern-lou.js", "text/javascript; charset=utf-8", "var Module;"},
      {"/play/lantern-lou.data", "application/octet-stream", "data"},
      {"/play/sub/inner.js?v=2", "text/javascript; charset=utf-8", "inner"},
  };
  for (const Case& c : cases) {
    const std::string reply = Get(server_->port(), c.target);
    EXPECT_EQ(Status(reply), 200) << c.target;
    EXPECT_EQ(Field(reply, "Content-Type"), c.type) << c.target;
    EXPECT_EQ(Field(reply, "Cache-Control"), "no-cache") << c.target;
    EXPECT_EQ(Body(reply), c.body) << c.target;
  }
  const std::string wasm = Get(server_->port(), "/play/lantern-lou.wasm");
  EXPECT_EQ(Field(wasm, "Content-Type"), "application/wasm");
  // The size is checked rather than the text because the body holds NUL bytes.
  EXPECT_EQ(Body(wasm).size(), 8u);

  // A browser that has the file asks with its tag: 304 and no body, until
  // the file changes.
  const std::string tag = Field(wasm, "ETag");
  // An empty tag would make the revalidation below meaningless.
  ASSERT_FALSE(tag.empty());
  const std::string again = Get(server_->port(), "/play/lantern-lou.wasm", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(Status(again), 304);
  EXPECT_EQ(Body(again), "");
  // Rewriting the file with 15 bytes must change its tag, so the old tag now gets the full file
  // with 200.
  Write(root_ + "/lantern-lou.wasm", std::string("\0asm\1\0\0\0rebuilt", 15));
  EXPECT_EQ(Status(Get(server_->port(), "/play/lantern-lou.wasm", "If-None-Match: " + tag + "\r\n")), 200);

  // Without the trailing slash the browser would resolve the page's relative file names against
  // "/", hence the redirect.
  const std::string bare = Get(server_->port(), "/play");
  EXPECT_EQ(Status(bare), 301);
  EXPECT_EQ(Field(bare, "Location"), "/play/");

  // The leaderboard at "/" must link to the page.
  EXPECT_NE(Body(Get(server_->port(), "/")).find("<a href=\"/play/\">"), std::string::npos);
}

TEST_F(WebRootTest, NothingOutsideTheFolderIsServed) {
  // The first group escapes the folder or names a dot file or link; "/play/./index.html" must be
  // refused even though it would resolve inside. The second group names nothing servable: a
  // directory, a missing file, a NUL, backslashes, or a 5000-character name.
  const std::string hostile[] = {
      "/play/../secret.txt",
      "/play/..%2fsecret.txt",
      "/play/%2e%2e/secret.txt",
      "/play/sub/../../secret.txt",
      "/play/./index.html",
      "/play//etc/passwd",
      "/play/.hidden",
      "/play/link.txt",
      "/play/up/secret.txt",

      "/play/sub",
      "/play/sub/",
      "/play/nothing.js",
      "/play/index.html%00.js",
      "/play/a\\..\\secret.txt",
      "/play/%00",
      "/play/" + std::string(5000, 'a'),
  };
  for (const std::string& target : hostile) {
    const std::string reply = Get(server_->port(), target);
    // Any refusal status passes, as long as it is not 200 and the secret's text never appears.
    EXPECT_EQ(Body(reply).find("SECRET"), std::string::npos) << target;
    EXPECT_NE(Status(reply), 200) << target;
  }
}

TEST(WebRootStart, AFolderWithoutThePageStopsTheServerWithOneLine) {
  const std::string dir = servertest::MakeTempDir();
  // One root does not exist; the other exists but holds no index.html.
  for (const std::string& root : {dir + "/missing", dir}) {
    // Port 0 lets the system choose a port, and 2>&1 brings the error message into the captured
    // output.
    const std::string command = std::string(LL_SCORES_EXE) + " --listen 127.0.0.1:0 --database '" + dir +
                                "/scores.db' --web-root '" + root + "' 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_NE(pclose(p), 0) << out;
    // The message must begin with the program name, the option and the root, and be the only line
    // printed, with a failing exit status.
    EXPECT_EQ(out.rfind("lantern-scores: --web-root: " + root, 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
