// Which heartbeat the beats of a thread reach: the innermost one, none while
// the innermost has none, and never one from inside its own call; a
// heartbeat made inside that call is the innermost then.
#include "run_support/work_beat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "support/processor_time.h"

namespace {

class CountedHeartbeat final : public WorkHeartbeat {
 public:
  explicit CountedHeartbeat(bool beats, std::function<void()> inside = nullptr)
      : WorkHeartbeat(beats), inside_(std::move(inside)) {}
  int calls = 0;

 private:
  void Beat() override {
    ++calls;
    if (inside_) inside_();
  }
  std::function<void()> inside_;
};

// Far more processor time than the interval: a busy machine only makes a
// due heartbeat come sooner in it.
constexpr double kBound = 0.3;

// Beats (rounds of a loop and steps that cost, in turn) for the bound's
// processor time, or until until() holds.
void BeatFor(const std::function<bool()>& until = [] { return false; }) {
  const double start = testsupport::ProcessorSeconds();
  while (!until() && testsupport::ProcessorSeconds() - start < kBound) {
    for (int i = 0; i < 100; ++i) WorkRoundBeat();
    WorkBeat();
  }
}

TEST(WorkBeat, OnlyTheInnermostHeartbeatIsCalled) {
  CountedHeartbeat outer(true);
  {
    CountedHeartbeat inner(true);
    BeatFor();
    EXPECT_GT(inner.calls, 0);
    EXPECT_EQ(outer.calls, 0);
  }
  BeatFor([&] { return outer.calls > 0; });
  EXPECT_GT(outer.calls, 0) << "the outer heartbeat was not called again after the inner one ended";
}

TEST(WorkBeat, AnInnermostWithoutAHeartbeatKeepsTheBeatsFromTheOuter) {
  CountedHeartbeat outer(true);
  {
    CountedHeartbeat none(false);
    BeatFor();
    EXPECT_EQ(none.calls, 0);
  }
  EXPECT_EQ(outer.calls, 0);
}

TEST(WorkBeat, InsideItsCallOnlyAHeartbeatMadeThereIsCalled) {
  int innerCalls = 0;
  CountedHeartbeat* self = nullptr;
  int selfCallsInside = 0;
  CountedHeartbeat outer(true, [&] {
    if (self->calls > 1) return;
    BeatFor();
    CountedHeartbeat inner(true);
    BeatFor([&] { return inner.calls > 0; });
    innerCalls = inner.calls;
    selfCallsInside = self->calls;
  });
  self = &outer;
  BeatFor([&] { return outer.calls > 0; });
  BeatFor([&] { return outer.calls > 1; });
  EXPECT_EQ(selfCallsInside, 1);
  EXPECT_GT(innerCalls, 0);
  EXPECT_EQ(outer.calls, 2) << "the outer heartbeat was not called again after its call";
}

TEST(WorkBeat, AnotherThreadsHeartbeatIsNotThisThreads) {
  CountedHeartbeat mine(true);
  int theirs = -1;
  std::thread([&] {
    BeatFor();
    CountedHeartbeat other(true);
    BeatFor([&] { return other.calls > 0; });
    theirs = other.calls;
  }).join();
  EXPECT_GT(theirs, 0);
  EXPECT_EQ(mine.calls, 0);
}

}  // namespace
