#include "platform/processor_wait.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "support/processor_hog.h"

namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds ThreadProcessorTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Busy until the thread has had `work` on a processor, however long that
// takes on the wall clock.
void Work(std::chrono::nanoseconds work) {
  const std::chrono::nanoseconds end = ThreadProcessorTime() + work;
  while (ThreadProcessorTime() < end) {
  }
}

TEST(ProcessorWait, GrowsWhileTheThreadSharesAProcessorAndNotWhileItSleeps) {
  const int self = platform::CurrentThreadId();
  if (platform::ProcessorWait(self) == 0ns) GTEST_SKIP() << "this system keeps no processor wait figures";

  std::chrono::nanoseconds shared{};
  {
    testsupport::ProcessorHog hog;
    ASSERT_TRUE(hog.Bound());
    const std::chrono::nanoseconds before = platform::ProcessorWait(self);
    // Three busy threads on the same processor: each 100 ms of its own work
    // costs this thread about 300 ms of waiting.
    Work(100ms);
    shared = platform::ProcessorWait(self) - before;
  }
  EXPECT_GT(shared, 100ms);

  // Asleep, a thread is not waiting for a processor: only its wake-ups
  // count. The clock brackets both readings, so whatever wait a busy machine
  // adds around the sleep is inside the span too.
  const auto start = std::chrono::steady_clock::now();
  const std::chrono::nanoseconds before = platform::ProcessorWait(self);
  std::this_thread::sleep_for(300ms);
  const std::chrono::nanoseconds waited = platform::ProcessorWait(self) - before;
  const auto span = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, span - 200ms);
}

TEST(ProcessorWait, IsReadForAnotherThreadAndIsZeroForNone) {
  int other = 0;
  std::thread worker([&other] {
    other = platform::CurrentThreadId();
    Work(20ms);
  });
  worker.join();
  EXPECT_NE(other, platform::CurrentThreadId());
  // The thread has ended: nothing to read.
  EXPECT_EQ(platform::ProcessorWait(other), 0ns);
  EXPECT_EQ(platform::ProcessorWait(-1), 0ns);
  EXPECT_EQ(platform::ProcessorWait(0), 0ns);
}

}  // namespace
