// The request log: one line per request on standard error, written by a
// thread of its own. Request threads only copy their line into a buffer; the
// log thread writes whatever has gathered in one call. Writing each line
// itself, under a lock so that lines never mix, kept request threads
// waiting for that lock under load.
//
// A reader that stops reading (a full pipe, a stalled terminal) never holds
// up a request or the stop: lines that find the buffer full are dropped and
// counted, and the log says how many once it can write again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "server/limits.h"

class RequestLog {
 public:
  // Starts the log thread. Thread safety: any thread; the destructor on the
  // same one, once no other thread adds lines.
  explicit RequestLog(int fd);
  // Writes the lines added before, for at most REQUEST_LOG_STOP_WAIT, then
  // stops the thread.
  ~RequestLog();

  // Adds one line, newline included, or drops it when the buffer is full.
  // Never waits for the reader. Thread safety: any thread.
  void Add(const char* line, std::size_t size);
  // Lines dropped since the log began. Thread safety: any thread.
  std::uint64_t Dropped() const;

 private:
  void Run();

  const int fd_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string waiting_;
  std::uint64_t unreported_ = 0;  // dropped lines not yet told of
  std::uint64_t dropped_ = 0;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point stopBy_;
  std::thread thread_;
};

// Writes `text` to `fd` unless the reader takes nothing until `deadline`;
// false when not all of it was written. Never blocks past the deadline, so
// it suits any line written where a stalled reader must not stop the server.
// Thread safety: any thread.
bool WriteWithin(int fd, std::string_view text, std::chrono::steady_clock::time_point deadline);
