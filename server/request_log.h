// The request log: one line per request on standard error, written by a
// thread of its own. Request threads only copy their line into a buffer; the
// log thread writes whatever has gathered in one call. Writing each line
// itself, under a lock so that lines never mix, took a fifth of a request
// thread's time under load, most of it waiting for that lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Lines waiting for the log thread. A log reader that stops reading (a full
// pipe) makes request threads wait here rather than the buffer grow.
constexpr std::size_t REQUEST_LOG_BUFFER_MAX = 1024 * 1024;
// After each write the log thread lets lines gather this long: waking it for
// every line cost a wake-up of the thread per request under load.
constexpr std::chrono::milliseconds REQUEST_LOG_GATHER{10};
// The log thread's name, as process viewers show it.
constexpr const char* REQUEST_LOG_THREAD_NAME = "scores-log";

class RequestLog {
 public:
  explicit RequestLog(int fd);
  // Writes every line added before, then stops the thread.
  ~RequestLog();

  // Adds one line, newline included. Safe from any thread.
  void Add(const char* line, std::size_t size);

 private:
  void Run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_, room_;
  std::string waiting_;
  bool stopping_ = false;
  std::thread thread_;
};
