// The request log: every line written whole and in each thread's order,
// including the ones added just before the log stops, through a pipe whose
// reader is slower than the writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "server/request_log.h"

namespace {

TEST(RequestLog, LinesFromManyThreadsArriveWholeAndInOrder) {
  constexpr int THREADS = 8, LINES = 3000;  // about 1.5 MiB: more than the log's buffer and the pipe's
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) {
      received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::yield();
    }
  });
  {
    RequestLog log(fds[1]);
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
  close(fds[1]);
  reader.join();
  close(fds[0]);

  std::vector<int> next(THREADS, 0);
  std::size_t at = 0;
  int lines = 0;
  while (at < received.size()) {
    const std::size_t end = received.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    const std::string line = received.substr(at, end - at);
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < THREADS) << line;
    EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++) << line;
    EXPECT_EQ(line.substr(line.size() - 40), std::string(40, static_cast<char>('a' + t))) << line;
    at = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, THREADS * LINES);
}

}  // namespace
