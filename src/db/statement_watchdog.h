#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "db/db_interfaces.h"

// Polls the caller's cancel flag and the deadline every 25 ms while a
// statement runs. Once either trips it calls the interrupt (a kill or a
// server-side cancel), and again every half second in case the first one came
// before the statement had started.
class StatementWatchdog {
 public:
  StatementWatchdog() = default;
  StatementWatchdog(const StatementWatchdog&) = delete;
  StatementWatchdog& operator=(const StatementWatchdog&) = delete;
  ~StatementWatchdog() { Stop(); }

  void Start(const StreamingOptions* options, bool hasDeadline, std::chrono::steady_clock::time_point deadline,
             std::function<void()> interrupt) {
    thread_ = std::thread([this, options, hasDeadline, deadline, interrupt = std::move(interrupt)] {
      std::unique_lock<std::mutex> lock(mutex_);
      std::chrono::steady_clock::time_point lastInterrupt{};
      while (!stop_) {
        wake_.wait_for(lock, std::chrono::milliseconds(25));
        if (stop_) return;
        if (!timedOut.load() && !cancelled.load()) {
          if (IsCancelRequested(options)) {
            cancelled.store(true);
          } else if (hasDeadline && std::chrono::steady_clock::now() >= deadline) {
            timedOut.store(true);
          } else {
            continue;
          }
        }
        if (std::chrono::steady_clock::now() - lastInterrupt >= std::chrono::milliseconds(500)) {
          lastInterrupt = std::chrono::steady_clock::now();
          lock.unlock();
          interrupt();
          lock.lock();
        }
      }
    });
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  std::atomic<bool> timedOut{false};
  std::atomic<bool> cancelled{false};

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

