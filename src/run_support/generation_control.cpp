/*
 * Holds one generation run's shared state. Progress counters are written by the worker and read by
 * any thread. Begin succeeds only once. A cancel keeps the first reason, cancels the database
 * connection target and passes on to registered follower runs. MarkFinished and a cancel exclude
 * each other under the mutex, so whichever comes first wins. A watchdog thread times the run out
 * unless it is stopped before its deadline. A thread-local pointer, set by CurrentGenerationScope,
 * lets deep code such as word wrapping poll for a cancel.
 */
#include "run_support/generation_control.h"

#include <algorithm>
#include <chrono>

#include "db/db_interfaces.h"

QuorvelGenerationControl::~QuorvelGenerationControl() {
  // Cancels first, so a connection still working is told to stop. The target is then released only
  // after the lock is dropped.
  RequestCancel(CancelReason::Cancelled);
  std::shared_ptr<IDbConnection> old;
  {
    std::lock_guard<std::mutex> lock(mutex);
    old.swap(cancelTarget);
  }
}

bool QuorvelGenerationControl::Begin() {
  std::uint8_t expected = 0;
  // Only the first call returns true. Progress is reset only when no cancel is recorded yet, so a
  // run cancelled before it began keeps its values.
  if (!begun.compare_exchange_strong(expected, 1)) return false;
  if (cancelReason.load() == 0) {
    stage.store(GenerationStage::Preparing);
    percent.store(0);
    rows.store(0);
    bytes.store(0);
  }
  return true;
}

void QuorvelGenerationControl::UpdateProgress(std::int32_t newStage, std::int32_t newPercent, std::uint64_t newRows,
                                              std::uint64_t newBytes) {
  stage.store(newStage);
  percent.store(std::clamp(newPercent, 0, 100));
  rows.store(newRows);
  bytes.store(newBytes);
}

GenerationProgress QuorvelGenerationControl::GetProgress() const {
  GenerationProgress progress;
  progress.stage = stage.load();
  progress.percent = percent.load();
  progress.rows = rows.load();
  progress.bytes = bytes.load();
  return progress;
}

void QuorvelGenerationControl::SetCancelTarget(std::shared_ptr<IDbConnection> target) {
  std::shared_ptr<IDbConnection> old;
  {
    std::lock_guard<std::mutex> lock(mutex);
    old = std::move(cancelTarget);
    cancelTarget = std::move(target);
  }
  // old is released here, outside the lock: its destructor may be slow.
}

void QuorvelGenerationControl::RequestCancel(std::int32_t reason) {
  // Any other reason, 0 included, is ignored. The compare-exchange keeps the first reason, so a
  // timeout after a cancel leaves Cancelled. Swapping the followers out empties the list, so each
  // follower is reached at most once.
  if (reason != CancelReason::Cancelled && reason != CancelReason::TimedOut) return;
  std::shared_ptr<IDbConnection> target;
  std::vector<std::weak_ptr<QuorvelGenerationControl>> reached;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (finished) return;
    std::int32_t expected = 0;
    if (!cancelReason.compare_exchange_strong(expected, reason)) return;
    cancelRequested.store(1);
    target = cancelTarget;
    reached.swap(followers);
  }
  // Outside the lock: a slow driver cancel, or one that clears the target
  // through SetCancelTarget, must not block or deadlock.
  if (target) target->Cancel();
  for (const auto& weak : reached)
    if (const auto follower = weak.lock()) follower->RequestCancel(reason);
}

void QuorvelGenerationControl::ForwardCancelTo(const std::shared_ptr<QuorvelGenerationControl>& follower) {
  // A follower added before a cancel is held weakly and told when the cancel comes. After a cancel
  // it is told at once, outside the lock. After MarkFinished without a cancel it is not added at
  // all.
  if (!follower || follower.get() == this) return;
  std::int32_t reason = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    reason = cancelReason.load();
    if (reason == 0) {
      if (finished) return;
      // A layout starts one run per distinct subreport binding: drop the
      // runs that have ended so the list stays short.
      std::erase_if(followers, [](const std::weak_ptr<QuorvelGenerationControl>& w) { return w.expired(); });
      followers.push_back(follower);
      return;
    }
  }
  follower->RequestCancel(reason);
}

bool QuorvelGenerationControl::MarkFinished() {
  std::lock_guard<std::mutex> lock(mutex);
  // A cancelled run never counts as finished, and once finished, RequestCancel returns without
  // cancelling.
  if (finished || cancelReason.load() != 0) return false;
  finished = true;
  return true;
}

GenerationWatchdog::GenerationWatchdog(std::shared_ptr<QuorvelGenerationControl> control)
    : control(std::move(control)) {}

GenerationWatchdog::~GenerationWatchdog() { Stop(); }

void GenerationWatchdog::Start(std::int64_t seconds) {
  // A second Start, a timeout of zero or less, or an earlier Stop starts no thread.
  if (thread.joinable() || seconds <= 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (stop) return;
  }
  thread = std::thread([this, seconds] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate rules out spurious wakeups. Timeout is called only after the lock is released.
    const bool stopped = condition.wait_until(lock, deadline, [this] { return stop; });
    lock.unlock();
    if (!stopped && control) control->Timeout();
  });
}

void GenerationWatchdog::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  condition.notify_all();
  // Joining from the watchdog's own thread would throw, so the join is skipped there.
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

namespace {
thread_local QuorvelGenerationControl* currentGeneration = nullptr;
}

QuorvelGenerationControl* CurrentGeneration() { return currentGeneration; }

// False when no scope has set a generation on this thread.
bool IsCurrentGenerationCancelled() {
  QuorvelGenerationControl* control = currentGeneration;
  return control && control->IsCancelled();
}

// Saves the thread's previous generation and restores it in the destructor, so scopes can nest.
CurrentGenerationScope::CurrentGenerationScope(QuorvelGenerationControl* control) : previous(currentGeneration) {
  currentGeneration = control;
}

CurrentGenerationScope::~CurrentGenerationScope() { currentGeneration = previous; }
