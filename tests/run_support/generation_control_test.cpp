/*
 * Tests the control a report run uses to settle on one outcome, finished or cancelled. A cancel
 * request keeps its first reason, sets a shared flag, interrupts a registered connection and
 * passes on to follower controls. MarkFinished closes the run, so any later cancel does nothing,
 * and the two race on a single decision. A watchdog turns a deadline in seconds into a timeout,
 * and a scope object sets a current control for its thread that nested scopes restore.
 */
#include "run_support/generation_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "db/db_interfaces.h"

namespace {

// Connection that reports success for everything and counts Cancel calls; given a control, its
// Cancel also clears that control's target, as a connection that unregisters itself would.
class FakeConnection : public IDbConnection {
 public:
  explicit FakeConnection(QuorvelGenerationControl* clearOnCancel = nullptr) : clearOnCancel(clearOnCancel) {}
  bool Connect(const DbConnectionInfo&, wxString*) override { return true; }
  void Disconnect() override {}
  bool IsConnected() const override { return true; }
  bool Execute(const wxString&, QueryResult*, wxString*) override { return true; }
  void Cancel() override {
    ++cancels;
    // Takes the control's mutex: deadlocks if Cancel ran under it.
    if (clearOnCancel) clearOnCancel->SetCancelTarget(nullptr);
  }
  std::atomic<int> cancels{0};
  QuorvelGenerationControl* clearOnCancel;
};

TEST(GenerationControl, BeginIsSingleUse) {
  QuorvelGenerationControl control;
  EXPECT_TRUE(control.Begin());
  EXPECT_FALSE(control.Begin());
}

// Progress and a cancel recorded before Begin are kept: Begin still succeeds once, and the run
// sees itself cancelled from the start.
TEST(GenerationControl, CancelBeforeBeginStaysVisible) {
  QuorvelGenerationControl control;
  control.UpdateProgress(3, 40, 7, 9);
  control.RequestCancel(CancelReason::Cancelled);
  EXPECT_TRUE(control.Begin());
  EXPECT_TRUE(control.IsCancelled());
  EXPECT_EQ(control.GetProgress().percent, 40);
}

// A timeout after a cancel changes neither the reason nor the flag, and a cancelled run can no
// longer be marked finished.
TEST(GenerationControl, FirstReasonWins) {
  QuorvelGenerationControl control;
  control.RequestCancel(CancelReason::Cancelled);
  control.Timeout();
  EXPECT_EQ(control.GetCancelReason(), CancelReason::Cancelled);
  EXPECT_FALSE(control.IsTimedOut());
  EXPECT_EQ(control.CancelFlag()->load(), 1);
  EXPECT_FALSE(control.MarkFinished());
}

// Once the run is finished, a cancel request leaves the reason at 0 and never reaches the target.
TEST(GenerationControl, NoCancelAfterFinishing) {
  QuorvelGenerationControl control;
  auto target = std::make_shared<FakeConnection>();
  control.SetCancelTarget(target);
  EXPECT_TRUE(control.MarkFinished());
  control.RequestCancel(CancelReason::TimedOut);
  EXPECT_EQ(control.GetCancelReason(), 0);
  EXPECT_EQ(target->cancels.load(), 0);
  EXPECT_FALSE(control.MarkFinished());
}

// With no target registered, a cancel still sets the flag that streaming options poll through
// IsCancelRequested.
TEST(GenerationControl, CancelWithoutTargetSetsFlags) {
  QuorvelGenerationControl control;
  control.RequestCancel(CancelReason::TimedOut);
  EXPECT_TRUE(control.IsTimedOut());
  StreamingOptions options;
  options.cancelFlag = control.CancelFlag();
  EXPECT_TRUE(IsCancelRequested(options));
}

// The target's Cancel re-enters SetCancelTarget, so the test only completes if the control calls
// Cancel after releasing its mutex; the target ends up cleared.
TEST(GenerationControl, TargetThatClearsItselfDoesNotDeadlock) {
  QuorvelGenerationControl control;
  auto target = std::make_shared<FakeConnection>(&control);
  control.SetCancelTarget(target);
  control.RequestCancel(CancelReason::Cancelled);
  EXPECT_EQ(target->cancels.load(), 1);
  EXPECT_EQ(control.cancelTarget, nullptr);
}

// Destroying an unfinished control cancels its target once and drops its reference, leaving the
// test's pointer as the only owner (use count 1).
TEST(GenerationControl, DestroyedWhileRunningCancelsTarget) {
  auto target = std::make_shared<FakeConnection>();
  {
    QuorvelGenerationControl control;
    control.SetCancelTarget(target);
  }
  EXPECT_EQ(target->cancels.load(), 1);
  EXPECT_EQ(target.use_count(), 1);
}

// Percent is clamped into 0 to 100, so -5 gives 0 and 150 gives 100, while stage, rows and bytes
// pass through unchanged.
TEST(GenerationControl, PercentClamped) {
  QuorvelGenerationControl control;
  control.UpdateProgress(4, -5, 1, 2);
  EXPECT_EQ(control.GetProgress().percent, 0);
  control.UpdateProgress(4, 150, 3, 4);
  const GenerationProgress p = control.GetProgress();
  EXPECT_EQ(p.percent, 100);
  EXPECT_EQ(p.stage, 4);
  EXPECT_EQ(p.rows, 3u);
  EXPECT_EQ(p.bytes, 4u);
}

// 200 rounds race MarkFinished on this thread against RequestCancel on another: exactly one wins,
// and the target is cancelled only when the cancel won.
TEST(GenerationControl, ExactlyOneOfFinishAndCancelWins) {
  for (int round = 0; round < 200; ++round) {
    QuorvelGenerationControl control;
    auto target = std::make_shared<FakeConnection>();
    control.SetCancelTarget(target);
    bool finished = false;
    std::thread canceller([&] { control.RequestCancel(CancelReason::Cancelled); });
    finished = control.MarkFinished();
    canceller.join();
    EXPECT_NE(finished, control.IsCancelled());
    EXPECT_EQ(target->cancels.load(), finished ? 0 : 1);
  }
}

// With a one-second deadline the timeout should land between 950 ms and 5 s; the loop polls every
// 5 ms and gives up after 10 s. Stop is called twice, and the second call must do no harm.
TEST(GenerationWatchdog, TimesOutNearTheDeadline) {
  auto control = std::make_shared<QuorvelGenerationControl>();
  GenerationWatchdog watchdog(control);
  const auto start = std::chrono::steady_clock::now();
  watchdog.Start(1);
  while (!control->IsCancelled() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(control->IsTimedOut());
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  watchdog.Stop();
  watchdog.Stop();
}

// Stop right after a one-hour Start must wake the watchdog within 5 s and must not cancel the run.
TEST(GenerationWatchdog, StopEndsTheWaitAtOnce) {
  auto control = std::make_shared<QuorvelGenerationControl>();
  const auto start = std::chrono::steady_clock::now();
  {
    GenerationWatchdog watchdog(control);
    watchdog.Start(3600);
    watchdog.Stop();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(control->IsCancelled());
}

// Each scope restores the control that was current before it, and another thread sees no current
// control.
TEST(CurrentGenerationScope, NestedScopesRestore) {
  QuorvelGenerationControl outer;
  QuorvelGenerationControl inner;
  EXPECT_EQ(CurrentGeneration(), nullptr);
  {
    CurrentGenerationScope a(&outer);
    {
      CurrentGenerationScope b(&inner);
      EXPECT_EQ(CurrentGeneration(), &inner);
    }
    EXPECT_EQ(CurrentGeneration(), &outer);
    std::thread([] { EXPECT_EQ(CurrentGeneration(), nullptr); }).join();
  }
  EXPECT_EQ(CurrentGeneration(), nullptr);
}

}  // namespace

namespace {

// A timeout on the outer control reaches the follower as a timeout, and the follower interrupts
// its own connection.
TEST(GenerationControlForwarding, ACancelReachesTheFollowerWithItsReason) {
  QuorvelGenerationControl outer;
  auto follower = std::make_shared<QuorvelGenerationControl>();
  auto target = std::make_shared<FakeConnection>();
  follower->SetCancelTarget(target);
  outer.ForwardCancelTo(follower);
  EXPECT_FALSE(follower->IsCancelled());
  outer.Timeout();
  EXPECT_TRUE(follower->IsTimedOut());
  EXPECT_EQ(target->cancels.load(), 1);  // the follower's connection is interrupted too
}

// Forwarding from a control that is already cancelled cancels the follower immediately, with the
// same reason.
TEST(GenerationControlForwarding, AFollowerOfACancelledControlStopsAtOnce) {
  QuorvelGenerationControl outer;
  outer.RequestCancel(CancelReason::Cancelled);
  auto follower = std::make_shared<QuorvelGenerationControl>();
  outer.ForwardCancelTo(follower);
  EXPECT_EQ(follower->GetCancelReason(), CancelReason::Cancelled);
}

// A finished control forwards nothing, and a follower released by its last owner is skipped while
// the outer control is still cancelled.
TEST(GenerationControlForwarding, NothingIsForwardedAfterFinishingOrToAnEndedFollower) {
  QuorvelGenerationControl finished;
  ASSERT_TRUE(finished.MarkFinished());
  auto late = std::make_shared<QuorvelGenerationControl>();
  finished.ForwardCancelTo(late);
  finished.RequestCancel(CancelReason::Cancelled);
  EXPECT_FALSE(late->IsCancelled());

  QuorvelGenerationControl outer;
  auto ended = std::make_shared<QuorvelGenerationControl>();
  outer.ForwardCancelTo(ended);
  ended.reset();
  outer.RequestCancel(CancelReason::Cancelled);  // must not touch the freed follower
  EXPECT_TRUE(outer.IsCancelled());
}

// A cancel passes from outer to middle to inner.
TEST(GenerationControlForwarding, ChainsForwardThroughEveryLevel) {
  QuorvelGenerationControl outer;
  auto middle = std::make_shared<QuorvelGenerationControl>();
  auto inner = std::make_shared<QuorvelGenerationControl>();
  outer.ForwardCancelTo(middle);
  middle->ForwardCancelTo(inner);
  outer.RequestCancel(CancelReason::Cancelled);
  EXPECT_TRUE(inner->IsCancelled());
}

}  // namespace
