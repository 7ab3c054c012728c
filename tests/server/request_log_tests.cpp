// The request log: every line it writes is whole and in its thread's order;
// a reader that is slow or stalls never holds up the writers, and the lines
// dropped meanwhile are counted in a note once the log can write again; a
// reader that never reads again delays the stop by a bounded time only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/request_log.h"

namespace {

constexpr int THREADS = 8, LINES = 8000;  // about 4 MiB: more than the log holds (two buffers) and the pipe

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) close(fd);
  }
  int fds[2];
};

void AddLines(RequestLog& log) {
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < LINES; ++i) {
        const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                 std::string(40, static_cast<char>('a' + t)) + "\n";
        log.Add(line.data(), line.size());
      }
    });
  }
  for (auto& w : writers) w.join();
}

// The whole lines received plus those the notes say were dropped; checks
// each line unless the text may still be growing.
long CountLines(const std::string& received, bool check = true) {
  std::vector<int> next(THREADS, 0);
  long lines = 0;
  for (std::size_t at = 0; at < received.size();) {
    const std::size_t end = received.find('\n', at);
    if (end == std::string::npos) {
      if (check) ADD_FAILURE() << "a line without its end";
      break;
    }
    const std::string line = received.substr(at, end - at);
    at = end + 1;
    long dropped = 0;
    if (std::sscanf(line.c_str(), "lantern-scores: %ld request log lines dropped", &dropped) == 1) {
      lines += dropped;
      continue;
    }
    if (!check) {
      ++lines;
      continue;
    }
    int t = -1, i = -1;
    if (std::sscanf(line.c_str(), "thread %d line %d", &t, &i) != 2 || t < 0 || t >= THREADS) {
      ADD_FAILURE() << line;
      continue;
    }
    EXPECT_GE(i, next[static_cast<std::size_t>(t)]) << line;
    next[static_cast<std::size_t>(t)] = i + 1;
    EXPECT_EQ(line.substr(line.size() - 40), std::string(40, static_cast<char>('a' + t))) << line;
    ++lines;
  }
  return lines;
}

TEST(RequestLog, ASlowOrStalledReaderLosesLinesOnlyAsCountedNeverHoldsUpTheWriters) {
  for (const bool stalls : {false, true}) {
    SCOPED_TRACE(stalls ? "the reader starts once every line is added" : "a slow reader");
    Pipe p;
    std::atomic<bool> added{false};
    std::mutex mutex;
    std::string received;
    std::thread reader([&] {
      while (stalls && !added) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      char chunk[4096];
      ssize_t n;
      while ((n = read(p.fds[0], chunk, sizeof chunk)) > 0) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          received.append(chunk, static_cast<std::size_t>(n));
        }
        std::this_thread::yield();
      }
    });
    std::uint64_t dropped = 0;
    {
      RequestLog log(p.fds[1]);
      AddLines(log);
      added = true;
      dropped = log.Dropped();
      // The stop gives up on a slow reader: wait until it has everything.
      for (int i = 0; i < 6000; ++i) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (CountLines(received, false) >= THREADS * LINES) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    close(p.fds[1]);
    p.fds[1] = -1;
    reader.join();
    EXPECT_EQ(CountLines(received), THREADS * LINES);
    if (stalls) {
      EXPECT_GT(dropped, 0u);
    }
  }
}

TEST(RequestLog, AReaderThatNeverReadsDelaysTheStopByTheStopWaitOnly) {
  Pipe p;
  const auto start = std::chrono::steady_clock::now();
  {
    RequestLog log(p.fds[1]);
    AddLines(log);
    EXPECT_GT(log.Dropped(), 0u);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, REQUEST_LOG_STOP_WAIT + std::chrono::seconds(10));
  EXPECT_FALSE(WriteWithin(p.fds[1], std::string(1 << 20, 'x'),
                           std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
}

}  // namespace
