#include "server/request_log.h"

#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Once the descriptor takes more, a write of at most PIPE_BUF bytes finds
// room in a pipe, a socket or a terminal without waiting for the reader.
bool WriteSlice(int fd, std::string_view text, std::size_t& done, std::chrono::milliseconds wait) {
  pollfd ready{fd, POLLOUT, 0};
  const int polled = poll(&ready, 1, static_cast<int>(wait.count()));
  if (polled <= 0) return polled == 0 || errno == EINTR;
  if (ready.revents & (POLLERR | POLLNVAL)) return false;
  const ssize_t n = write(fd, text.data() + done, std::min<std::size_t>(text.size() - done, PIPE_BUF));
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  done += static_cast<std::size_t>(n);
  return n > 0;
}

}  // namespace

bool WriteWithin(int fd, std::string_view text, std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < text.size()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WriteSlice(fd, text, done, left)) return false;
  }
  return true;
}

RequestLog::RequestLog(int fd)
    : fd_(fd), thread_([this] {
        pthread_setname_np(pthread_self(), REQUEST_LOG_THREAD_NAME);
        Run();
      }) {}

RequestLog::~RequestLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stopBy_ = std::chrono::steady_clock::now() + REQUEST_LOG_STOP_WAIT;
  }
  wake_.notify_one();
  thread_.join();
}

void RequestLog::Add(const char* line, std::size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_.size() + size > REQUEST_LOG_BUFFER_MAX) {
    ++unreported_;
    ++dropped_;
    return;
  }
  const bool wasEmpty = waiting_.empty();
  waiting_.append(line, size);
  if (wasEmpty) wake_.notify_one();
}

std::uint64_t RequestLog::Dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

void RequestLog::Run() {
  std::string writing;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
      if (waiting_.empty()) return;  // stopping, and everything is written
      writing.swap(waiting_);
      // The lines were dropped after the ones taken here, and before any added from now on.
      if (unreported_ > 0) {
        writing += "lantern-scores: " + std::to_string(unreported_) +
                   " request log lines dropped: standard error was not read fast enough\n";
        unreported_ = 0;
      }
    }
    std::size_t done = 0;
    while (done < writing.size()) {
      std::chrono::milliseconds wait = REQUEST_LOG_STOP_CHECK;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
          wait =
              std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(stopBy_ - std::chrono::steady_clock::now()));
          if (wait.count() <= 0) return;  // the reader took nothing in time: the rest is dropped
        }
      }
      if (!WriteSlice(fd_, writing, done, wait)) break;  // nowhere to write the log: the lines are dropped
    }
    writing.clear();
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, REQUEST_LOG_GATHER, [&] { return stopping_; });
  }
}
