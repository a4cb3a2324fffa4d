#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "db/connect_deadline.h"
#include "db/detached_worker.h"
#include "db/statement_limits.h"
#include "platform/processor_wait.h"
#include "support/processor_hog.h"

namespace {

using namespace std::chrono_literals;

TEST(StatementLimits, ACancelStopsWithTheShortGraceOnce) {
  std::atomic<bool> cancel{false};
  StatementLimits limits(kNoDbLimit, [&cancel] { return cancel.load(); });
  EXPECT_FALSE(limits.CheckInterrupt());
  EXPECT_TRUE(limits.Running());
  EXPECT_EQ(limits.WaitLimit(), kNoDbLimit);
  EXPECT_FALSE(limits.StopPredicate()());

  cancel = true;
  EXPECT_TRUE(limits.StopPredicate()());
  EXPECT_TRUE(limits.CheckInterrupt());
  EXPECT_FALSE(limits.CheckInterrupt());  // only the first time
  EXPECT_TRUE(limits.Stopping());
  EXPECT_TRUE(limits.Interrupted());
  EXPECT_FALSE(limits.TimedOut());
  EXPECT_FALSE(limits.StopPredicate()());  // waits now run to the grace's end
  EXPECT_LE(limits.WaitLimit(), DbClock::now() + StatementLimits::kInterruptGrace);
  EXPECT_FALSE(limits.StopExpired());
}

TEST(StatementLimits, APassedDeadlineIsATimeOut) {
  StatementLimits limits(DbClock::now() - 1ms, {});
  EXPECT_TRUE(limits.CheckInterrupt());
  EXPECT_TRUE(limits.TimedOut());
  EXPECT_TRUE(limits.Interrupted());
}

TEST(StatementLimits, AStopOfOurOwnWaitsWhileDataComesAndACancelShortensIt) {
  std::atomic<bool> cancel{false};
  StatementLimits limits(kNoDbLimit, [&cancel] { return cancel.load(); });
  limits.BeginStop();
  EXPECT_TRUE(limits.Stopping());
  EXPECT_FALSE(limits.Interrupted());
  // Without a byte for the quiet time it is given up; data moves that on.
  EXPECT_GT(limits.WaitLimit(), DbClock::now() + StatementLimits::kInterruptGrace);
  EXPECT_LE(limits.WaitLimit(), DbClock::now() + StatementLimits::kStopQuiet);
  limits.NoteActivity();
  EXPECT_FALSE(limits.StopExpired());

  cancel = true;
  EXPECT_TRUE(limits.StopPredicate()());  // a wait wakes for the cancel
  EXPECT_FALSE(limits.CheckInterrupt());  // the stop's reason stays
  EXPECT_TRUE(limits.Interrupted());
  EXPECT_FALSE(limits.TimedOut());
  EXPECT_LE(limits.WaitLimit(), DbClock::now() + StatementLimits::kInterruptGrace);
}

TEST(StatementLimits, TheGraceEnds) {
  StatementLimits limits(DbClock::now() - 1ms, {});
  ASSERT_TRUE(limits.CheckInterrupt());
  std::this_thread::sleep_until(limits.WaitLimit() + 1ms);
  EXPECT_TRUE(limits.StopExpired());
  EXPECT_FALSE(limits.Abandoned());
  limits.Abandon();
  EXPECT_TRUE(limits.Abandoned());
}

// Reading what the server sent before it stopped takes longer on a busy
// machine; the server is not given up for the time this thread waited for a
// processor, only for its own, and by the stretched bound at the latest.
TEST(StatementLimits, TheGraceLeavesOutTheWaitForAProcessor) {
  const int self = platform::CurrentThreadId();
  if (platform::ProcessorWait(self) == 0ns) GTEST_SKIP() << "this system keeps no processor wait figures";
  testsupport::ProcessorHog hog;
  ASSERT_TRUE(hog.Bound());
  StatementLimits limits(DbClock::now() - 1ms, {});
  ASSERT_TRUE(limits.CheckInterrupt());
  const DbClock::time_point start = limits.StopStarted();
  const auto waitedBefore = platform::ProcessorWait(self);
  while (DbClock::now() - start < StatementLimits::kInterruptGrace + 100ms) {
  }
  const auto waited = platform::ProcessorWait(self) - waitedBefore;
  // Sharing one processor with three busy threads, this one had about a
  // quarter of the time on the wall clock.
  ASSERT_LT(DbClock::now() - start - waited, StatementLimits::kInterruptGrace / 2);
  EXPECT_FALSE(limits.StopOverdue());
  EXPECT_FALSE(limits.StopExpired());
  EXPECT_GT(limits.WaitLimit(), DbClock::now());

  const auto cap = StatementLimits::kMostStretch * StatementLimits::kInterruptGrace;
  while (!limits.StopOverdue()) ASSERT_LT(DbClock::now() - start, cap + 20s) << "the grace never ended";
  EXPECT_TRUE(limits.StopExpired());
}

TEST(ConnectTimeout, TheOptionBoundsTheLoginUpToTheDefault) {
  const struct {
    const char* value;
    uint32_t seconds;
  } cases[] = {{nullptr, kDefaultConnectTimeoutSeconds}, {"3", 3}, {"1", 1}, {"15", 15}, {"16", 15},
               {"86401", 15}, {"0", 15}, {"-2", 15}, {"2s", 15}, {" 2", 15}, {"99999999999", 15}};
  for (const auto& c : cases) {
    DbConnectionInfo info;
    if (c.value) SetConnectionOption(c.value, info.options, kOptionConnectTimeout);
    EXPECT_EQ(ConnectTimeoutSeconds(info), c.seconds) << (c.value ? c.value : "(none)");
  }
}

TEST(DetachedWorker, RunsJobsAndRefusesPastTheLimit) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int started = 0;
  int finished = 0;
  auto job = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    ++finished;
    changed.notify_all();
  };
  int accepted = 0;
  for (int i = 0; i < kMaxDetachedWorkers; ++i) accepted += StartDetachedWorker(job) ? 1 : 0;
  EXPECT_EQ(accepted, kMaxDetachedWorkers);
  EXPECT_FALSE(StartDetachedWorker(job));
  EXPECT_FALSE(StartDetachedWorker({}));
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return started == kMaxDetachedWorkers; }));
    release = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return finished == kMaxDetachedWorkers; }));
  }
  // The count goes down once the threads have ended.
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (RunningDetachedWorkers() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(RunningDetachedWorkers(), 0);
  EXPECT_TRUE(StartDetachedWorker([] {}));
}

}  // namespace
