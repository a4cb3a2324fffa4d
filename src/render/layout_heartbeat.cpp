#include "render/layout_heartbeat.h"

#include <utility>

#include "run_support/generation_control.h"

namespace {

// A beat is a row, a page, a word or a formula: calling back at every one
// would cost more than the measuring itself.
constexpr unsigned kBeatsPerCall = 64;
// A formula's beat may come a second after the last: the window follows
// once the time passed is this long, whatever the beats.
constexpr std::chrono::milliseconds kCallInterval{50};

thread_local LayoutHeartbeatScope* currentScope = nullptr;

}  // namespace

LayoutHeartbeatScope::LayoutHeartbeatScope(LayoutHeartbeat heartbeat)
    : heartbeat_(std::move(heartbeat)), previous_(currentScope), lastCall_(std::chrono::steady_clock::now()) {
  currentScope = this;
}

LayoutHeartbeatScope::~LayoutHeartbeatScope() { currentScope = previous_; }

void LayoutBeat() {
  LayoutHeartbeatScope* scope = currentScope;
  // A layout that an event handler starts while the heartbeat lets events
  // through is not the one the heartbeat was given for.
  if (scope == nullptr || !scope->heartbeat_ || scope->beating_) return;
  if (!scope->stopped_) {
    if (++scope->beats_ % kBeatsPerCall != 0 && std::chrono::steady_clock::now() - scope->lastCall_ < kCallInterval)
      return;
    scope->beating_ = true;
    scope->stopped_ = !scope->heartbeat_();
    scope->beating_ = false;
    scope->lastCall_ = std::chrono::steady_clock::now();
    if (!scope->stopped_) return;
  }
  if (QuorvelGenerationControl* control = CurrentGeneration()) control->RequestCancel(CancelReason::Cancelled);
}

const char* LayoutStopText() {
  const QuorvelGenerationControl* control = CurrentGeneration();
  return control && control->IsTimedOut() ? kGenerationTimedOutText : "Layout was cancelled.";
}
