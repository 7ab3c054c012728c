#include "server/recorder.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// The parts of the recorder whose storage faults are told (see StorageFaults).
constexpr const char* RECORDING = "recording submissions";
constexpr const char* SYNCING = "syncing submissions to disk";
constexpr const char* READING = "reading the top lists";
constexpr const char* UPDATING_STATISTICS = "updating the planner's statistics";
constexpr const char* FORGETTING_RATES = "forgetting old rate counts";

Outcome FromVerdict(Verdict v) {
  switch (v) {
    case Verdict::Accepted: return Outcome::Accepted;
    case Verdict::TooManyFromAddress: return Outcome::TooManyFromAddress;
    case Verdict::TooManyForPlayer: return Outcome::TooManyForPlayer;
    case Verdict::Repeated: return Outcome::Repeated;
  }
  return Outcome::StoreFailed;
}

}  // namespace

Recorder::Recorder(std::vector<std::unique_ptr<ScoreStore>> writers, std::unique_ptr<ScoreStore> reader,
                   Settings settings)
    : settings_(settings), reader_(std::move(reader)) {
  Refresh();
  for (auto& store : writers) {
    auto w = std::make_unique<Writer>();
    w->store = std::move(store);
    w->sync = w->store->DeferCommitSync();
    writers_.push_back(std::move(w));
  }
  finisher_ = std::thread([this] {
    pthread_setname_np(pthread_self(), FINISHER_THREAD_NAME);
    Finish();
  });
  for (std::size_t i = 0; i < writers_.size(); ++i) {
    Writer& w = *writers_[i];
    w.thread = std::thread([this, &w, i] {
      pthread_setname_np(pthread_self(), WRITER_THREAD_NAME);
      Run(w, i == 0);
    });
  }
  readerThread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), READER_THREAD_NAME);
    Read();
  });
}

Recorder::~Recorder() { Stop(); }

void Recorder::Submit(ScoreEntry entry, std::function<void(Outcome)> done) {
  // One player's submissions always go to the same writer, in order.
  Writer& w = *writers_[std::hash<std::string>{}(entry.submission.userId) % writers_.size()];
  auto pending = std::make_unique<Pending>(Pending{std::move(entry), std::move(done)});
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.closed) {
      w.queue.push_back(std::move(pending));
    }
  }
  if (pending) return pending->done(Outcome::StoreFailed);
  w.wake.notify_one();
}

std::shared_ptr<const TopLists> Recorder::Tops() const {
  std::lock_guard<std::mutex> lock(topsMutex_);
  return tops_;
}

void Recorder::Stop() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  readerWake_.notify_one();
  if (readerThread_.joinable()) readerThread_.join();
  for (auto& w : writers_) {
    {
      std::lock_guard<std::mutex> lock(w->mutex);
      w->queue.push_back(nullptr);  // the end marker: everything before it is recorded first
    }
    w->wake.notify_one();
  }
  for (auto& w : writers_) {
    if (w->thread.joinable()) w->thread.join();
  }
  {
    std::lock_guard<std::mutex> lock(finishMutex_);
    finishClosed_ = true;
  }
  finishWake_.notify_one();
  if (finisher_.joinable()) finisher_.join();
}

void Recorder::Run(Writer& w, bool forgetsOldRates) {
  for (;;) {
    std::vector<std::unique_ptr<Pending>> batch;
    bool last = false;
    if (w.sync) {
      WaitUntilTaken(w);
      std::this_thread::sleep_until(w.batchBegan + COMMIT_GATHER);
    }
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      w.wake.wait_for(lock, WRITER_IDLE_WAKE, [&] { return !w.queue.empty(); });
      while (!w.queue.empty() && batch.size() < BATCH_MAX) {
        std::unique_ptr<Pending> p = std::move(w.queue.front());
        w.queue.pop_front();
        if (!p) {
          last = true;
          break;
        }
        batch.push_back(std::move(p));
      }
      if (!batch.empty()) w.batchBegan = std::chrono::steady_clock::now();
    }
    if (!batch.empty()) {
      std::vector<Placement> placed;
      std::vector<Outcome> outcomes = RecordBatch(w, batch, placed);
      HandOver({w.sync.get(), std::move(batch), std::move(outcomes), std::move(placed)});
    }
    if (forgetsOldRates) ForgetOldRates(w);
    if (last) {
      std::lock_guard<std::mutex> lock(w.mutex);
      w.closed = true;
      for (const std::unique_ptr<Pending>& p : w.queue) {
        if (p) p->done(Outcome::StoreFailed);
      }
      w.queue.clear();
      return;
    }
  }
}

void Recorder::HandOver(Finished finished) {
  {
    std::lock_guard<std::mutex> lock(finishMutex_);
    finished_.push_back(std::move(finished));
  }
  finishWake_.notify_one();
}

// Batches are finished in the order they were committed, so the lists see
// each player's submissions in order. Ends once the writers have ended and
// everything they handed over is answered.
void Recorder::Finish() {
  for (;;) {
    std::deque<Finished> ready;
    bool closed;
    {
      std::unique_lock<std::mutex> lock(finishMutex_);
      finishWake_.wait(lock, [&] { return !finished_.empty() || finishClosed_; });
      ready.swap(finished_);
      closed = finishClosed_;
    }
    takenWake_.notify_all();
    MakeDurable(ready);
    for (Finished& f : ready) {
      Merge(f.batch, f.outcomes, f.placed);
      for (std::size_t i = 0; i < f.batch.size(); ++i) f.batch[i]->done(f.outcomes[i]);
    }
    if (closed && ready.empty()) return;
  }
}

// A writer whose commits the finisher syncs records its next batch only once
// the finisher has taken its last one: the next batch then gathers what
// arrives during a disk sync, as it would if the writer synced itself, and
// is recorded while that sync runs, instead of committing every few
// submissions. Other writers' batches are not waited for.
void Recorder::WaitUntilTaken(const Writer& w) {
  std::unique_lock<std::mutex> lock(finishMutex_);
  takenWake_.wait(lock, [&] {
    return std::none_of(finished_.begin(), finished_.end(), [&](const Finished& f) { return f.sync == w.sync.get(); });
  });
}

// One sync per writer covers all of its batches that are ready. A batch
// whose sync fails is refused as if its transaction had failed.
void Recorder::MakeDurable(std::deque<Finished>& ready) {
  std::vector<CommitSync*> synced;
  for (const Finished& f : ready) {
    if (!f.sync || std::find(synced.begin(), synced.end(), f.sync) != synced.end()) continue;
    synced.push_back(f.sync);
    try {
      f.sync->Sync();
      faults_.Worked(SYNCING);
    } catch (const StoreError& e) {
      std::size_t refused = 0;
      for (Finished& g : ready) {
        if (g.sync != f.sync) continue;
        refused += g.batch.size();
        g.outcomes.assign(g.batch.size(), Outcome::StoreFailed);
      }
      faults_.Failed(SYNCING, e.what(), refused);
    }
  }
}

std::vector<Outcome> Recorder::RecordBatch(Writer& w, const std::vector<std::unique_ptr<Pending>>& batch,
                                           std::vector<Placement>& placed) {
  std::vector<ScoreEntry> entries;
  entries.reserve(batch.size());
  for (const std::unique_ptr<Pending>& p : batch) entries.push_back(p->entry);
  // A connection found dead (the database restarted while it was idle) is
  // only found by failing a batch: the batch is run once more on a fresh one.
  bool reconnected = false;
  for (int attempt = 1;; ++attempt) {
    try {
      const std::vector<Verdict> verdicts = w.store->Record(entries, settings_.limits, &placed, settings_.reviewAbove);
      std::vector<Outcome> outcomes;
      for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const std::array<bool, SCORE_DIFFICULTIES>& held = placed[i].held;
        const bool waits = std::find(held.begin(), held.end(), true) != held.end();
        outcomes.push_back(verdicts[i] == Verdict::Accepted && waits ? Outcome::Held : FromVerdict(verdicts[i]));
      }
      faults_.Worked(RECORDING);
      return outcomes;
    } catch (const StoreError& e) {
      if (e.retry && attempt < RACE_RETRIES) continue;
      if (e.lost && !reconnected) {
        reconnected = true;
        continue;
      }
      faults_.Failed(RECORDING, e.what(), batch.size());
      return std::vector<Outcome>(batch.size(), Outcome::StoreFailed);
    }
  }
}

namespace {

// The snapshot a batch is merged into: the current one until the first
// change, which copies it. Few submissions change a top 100, and copying its
// 300 entries for every batch (and freeing the copy on whichever request
// thread let go of it last) was a cost under load.
class DraftLists {
 public:
  explicit DraftLists(std::shared_ptr<const TopLists> base) : base_(std::move(base)) {}
  const TopList& Read(std::size_t d) const { return (copy_ ? *copy_ : *base_).lists[d]; }
  TopList& Write(std::size_t d) {
    if (!copy_) copy_ = std::make_shared<TopLists>(*base_);
    return copy_->lists[d];
  }
  std::shared_ptr<const TopLists> Result() const { return copy_ ? copy_ : base_; }

 private:
  std::shared_ptr<const TopLists> base_;
  std::shared_ptr<TopLists> copy_;
};

// The database's rule applied to the snapshot: a better score replaces a
// worse one, an equal score ranks below the earlier one, the name is the
// latest, a hidden player leaves the lists and so does a best held for
// review. Merging the same submission twice changes nothing. A list cut at
// TOP_LIST_SIZE may come out shorter until the next reading fills it again.
void MergeEntry(DraftLists& tops, const ScoreEntry& e, const Placement& placed) {
  for (std::size_t d = 0; d < SCORE_DIFFICULTIES; ++d) {
    const BestScore& best = e.submission.best[d];
    const TopList& list = tops.Read(d);
    const auto listed =
        std::find_if(list.begin(), list.end(), [&](const TopEntry& t) { return t.playerId == e.submission.userId; });
    if (listed != list.end()) {
      const auto index = listed - list.begin();
      const bool keeps = !placed.hidden && listed->score >= best.score;
      if (listed->name != e.submission.name) tops.Write(d)[static_cast<std::size_t>(index)].name = e.submission.name;
      if (keeps) continue;
      tops.Write(d).erase(tops.Write(d).begin() + index);
    }
    if (placed.hidden || !placed.raised[d] || placed.held[d]) continue;
    const TopList& now = tops.Read(d);
    const auto at = std::find_if(now.begin(), now.end(), [&](const TopEntry& t) { return t.score < best.score; });
    if (at == now.end() && now.size() >= TOP_LIST_SIZE) continue;
    const auto index = at - now.begin();
    TopList& changed = tops.Write(d);
    changed.insert(changed.begin() + index,
                   {e.submission.userId, e.submission.name, best.score, best.awards, e.received});
    if (changed.size() > TOP_LIST_SIZE) changed.pop_back();
  }
}

}  // namespace

void Recorder::Merge(const std::vector<std::unique_ptr<Pending>>& batch, const std::vector<Outcome>& outcomes,
                     const std::vector<Placement>& placed) {
  std::lock_guard<std::mutex> lock(topsMutex_);
  DraftLists merged(tops_);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (outcomes[i] != Outcome::Accepted && outcomes[i] != Outcome::Held) continue;
    MergeEntry(merged, batch[i]->entry, placed[i]);
    if (reading_) mergedWhileReading_.emplace_back(batch[i]->entry, placed[i]);
  }
  tops_ = merged.Result();
}

// Reads the lists again once per cache period, until the server stops.
void Recorder::Read() {
  std::unique_lock<std::mutex> lock(stopMutex_);
  while (!readerWake_.wait_for(lock, settings_.cacheTime, [&] { return stopping_; })) {
    lock.unlock();
    Refresh();
    lock.lock();
  }
}

// A batch committed while the lists are read may be missing from the reading
// but already merged into the snapshot it replaces; so everything merged
// meanwhile is merged into the reading too.
void Recorder::Refresh() {
  {
    std::lock_guard<std::mutex> lock(topsMutex_);
    reading_ = true;
  }
  auto fresh = std::make_shared<TopLists>();
  const auto started = std::chrono::steady_clock::now();
  bool read = true;
  // As a batch, a reading that finds its connection dead is made once more on a fresh one.
  for (bool reconnected = false;; reconnected = true) {
    try {
      for (int d = 1; d <= SCORE_DIFFICULTIES; ++d)
        fresh->lists[static_cast<std::size_t>(d - 1)] = reader_->Top(d, TOP_LIST_SIZE);
      faults_.Worked(READING);
      break;
    } catch (const StoreError& e) {
      if (e.lost && !reconnected) continue;
      faults_.Failed(READING, e.what());
      read = false;
      break;
    }
  }
  const auto took = std::chrono::steady_clock::now() - started;
  {
    std::lock_guard<std::mutex> lock(topsMutex_);
    reading_ = false;
    if (read || !tops_) {  // else keep serving the last good lists
      DraftLists merged(std::move(fresh));
      for (const auto& [entry, placed] : mergedWhileReading_) MergeEntry(merged, entry, placed);
      tops_ = merged.Result();
    }
    mergedWhileReading_.clear();
  }
  if (read && took > TOP_LISTS_SLOW_READ) UpdateStatistics();
}

void Recorder::UpdateStatistics() {
  const auto now = std::chrono::steady_clock::now();
  if (statisticsUpdated_ != std::chrono::steady_clock::time_point{} && now - statisticsUpdated_ < STATISTICS_INTERVAL)
    return;
  statisticsUpdated_ = now;
  try {
    reader_->UpdateStatistics();
    faults_.Worked(UPDATING_STATISTICS);
  } catch (const StoreError& e) {
    faults_.Failed(UPDATING_STATISTICS, e.what());
  }
}

// Once a minute: rate counts older than a minute can no longer matter.
void Recorder::ForgetOldRates(Writer& w) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const int64_t minute = now / RATE_WINDOW_SECONDS;
  if (minute == w.ratesForgottenMinute) return;
  try {
    w.store->ForgetRatesBefore(now - RATE_WINDOW_SECONDS);
    w.ratesForgottenMinute = minute;
    faults_.Worked(FORGETTING_RATES);
  } catch (const StoreError& e) {
    faults_.Failed(FORGETTING_RATES, e.what());
  }
}
