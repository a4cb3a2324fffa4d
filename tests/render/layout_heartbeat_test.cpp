// The layout's heartbeat: rows and words beat cheaply and reach it once its
// interval has passed, however little each of them takes; a formula, which
// may run for a second, reaches it once its time since the last call is up;
// and after a No every beat stops whatever runs on the thread.
#include "render/layout_heartbeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "run_support/generation_control.h"
#include "support/processor_time.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far more processor time than the heartbeat's interval lets pass between
// its calls: a busy machine only makes the calls come sooner in it.
constexpr double kBeatBound = 0.2 * testsupport::kProcessorTimeScale;

// Beats as rows do until the generation current on the thread is cancelled
// or twice the bound has passed; the processor time that took.
double BeatUntilCancelled() {
  const double start = testsupport::ProcessorSeconds();
  double spent = 0;
  while (!IsCurrentGenerationCancelled() && spent < 2 * kBeatBound) {
    for (int i = 0; i < 1000; ++i) LayoutBeat();
    spent = testsupport::ProcessorSeconds() - start;
  }
  return spent;
}

TEST(LayoutHeartbeat, QuickBeatsReachItOnceItsIntervalPassed) {
  QuorvelGenerationControl control;
  control.Begin();
  CurrentGenerationScope current(&control);
  LayoutHeartbeatScope heartbeat([] { return false; });
  EXPECT_LT(BeatUntilCancelled(), kBeatBound);
  EXPECT_TRUE(heartbeat.Stopped());
}

// Waited for by the clock, so a busy machine only makes it longer: well past
// the some tens of milliseconds the heartbeat allows a formula.
void WaitPastTheInterval(Clock::time_point since) {
  while (Clock::now() - since < std::chrono::milliseconds(200))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The first formula after a pause (the last one ran long) calls the
// heartbeat at once, not some beats later: a slow formula per row would
// otherwise hold the window for that many formulas.
TEST(LayoutHeartbeat, AFormulaAfterTheIntervalCallsItAtOnce) {
  bool called = false;
  const Clock::time_point start = Clock::now();
  LayoutHeartbeatScope heartbeat([&called] { return called = true; });
  WaitPastTheInterval(start);
  LayoutBeatBeforeLongStep();
  EXPECT_TRUE(called);
}

// A No ends the layout's run and, at the next beat, a run begun after it on
// the same thread (a subreport's data).
TEST(LayoutHeartbeat, AfterANoEveryBeatCancelsWhatRuns) {
  LayoutHeartbeatScope heartbeat([] { return false; });
  QuorvelGenerationControl layout;
  layout.Begin();
  {
    CurrentGenerationScope current(&layout);
    ASSERT_LT(BeatUntilCancelled(), kBeatBound);
  }
  for (const bool formula : {false, true}) {
    QuorvelGenerationControl later;
    later.Begin();
    CurrentGenerationScope current(&later);
    formula ? LayoutBeatBeforeLongStep() : LayoutBeat();
    EXPECT_TRUE(later.IsCancelled()) << (formula ? "before a formula" : "at a row");
  }
}

// While the heartbeat runs, a layout it starts (the window repainting a
// preview) beats without calling it again, for longer than its interval;
// after it, the heartbeat's own layout goes on reaching it.
TEST(LayoutHeartbeat, ALayoutInsideItDoesNotCallItAgain) {
  int calls = 0, depth = 0, deepest = 0;
  QuorvelGenerationControl control;
  control.Begin();
  CurrentGenerationScope current(&control);
  LayoutHeartbeatScope heartbeat([&] {
    deepest = std::max(deepest, ++depth);
    if (++calls == 1) {
      const double start = testsupport::ProcessorSeconds();
      while (testsupport::ProcessorSeconds() - start < kBeatBound) {
        LayoutBeat();
        LayoutBeatBeforeLongStep();
      }
    }
    --depth;
    return calls == 1;
  });
  EXPECT_LT(BeatUntilCancelled(), 2 * kBeatBound);
  EXPECT_EQ(deepest, 1);
}

}  // namespace
