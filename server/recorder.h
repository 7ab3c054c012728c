// The path of a submission to the database, and the cached top lists.
//
// The HTTP side hands submissions to writer threads, each with its own
// database connection. A writer takes whatever has queued up and records it
// in one transaction (group commit: one disk sync for many submissions). It
// then passes the committed batch to the finisher thread, which merges it
// into the top lists and answers its requests, while the writer goes on with
// the next batch: waking a batch's waiting threads one by one is slow, and
// the writer is the one thing that cannot run side by side with itself. Where the engine allows it (SQLite), the
// finisher also makes the batches durable, one disk sync for all it has, before it answers them, so the writer never
// waits for the disk. Requests read the top lists from a snapshot and never touch the database: the finisher merges
// each committed batch into the snapshot before answering it, so a reply always shows the submission it answers, and
// once per cache period the reader thread, on a connection of its own, reads the lists from the database again, which
// brings in what other servers recorded. The cache is the only state a server keeps, so several servers can share one
// PostgreSQL database. server/THREADS.md maps these threads with the server's others.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/limits.h"
#include "server/score_store.h"
#include "server/storage_faults.h"

struct TopLists {
  std::array<TopList, SCORE_DIFFICULTIES> lists;  // difficulty d at index d - 1
};

// Repeated: acknowledged, not stored again (the player's last report said the
// same). Held: stored, and a best score waits for review before it is listed.
enum class Outcome { Accepted, Held, Repeated, TooManyFromAddress, TooManyForPlayer, StoreFailed };

class Recorder {
 public:
  struct Settings {
    RateLimits limits;
    std::chrono::milliseconds cacheTime{DEFAULT_CACHE_MILLISECONDS};  // how often the reader reads the lists
    ReviewThresholds reviewAbove{};
  };

  // One writer thread per writing store, the finisher, and the reader thread
  // on its own store. Reads the top lists once before returning.
  // Thread safety: main thread only, as is the destructor.
  Recorder(std::vector<std::unique_ptr<ScoreStore>> writers, std::unique_ptr<ScoreStore> reader, Settings settings);
  ~Recorder();

  // Records one submission. `done` runs on a recorder thread once it is
  // committed (and durable) or refused; it must be quick, as the batch's
  // other submissions are answered after it.
  // Thread safety: any thread.
  void Submit(ScoreEntry entry, std::function<void(Outcome)> done);
  // The latest snapshot of the top lists. Thread safety: any thread.
  std::shared_ptr<const TopLists> Tops() const;
  // Finishes the queued submissions and stops the writers.
  // Thread safety: any thread but the recorder's own; once the HTTP side
  // has stopped submitting (a later submission is refused).
  void Stop();

 private:
  struct Pending {
    ScoreEntry entry;
    std::function<void(Outcome)> done;
  };
  struct Writer {
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<CommitSync> sync;  // null: the store syncs at each commit
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<Pending>> queue;  // a null entry ends the writer
    std::thread thread;
    bool closed = false;  // set by the writer as it ends
    std::chrono::steady_clock::time_point batchBegan;
    int64_t ratesForgottenMinute = 0;
  };

  // A committed batch on its way to the finisher.
  struct Finished {
    CommitSync* sync;  // what must run before the batch is durable; may be null
    std::vector<std::unique_ptr<Pending>> batch;
    std::vector<Outcome> outcomes;
    std::vector<Placement> placed;
  };

  void Run(Writer& w, bool forgetsOldRates);
  void HandOver(Finished finished);
  void Finish();
  void MakeDurable(std::deque<Finished>& ready);
  void WaitUntilTaken(const Writer& w);
  std::vector<Outcome> RecordBatch(Writer& w, const std::vector<std::unique_ptr<Pending>>& batch,
                                   std::vector<Placement>& placed);
  void Merge(const std::vector<std::unique_ptr<Pending>>& batch, const std::vector<Outcome>& outcomes,
             const std::vector<Placement>& placed);
  void Read();
  void Refresh();
  void UpdateStatistics();
  void ForgetOldRates(Writer& w);

  Settings settings_;
  StorageFaults faults_;
  std::vector<std::unique_ptr<Writer>> writers_;
  std::mutex finishMutex_;
  std::condition_variable finishWake_;
  std::condition_variable takenWake_;  // the finisher has taken what was handed over
  std::deque<Finished> finished_;
  bool finishClosed_ = false;  // set once every writer has ended
  std::thread finisher_;
  std::unique_ptr<ScoreStore> reader_;
  std::thread readerThread_;
  std::condition_variable readerWake_;  // with stopMutex_: the server stops
  std::chrono::steady_clock::time_point statisticsUpdated_;
  mutable std::mutex topsMutex_;
  std::shared_ptr<const TopLists> tops_;
  // While the reader reads the lists, what the finisher merges is kept here
  // too, to be merged again into the reading (it may have been committed too
  // late for it).
  bool reading_ = false;
  std::vector<std::pair<ScoreEntry, Placement>> mergedWhileReading_;  // each stored entry, and where it left its player
  std::mutex stopMutex_;
  bool stopping_ = false;
};
