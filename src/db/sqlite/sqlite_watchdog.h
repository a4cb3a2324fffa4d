#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "db/db_interfaces.h"

struct sqlite3;

// Interrupts the handle from its own thread when the cancel flag is raised or
// the deadline passes, also while one step runs long without reaching the
// progress handler. Polls every 25 ms; ends after its first interrupt.
class SqliteExecutionWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // options must outlive the watchdog.
  SqliteExecutionWatchdog(sqlite3* handle, const StreamingOptions& options, bool hasDeadline,
                          Clock::time_point deadline);
  ~SqliteExecutionWatchdog();
  SqliteExecutionWatchdog(const SqliteExecutionWatchdog&) = delete;
  SqliteExecutionWatchdog& operator=(const SqliteExecutionWatchdog&) = delete;

  // Stops and joins the thread; safe to call more than once.
  void Stop();

  bool TimedOut() const { return timedOut_.load(std::memory_order_acquire); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

 private:
  void Run();

  sqlite3* handle_;
  const StreamingOptions& options_;
  bool hasDeadline_;
  Clock::time_point deadline_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<bool> timedOut_{false};
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};
