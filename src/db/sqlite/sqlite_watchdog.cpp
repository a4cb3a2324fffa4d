/*
 * Runs Run on a thread it owns from construction until Stop or destruction. Between 25 ms waits
 * that Stop can cut short, that thread checks the caller's cancel request and then the deadline,
 * records which one fired in an atomic flag, and interrupts the handle.
 */
#include "db/sqlite/sqlite_watchdog.h"

#include <sqlite3.h>

SqliteExecutionWatchdog::SqliteExecutionWatchdog(sqlite3* handle, const StreamingOptions& options, bool hasDeadline,
                                                 Clock::time_point deadline)
    : handle_(handle), options_(options), hasDeadline_(hasDeadline), deadline_(deadline) {
  // Started in the body, after every member is initialised, because Run reads handle_, options_
  // and the deadline from the start.
  thread_ = std::thread([this] { Run(); });
}

SqliteExecutionWatchdog::~SqliteExecutionWatchdog() { Stop(); }

void SqliteExecutionWatchdog::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SqliteExecutionWatchdog::Run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stop_) return;
      wake_.wait_for(lock, std::chrono::milliseconds(25));
      // Checked again after the wait so that a Stop arriving during the 25 ms never interrupts a
      // handle whose statement has already finished.
      if (stop_) return;
    }
    if (IsCancelRequested(options_)) {
      // The flag is stored before the interrupt, so a caller that sees the interrupted step can
      // already read Cancelled() or TimedOut().
      cancelled_.store(true, std::memory_order_release);
      sqlite3_interrupt(handle_);
      return;
    }
    if (hasDeadline_ && Clock::now() >= deadline_) {
      timedOut_.store(true, std::memory_order_release);
      sqlite3_interrupt(handle_);
      return;
    }
  }
}
