/*
 * Tracks which storage parts are failing, under one mutex. Failed logs a single timestamped line
 * when the set of failing parts goes from empty to non-empty. Worked logs the outage's length and
 * cost when the last failing part recovers. Between the two, Failed only adds to the counters.
 */
#include "server/storage_faults.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "server/request_log.h"

void LogStorageLine(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
  // A log reader that stalls must not stop the storage threads that write these.
  WriteWithin(STDERR_FILENO, std::string(stamp) + " lantern-scores: " + text + "\n",
              std::chrono::steady_clock::now() + STORAGE_LINE_WAIT);
}

void StorageFaults::Failed(const std::string& part, const std::string& error, std::size_t refused) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_ += refused;
  ++failures_;
  // A part failing during an ongoing fault only joins the set; a second failure of the same part
  // is absorbed by std::set.
  if (!failing_.empty()) {
    failing_.insert(part);
    return;
  }
  failing_.insert(part);
  began_ = std::chrono::steady_clock::now();
  LogStorageLine("storage error " + part + ": " + error + " (further faults are counted until it works again)");
}

void StorageFaults::Worked(const std::string& part) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Nothing is logged unless this part was failing and was the last one. With writer and reader
  // failing, the writer's recovery leaves the reader in the set, so it stays silent.
  if (failing_.erase(part) == 0 || !failing_.empty()) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
  char text[160];
  std::snprintf(text, sizeof text, "storage works again after %.1f s: %zu failed calls, %zu submissions refused",
                seconds, failures_, refused_);
  LogStorageLine(text);
  refused_ = failures_ = 0;
}
