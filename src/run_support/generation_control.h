#pragma once
// Shared state of one data generation: cancel reason, progress, the
// connection a cancel must interrupt, and the time-out watchdog.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db/db_interfaces.h"

namespace CancelReason {
enum Value : std::int32_t { None = 0, Cancelled = 1, TimedOut = 2 };
}

// What a run ended by the report's time-out says; so does a drawing of pages.
inline constexpr char kGenerationTimedOutText[] = "Report generation timed out.";

namespace GenerationStage {
enum Value : std::int32_t {
  Preparing = 0,
  Connecting = 1,
  ExecutingQuery = 2,
  ProcessingRows = 3,
  EvaluatingFormulas = 4,
  PreparingCharts = 5,
  Finalizing = 6,
  DataReady = 7,
  Failed = 8,
  Cancelled = 9,
  TimedOut = 10,
};
}

namespace GenerationResult {
enum Value : std::int32_t { Built = 0, CacheHit = 1, Failed = 2, Cancelled = 3, TimedOut = 4 };
}

struct GenerationProgress {
  std::int32_t stage = 0;
  std::int32_t percent = 0;
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
};

class QuorvelGenerationControl {
 public:
  QuorvelGenerationControl() = default;
  ~QuorvelGenerationControl();
  QuorvelGenerationControl(const QuorvelGenerationControl&) = delete;
  QuorvelGenerationControl& operator=(const QuorvelGenerationControl&) = delete;

  // False when the control was begun before (single use).
  bool Begin();
  void UpdateProgress(std::int32_t stage, std::int32_t percent, std::uint64_t rows, std::uint64_t bytes);
  GenerationProgress GetProgress() const;
  void SetCancelTarget(std::shared_ptr<IDbConnection> target);
  // The first accepted reason wins; nothing is accepted after MarkFinished.
  // The target's Cancel runs after the mutex is released.
  void RequestCancel(std::int32_t reason);
  void Timeout() { RequestCancel(CancelReason::TimedOut); }
  // A run started inside this one (a subreport generated while a layout is
  // built) stops with it: this control's cancel reason reaches the follower,
  // at once when this control was cancelled already.
  void ForwardCancelTo(const std::shared_ptr<QuorvelGenerationControl>& follower);
  // True when the run may end as finished; false when a cancel won.
  bool MarkFinished();
  bool IsCancelled() const { return cancelReason.load(std::memory_order_acquire) != 0; }
  bool IsTimedOut() const { return cancelReason.load(std::memory_order_acquire) == CancelReason::TimedOut; }
  std::int32_t GetCancelReason() const { return cancelReason.load(std::memory_order_acquire); }
  // Handed to streaming queries as StreamingOptions::cancelFlag; only goes
  // from 0 to 1.
  const DbCancelFlag* CancelFlag() const { return &cancelRequested; }

  std::atomic<std::int32_t> cancelReason{0};
  DbCancelFlag cancelRequested{0};
  std::atomic<std::uint8_t> begun{0};
  std::atomic<std::int32_t> stage{0};
  std::atomic<std::int32_t> percent{0};
  std::atomic<std::uint64_t> rows{0};
  std::atomic<std::uint64_t> bytes{0};
  std::mutex mutex;
  std::shared_ptr<IDbConnection> cancelTarget;
  std::vector<std::weak_ptr<QuorvelGenerationControl>> followers;
  bool finished = false;
};

// Requests TimedOut on its control when the time runs out before Stop.
class GenerationWatchdog {
 public:
  explicit GenerationWatchdog(std::shared_ptr<QuorvelGenerationControl> control);
  ~GenerationWatchdog();
  GenerationWatchdog(const GenerationWatchdog&) = delete;
  GenerationWatchdog& operator=(const GenerationWatchdog&) = delete;

  void Start(std::int64_t seconds);
  // Safe to call several times.
  void Stop();

 private:
  std::shared_ptr<QuorvelGenerationControl> control;
  std::mutex mutex;
  std::condition_variable condition;
  bool stop = false;
  std::thread thread;
};

// The generation running on this thread, or null.
QuorvelGenerationControl* CurrentGeneration();
// True when the generation current on this thread has a cancel reason.
bool IsCurrentGenerationCancelled();

class CurrentGenerationScope {
 public:
  explicit CurrentGenerationScope(QuorvelGenerationControl* control);
  ~CurrentGenerationScope();
  CurrentGenerationScope(const CurrentGenerationScope&) = delete;
  CurrentGenerationScope& operator=(const CurrentGenerationScope&) = delete;

 private:
  QuorvelGenerationControl* previous;
};
