#include "render/layout_heartbeat.h"

#include <utility>

#include "run_support/generation_control.h"

namespace {

// A beat is a row, a page or a word: calling back at every one would cost
// more than the measuring itself.
constexpr unsigned kBeatsPerCall = 64;
// A formula may run for a second, a subreport read its data for as long:
// before one, the window follows once the time passed is this long, whatever
// the beats.
constexpr std::chrono::milliseconds kCallInterval{50};

thread_local LayoutHeartbeatScope* currentScope = nullptr;

}  // namespace

namespace layout_beat_detail {
constinit thread_local unsigned beatsLeft = kBeatsPerCall;
}  // namespace layout_beat_detail

struct LayoutBeats {
  // Calls the heartbeat unless it is running already; after a stop, every
  // beat cancels what runs on this thread then (a subreport's run begun
  // after the stop included).
  static void Call(LayoutHeartbeatScope& scope) {
    if (!scope.stopped_) {
      scope.beating_ = true;
      scope.stopped_ = !scope.heartbeat_();
      scope.beating_ = false;
      scope.lastCall_ = std::chrono::steady_clock::now();
    }
    layout_beat_detail::beatsLeft = scope.stopped_ ? 1 : kBeatsPerCall;
    if (!scope.stopped_) return;
    if (QuorvelGenerationControl* control = CurrentGeneration()) control->RequestCancel(CancelReason::Cancelled);
  }

  // A layout that an event handler starts while the heartbeat lets events
  // through is not the one the heartbeat was given for.
  static LayoutHeartbeatScope* Beating() {
    LayoutHeartbeatScope* scope = currentScope;
    return scope != nullptr && scope->heartbeat_ && !scope->beating_ ? scope : nullptr;
  }

  static bool Due(const LayoutHeartbeatScope& scope) {
    return scope.stopped_ || std::chrono::steady_clock::now() - scope.lastCall_ >= kCallInterval;
  }
};

LayoutHeartbeatScope::LayoutHeartbeatScope(LayoutHeartbeat heartbeat)
    : heartbeat_(std::move(heartbeat)), previous_(currentScope), lastCall_(std::chrono::steady_clock::now()) {
  currentScope = this;
  layout_beat_detail::beatsLeft = kBeatsPerCall;
}

LayoutHeartbeatScope::~LayoutHeartbeatScope() {
  currentScope = previous_;
  layout_beat_detail::beatsLeft = kBeatsPerCall;
}

void layout_beat_detail::Look() {
  if (LayoutHeartbeatScope* scope = LayoutBeats::Beating()) {
    LayoutBeats::Call(*scope);
  } else {
    beatsLeft = kBeatsPerCall;
  }
}

void LayoutBeatBeforeLongStep() {
  if (--layout_beat_detail::beatsLeft == 0) {
    layout_beat_detail::Look();
    return;
  }
  if (LayoutHeartbeatScope* scope = LayoutBeats::Beating(); scope != nullptr && LayoutBeats::Due(*scope))
    LayoutBeats::Call(*scope);
}

const char* LayoutStopText() {
  const QuorvelGenerationControl* control = CurrentGeneration();
  return control && control->IsTimedOut() ? kGenerationTimedOutText : "Layout was cancelled.";
}
