// The layout's heartbeat: rows and words beat cheaply and reach it every so
// many beats, however little time they take; a formula, which may run for a
// second, reaches it once its time since the last call is up; and after a No
// every beat stops whatever runs on the thread.
#include "render/layout_heartbeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "run_support/generation_control.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far more beats than the heartbeat lets pass between its calls, far fewer
// than a long layout has.
constexpr int kBeatBound = 1000;

// Beats as rows do until the generation current on the thread is cancelled;
// the beats that took.
int BeatUntilCancelled() {
  int beats = 0;
  while (!IsCurrentGenerationCancelled() && beats < kBeatBound) {
    LayoutBeat();
    ++beats;
  }
  return beats;
}

TEST(LayoutHeartbeat, QuickBeatsReachItWithinAFewHundred) {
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
// preview) beats without calling it again; after it, the heartbeat's own
// layout goes on reaching it.
TEST(LayoutHeartbeat, ALayoutInsideItDoesNotCallItAgain) {
  int calls = 0, depth = 0, deepest = 0;
  QuorvelGenerationControl control;
  control.Begin();
  CurrentGenerationScope current(&control);
  LayoutHeartbeatScope heartbeat([&] {
    deepest = std::max(deepest, ++depth);
    if (++calls == 1) {
      for (int i = 0; i < kBeatBound; ++i) {
        LayoutBeat();
        LayoutBeatBeforeLongStep();
      }
    }
    --depth;
    return calls == 1;
  });
  EXPECT_LT(BeatUntilCancelled(), kBeatBound);
  EXPECT_EQ(deepest, 1);
}

}  // namespace
