/*
 * Counts running detached jobs in one atomic, refusing starts past kMaxDetachedWorkers; each path
 * that does not run the job returns its slot.
 */
#include "db/detached_worker.h"

#include <atomic>
#include <thread>

namespace {
std::atomic<int> running{0};
}

bool StartDetachedWorker(std::function<void()> job) {
  if (!job) return false;
  // Incrementing before comparing reserves the slot, so racing callers cannot both take the last
  // one: with 8 running, the ninth sees 8 and undoes it.
  if (running.fetch_add(1) >= kMaxDetachedWorkers) {
    running.fetch_sub(1);
    return false;
  }
  try {
    std::thread([job = std::move(job)] {
      try {
        job();
      } catch (...) {
      }
      running.fetch_sub(1);
    }).detach();
    return true;
  } catch (...) {
    running.fetch_sub(1);
    return false;
  }
}

int RunningDetachedWorkers() { return running.load(); }
