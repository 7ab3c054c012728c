// Storage faults on the server's log. A fault is told once, with the time,
// when the storage stops working, and once more when every part that failed
// works again, with what the fault cost; never once per request or batch.
// A database that restarts or a full disk would otherwise fill the log.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

#include "server/limits.h"

// Writes "TIME lantern-scores: TEXT" on standard error, the time in UTC as
// request lines have it. Thread safety: any thread.
void LogStorageLine(const std::string& text);

// Thread safety: every member, any thread.
class StorageFaults {
 public:
  // `part` failed (the writer, the reader, ...), refusing `refused` submissions.
  void Failed(const std::string& part, const std::string& error, std::size_t refused = 0);
  // `part` worked.
  void Worked(const std::string& part);

 private:
  std::mutex mutex_;
  std::set<std::string> failing_;
  std::chrono::steady_clock::time_point began_;
  std::size_t refused_ = 0, failures_ = 0;
};
