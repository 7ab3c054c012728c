// Shared by the networking tests: a fixture with fresh module globals, the
// event pump driven until a condition holds, a one-connection TCP server on
// 127.0.0.1 that runs a script on its own thread, a many-connection server
// that misbehaves, a count of what the process holds, and recording handlers.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "net/async.h"
#include "net/data_buffer.h"
#include "net/http.h"
#include "net/script_socket.h"
#include "net/socket.h"
#include "runtime/runtime.h"

constexpr int TEST_TIMEOUT_MS = 5000;

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zoInit_runtime();
    zoInit_net();
  }

  // Pumps the events until `done` holds; false after TEST_TIMEOUT_MS.
  static bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_TIMEOUT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
      zo_asyncevent_UpdateAsyncEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Waits, without pumping, until `done` holds; false after TEST_TIMEOUT_MS.
  static bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_TIMEOUT_MS);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Pumps for a while, for checks that something does not happen.
  static void PumpFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      zo_asyncevent_UpdateAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// A TCP server on 127.0.0.1 (a free port) that accepts one connection and
// runs `script` on it on its own thread, then closes it. Every wait is
// bounded by TEST_TIMEOUT_MS.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(int fd)> script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, script] { Serve(script); });
  }
  ~LoopbackServer() { Join(); }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Waits for the script to end; what it recorded may be read afterwards.
  void Join() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

  // Reads until the end of a request head (and `bodyBytes` more), the
  // peer's close or the time limit.
  static std::string ReadRequest(int fd, size_t bodyBytes = 0) {
    std::string got;
    char chunk[4096];
    for (;;) {
      size_t headEnd = got.find("\r\n\r\n");
      if (headEnd != std::string::npos && got.size() >= headEnd + 4 + bodyBytes) return got;
      if (!Readable(fd)) return got;
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return got;
      got.append(chunk, size_t(n));
    }
  }
  // Reads until the peer closes (or the time limit).
  static void WaitForClose(int fd) {
    char chunk[4096];
    while (Readable(fd) && ::recv(fd, chunk, sizeof chunk, 0) > 0) {
    }
  }
  static void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += size_t(n);
    }
  }
  // Sends in pieces of `piece` bytes with a pause between them, so that
  // they reach the client in separate receives.
  static void SendPieces(int fd, const std::string& bytes, size_t piece, int pauseMs) {
    for (size_t at = 0; at < bytes.size(); at += piece) {
      SendAll(fd, bytes.substr(at, piece));
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  }
  // Ends the connection with a reset, so the client's receive fails.
  static void Reset(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }

 private:
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, TEST_TIMEOUT_MS) > 0;
  }

  void Serve(const std::function<void(int fd)>& script) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, TEST_TIMEOUT_MS) <= 0) return;
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    script(fd);
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A server on 127.0.0.1 that serves any number of connections at once, all
// alike and all hostile, from one thread: it accepts every connection, reads
// and drops whatever the client sends, and does one of these, until the
// client closes the connection or the server is destroyed.
enum class Hostility {
  Stall,           // answers nothing
  EndlessBody,     // a status line, then body bytes without end
  EndlessHeaders,  // a status line, then header lines without end
  CloseAtOnce,     // closes each connection as soon as it has accepted it
  TrickleBody,     // a status line, then one body byte now and then
  NeverAccept,     // a full accept queue: connects wait for the time-out
};

class HostileServer {
 public:
  explicit HostileServer(Hostility hostility) : hostility_(hostility) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (hostility == Hostility::NeverAccept) {
      // A backlog of 0 holds one connection; later connects get no answer.
      ::listen(listener_, 0);
      filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address);
      return;
    }
    ::listen(listener_, 64);
    if (::pipe(stop_) != 0) ADD_FAILURE() << "no pipe to stop the hostile server";
    thread_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    if (thread_.joinable()) {
      if (::write(stop_[1], "x", 1) != 1) ADD_FAILURE() << "the hostile server was not told to stop";
      thread_.join();
      ::close(stop_[0]);
      ::close(stop_[1]);
    }
    if (filler_ >= 0) ::close(filler_);
    ::close(listener_);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  static constexpr size_t CHUNK = 4096;
  static constexpr int TRICKLE_MS = 20;

  // What an open connection gets each time it can take more: nothing, a
  // chunk of body or header lines, or one body byte per TRICKLE_MS.
  std::string More() const {
    switch (hostility_) {
      case Hostility::EndlessBody: return std::string(CHUNK, 'b');
      case Hostility::EndlessHeaders: {
        std::string lines;
        while (lines.size() < CHUNK) lines += "X-Padding: 0123456789\r\n";
        return lines;
      }
      case Hostility::TrickleBody: return "b";
      default: return "";
    }
  }

  void Serve() {
    const std::string more = More();
    const bool floods = more.size() > 1;
    std::vector<int> open;
    for (;;) {
      std::vector<pollfd> watch{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (int fd : open) watch.push_back({fd, short(POLLIN | (floods ? POLLOUT : 0)), 0});
      ::poll(watch.data(), watch.size(), more.size() == 1 ? TRICKLE_MS : -1);
      if (watch[0].revents) break;
      std::vector<int> still;
      for (size_t i = 2; i < watch.size(); ++i) {
        const int fd = watch[i].fd;
        const short got = watch[i].revents;
        char drop[CHUNK];
        bool closed =
            (got & (POLLERR | POLLHUP)) || ((got & POLLIN) && ::recv(fd, drop, sizeof drop, MSG_DONTWAIT) <= 0);
        if (!closed && !more.empty() && (!floods || (got & POLLOUT))) {
          closed = ::send(fd, more.data(), more.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN;
        }
        if (closed) {
          ::close(fd);
        } else {
          still.push_back(fd);
        }
      }
      open.swap(still);
      if (watch[1].revents & POLLIN) Accept(open);
    }
    for (int fd : open) ::close(fd);
  }

  void Accept(std::vector<int>& open) {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    if (hostility_ == Hostility::CloseAtOnce) {
      ::close(fd);
      return;
    }
    if (hostility_ != Hostility::Stall) {
      const std::string status = "HTTP/1.0 200 OK\r\n";
      ::send(fd, status.data(), status.size(), MSG_NOSIGNAL);
      // The body starts after the blank line that ends the head.
      if (hostility_ != Hostility::EndlessHeaders) ::send(fd, "\r\n", 2, MSG_NOSIGNAL);
    }
    open.push_back(fd);
  }

  Hostility hostility_;
  int listener_ = -1;
  int filler_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// What a process holds that a request must give back: its threads, its open
// files and the collector's bytes that the roots reach.
struct ProcessHoldings {
  int threads;
  int files;
  int collectedBytes;

  // Two full collections (the first also keeps what the write rule queued
  // since the last one, the second only what the roots reach), then the
  // garbage destroyed, which closes the sockets earlier tests dropped.
  static ProcessHoldings Now() {
    gc_mark();
    gc_collect_all();
    gc_collect_all();
    gc_flush_free(INT_MAX);
    return {Entries("/proc/self/task"), Entries("/proc/self/fd"), gc_alloced_bytes};
  }
  bool operator==(const ProcessHoldings& o) const {
    return threads == o.threads && files == o.files && collectedBytes == o.collectedBytes;
  }

 private:
  static int Entries(const char* folder) {
    int count = 0;
    if (DIR* dir = ::opendir(folder)) {
      while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
      ::closedir(dir);
    }
    return count;
  }
};

inline std::ostream& operator<<(std::ostream& os, const ProcessHoldings& h) {
  return os << h.threads << " threads, " << h.files << " files, " << h.collectedBytes << " collected bytes";
}

// A port on 127.0.0.1 where nothing listens.
inline int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Records every completion of an HTTP request.
class RequestRecorder : public Object, public c_IOnHttpRequestComplete {
 public:
  int calls = 0;
  c_HttpRequest* last = nullptr;
  int p_OnHttpRequestComplete(c_HttpRequest* request) override {
    ++calls;
    last = request;
    return 0;
  }
};

// A String from UTF-8 source text.
inline String Text(const char* utf8) {
  return String::FromUtf8(reinterpret_cast<const unsigned char*>(utf8), std::char_traits<char>::length(utf8));
}

inline std::string Utf8(const String& text) { return text.ToUtf8(); }
