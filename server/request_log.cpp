#include "server/request_log.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>

RequestLog::RequestLog(int fd)
    : fd_(fd), thread_([this] {
        pthread_setname_np(pthread_self(), REQUEST_LOG_THREAD_NAME);
        Run();
      }) {}

RequestLog::~RequestLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RequestLog::Add(const char* line, std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return waiting_.size() < REQUEST_LOG_BUFFER_MAX; });
  const bool wasEmpty = waiting_.empty();
  waiting_.append(line, size);
  if (wasEmpty) wake_.notify_one();
}

void RequestLog::Run() {
  std::string writing;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
      if (waiting_.empty()) return;  // stopping, and everything is written
      writing.swap(waiting_);
    }
    room_.notify_all();
    for (std::size_t done = 0; done < writing.size();) {
      const ssize_t n = write(fd_, writing.data() + done, writing.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // nowhere to write the log: the lines are dropped
      done += static_cast<std::size_t>(n);
    }
    writing.clear();
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, REQUEST_LOG_GATHER, [&] { return stopping_; });
  }
}
