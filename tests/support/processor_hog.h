#pragma once
// Keeps the calling thread waiting for a processor: it and a few busy threads
// are bound to one processor, so the scheduler shares that one between them.
// On a machine that is busy already the thread waits longer still; it never
// waits less. The calling thread's own binding is restored at the end.

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

class ProcessorHog {
 public:
  explicit ProcessorHog(int busyThreads = 3) {
    if (pthread_getaffinity_np(pthread_self(), sizeof(saved_), &saved_) != 0) return;
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &saved_)) ++cpu;
    if (cpu == CPU_SETSIZE) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (pthread_setaffinity_np(pthread_self(), sizeof(one), &one) != 0) return;
    bound_ = true;
    for (int i = 0; i < busyThreads; ++i) {
      threads_.emplace_back([this, one] {
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }

  ~ProcessorHog() {
    stop_.store(true);
    for (std::thread& thread : threads_) thread.join();
    if (bound_) pthread_setaffinity_np(pthread_self(), sizeof(saved_), &saved_);
  }

  ProcessorHog(const ProcessorHog&) = delete;
  ProcessorHog& operator=(const ProcessorHog&) = delete;

  // False when the threads could not be bound (the test cannot run here).
  bool Bound() const { return bound_; }

 private:
  cpu_set_t saved_{};
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace testsupport
